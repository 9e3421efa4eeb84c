/*
 * Pins down the behaviour of the small value types that a path search passes around: node ids,
 * arcs, paths of arcs, and a state that is either at a node or on an arc. One table checks the
 * exact printed text, and compile-time checks guard copyability. The remaining tests cover direct
 * field writes, ordering, equality, invalid values and the bookkeeping of path length. Each test
 * builds its own values, so the tests share no state and can run in any order.
 */
#include "objects/kinex/model/network_types.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <type_traits>

namespace {

std::string Printed(const std::function<void(std::ostream&)>& print) {
  std::ostringstream os;
  print(os);
  return os.str();
}

TEST(NetworkTypes, PrintFormats) {
  ArcPath path;
  path.PushBack(Arc(7, NodeID(0), NodeID(2)));
  // The id 4000000000 is above the signed 32-bit maximum, so the expected text also proves that
  // ids print as unsigned.
  path.PushBack(Arc(3, NodeID(2), NodeID(4000000000u)));
  NetworkState onArc(NodeID(4));
  onArc.SetArc(Arc(9, NodeID(4), NodeID(5)));
  struct Case {
    const char* what;
    std::function<void(std::ostream&)> print;
    const char* expected;
  };
  const Case cases[] = {
      {"node", [](std::ostream& os) { NodeID(12).Print(os); }, "\t12\n"},
      {"invalid node", [](std::ostream& os) { NodeID().Print(os); }, "\t4294967295\n"},
      {"arc", [](std::ostream& os) { Arc(7, NodeID(0), NodeID(2)).Print(os); }, "\t7: 0 -> 2\n"},
      {"invalid arc", [](std::ostream& os) { Arc().Print(os); },
       "\t4294967295: 4294967295 -> 4294967295\n"},
      {"path", [&](std::ostream& os) { path.Print(os); }, "\t7: 0 -> 2\n\t3: 2 -> 4000000000\n"},
      {"empty path", [](std::ostream& os) { ArcPath(5).Print(os); }, ""},
      {"state at node", [](std::ostream& os) { NetworkState(NodeID(4)).Print(os); }, "\tnode(4)\n"},
      {"state on arc", [&](std::ostream& os) { onArc.Print(os); }, "\tarc(9)\n"},
      {"state none", [](std::ostream& os) { NetworkState().Print(os); }, "\n"},
  };
  // Streaming the label makes a failure name its table row, since all rows share this one
  // assertion.
  for (const Case& c : cases) EXPECT_EQ(Printed(c.print), c.expected) << c.what;
}

// NodeID, Arc, ArcPath and NetworkState are plain copyable values: whoever holds one reads and
// sets its fields by their names, and a copy goes its own way.
static_assert(std::is_trivially_copyable_v<NodeID>);
static_assert(std::is_trivially_copyable_v<Arc>);
static_assert(std::is_trivially_copyable_v<NetworkState>);
static_assert(std::is_copy_constructible_v<ArcPath> && std::is_copy_assignable_v<ArcPath>);

TEST(NetworkTypes, FieldsAreSetByNameAndCopiesAreIndependent) {
  NodeID node;
  node.id = 4;
  Arc arc;
  arc.id = 7;
  arc.from.id = 0;
  arc.to = node;
  ArcPath path;
  path.arcs.push_back(arc);
  // Pushing straight into the list bypasses PushBack, so the length has to be set by hand to
  // match.
  path.length = 1;
  NetworkState state;
  state.kind = NetworkState::kOnArc;
  // Node 2 is neither end of the arc 0 -> 4, so the later NodeNumber check can only pass by
  // reading the state's own node.
  state.node.id = 2;
  state.arc = arc;

  EXPECT_EQ(Printed([&](std::ostream& os) { arc.Print(os); }), "\t7: 0 -> 4\n");
  EXPECT_EQ(path.Destination(), NodeID(4));
  EXPECT_EQ(Printed([&](std::ostream& os) { state.Print(os); }), "\tarc(7)\n");
  EXPECT_EQ(state.NodeNumber(), 2u);
  // The accessors the model names hand out the fields themselves.
  arc.From().id = 3;
  EXPECT_EQ(arc.from, NodeID(3));

  // The copies are taken after the write through From(), which is why the copied arc prints 3 as
  // its source and not 0.
  Arc arcCopy = arc;
  ArcPath pathCopy = path;
  NetworkState stateCopy = state;
  arcCopy.to.id = 9;
  EXPECT_EQ(Printed([&](std::ostream& os) { arcCopy.Print(os); }), "\t7: 3 -> 9\n");
  pathCopy.arcs.front().id = 8;
  pathCopy.length = 5;
  stateCopy.kind = NetworkState::kAtNode;
  EXPECT_EQ(arc.to.id, 4u);
  EXPECT_EQ(path.arcs.front().id, 7u);
  EXPECT_EQ(path.length, 1);
  EXPECT_EQ(state.kind, NetworkState::kOnArc);
  EXPECT_EQ(Printed([&](std::ostream& os) { stateCopy.Print(os); }), "\tnode(2)\n");
}

TEST(NetworkTypes, InvalidNodeSortsAfterEveryValidNode) {
  // The values straddle the sign bit and end just below the invalid id 0xFFFFFFFF. With a signed
  // comparison the invalid id would be -1 and sort before 0.
  const uint32_t valid[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE};
  for (uint32_t id : valid) {
    EXPECT_TRUE(NodeID(id) < NodeID()) << id;
    EXPECT_FALSE(NodeID() < NodeID(id)) << id;
    EXPECT_EQ(NodeID(id).IsValid(), 1);
  }
  EXPECT_EQ(NodeID().IsValid(), 0);
  NodeID node(3);
  node.Invalidate();
  EXPECT_EQ(node, NodeID());
}

TEST(NetworkTypes, ArcEqualityNeedsAllThreeFields) {
  const Arc a(1, NodeID(0), NodeID(2));
  EXPECT_EQ(a, Arc(1, NodeID(0), NodeID(2)));
  EXPECT_NE(a, Arc(2, NodeID(0), NodeID(2)));
  EXPECT_NE(a, Arc(1, NodeID(1), NodeID(2)));
  EXPECT_NE(a, Arc(1, NodeID(0), NodeID(1)));
  Arc b = a;
  // Equality covers the id and both ends, so matching a default Arc shows that Invalidate resets
  // all three.
  b.Invalidate();
  EXPECT_EQ(b, Arc());
  EXPECT_EQ(b.IsValid(), 0);
}

TEST(NetworkTypes, ArcPathKeepsLengthWithTheList) {
  ArcPath path;
  // The recognisable nines would reveal a write to the output by Front on an empty path, which
  // must return 0 and leave it alone.
  Arc out(9, NodeID(9), NodeID(9));
  EXPECT_EQ(path.PopFront(), 0);
  EXPECT_EQ(path.PopBack(), 0);
  EXPECT_EQ(path.Front(out), 0);
  EXPECT_EQ(out, Arc(9, NodeID(9), NodeID(9)));
  EXPECT_EQ(path.length, 0);
  EXPECT_EQ(path.Destination(), NodeID());

  const Arc a(0, NodeID(0), NodeID(1)), b(1, NodeID(1), NodeID(2)), c(2, NodeID(2), NodeID(3));
  path.PushBack(a);
  path.PushBack(b);
  path.PushBack(c);
  EXPECT_EQ(path.length, 3);
  EXPECT_EQ(path.Destination(), NodeID(3));
  // Removing a leaves b and c with b in front; removing c then leaves only b, so the destination
  // moves back from node 3 to node 2.
  EXPECT_EQ(path.PopFront(), 1);
  EXPECT_EQ(path.Front(out), 1);
  EXPECT_EQ(out, b);
  EXPECT_EQ(path.PopBack(), 1);
  EXPECT_EQ(path.length, 1);
  EXPECT_EQ(path.Size(), 1);
  EXPECT_EQ(path.Destination(), NodeID(2));
  path.Clear();
  EXPECT_EQ(path.length, 0);
  EXPECT_EQ(path.Size(), 0);
  EXPECT_EQ(ArcPath(a).length, 1);
  // The integer constructor sets the length without adding arcs: -1 makes the path invalid, while
  // an empty path of length 0 is valid.
  EXPECT_EQ(ArcPath(-1).IsValid(), 0);
  EXPECT_EQ(ArcPath().IsValid(), 1);
}

TEST(NetworkTypes, PathsOfEqualLengthAreEquivalentButNotEqual) {
  // Both paths visit nodes 0 to 3, but their arc ids differ by 10. Neither sorts before the other,
  // so an ordered container using this operator would treat them as duplicates although they
  // compare unequal.
  ArcPath p, q;
  for (uint32_t i = 0; i < 3; ++i) {
    p.PushBack(Arc(i, NodeID(i), NodeID(i + 1)));
    q.PushBack(Arc(i + 10, NodeID(i), NodeID(i + 1)));
  }
  EXPECT_FALSE(p < q);
  EXPECT_FALSE(q < p);
  EXPECT_NE(p, q);
  // With two arcs against three, q now sorts first.
  q.PopBack();
  EXPECT_TRUE(q < p);
}

TEST(NetworkTypes, StateSettersChangeOnlyTheSelectedField) {
  NetworkState state(NodeID(4));
  const Arc arc(6, NodeID(4), NodeID(5));
  // SetArc switches the kind but keeps node 4, and SetNode later keeps arc 6 in the same way.
  state.SetArc(arc);
  EXPECT_EQ(state.Kind(), NetworkState::kOnArc);
  EXPECT_EQ(state.IsOnArc(), 1);
  EXPECT_EQ(state.IsAtNode(), 0);
  EXPECT_EQ(state.NodeNumber(), 4u);
  EXPECT_EQ(state.ArcNumber(), 6u);
  state.SetNode(NodeID(5));
  EXPECT_EQ(state.Kind(), NetworkState::kAtNode);
  EXPECT_EQ(state.CurrentArc(), arc);
  EXPECT_NE(state, NetworkState(NodeID(5)));  // the kept arc still counts for equality
  // Unlike the setters, Clear also drops the kept arc; otherwise the comparison with a default
  // state would fail.
  state.Clear();
  EXPECT_EQ(state, NetworkState());
}

}  // namespace
