/*
 * Checks path search over a graph of postures joined by motions, first on hand-made graphs with
 * exact arc ids, then on random graphs against a simple second search. The rule under test is the
 * fewest arcs, with ties settled by the order of the shorter paths, then by the lower end posture,
 * and by the first registered among parallel arcs. A failed search must leave the caller's path as
 * it was, so paths are preset with Sentinel() and compared afterwards.
 */
#include "objects/kinex/model/graph.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>
#include <vector>

namespace {

struct ArcSpec {
  uint32_t id, from, to;
};

// Adds arcs in list order, which matters where two arcs join the same postures: the first one
// added is the one a search uses.
Graph Build(const std::vector<ArcSpec>& arcs) {
  Graph graph;
  for (const ArcSpec& a : arcs) graph.AddArc(Arc(a.id, NodeID(a.from), NodeID(a.to)));
  return graph;
}

std::vector<uint32_t> Ids(const ArcPath& path) {
  std::vector<uint32_t> ids;
  for (const Arc& arc : path.Arcs()) ids.push_back(arc.ID());
  return ids;
}

// A path nobody asked for, to see whether a failed search writes the out path.
ArcPath Sentinel() { return ArcPath(Arc(99, NodeID(98), NodeID(97))); }

struct SearchCase {
  const char* what;
  std::vector<ArcSpec> arcs;
  uint32_t from, to;
  int found;
  std::vector<uint32_t> path;  // arc ids when found
};

// In the deeper-ties case postures 1 and 2 are one arc away, 5 and 4 two arcs. Posture 5 is
// reached through 1, which comes before 2, so the path through 5 wins although 4 is the lower
// number: arcs 0, 2, 4.
TEST(GraphSearch, FewestArcsWithFixedTieBreaking) {
  // clang-format off
  const SearchCase cases[] = {
      {"same posture without arcs", {}, 7, 7, 1, {}},
      {"same posture with arcs", {{0, 0, 1}, {1, 1, 0}}, 0, 0, 1, {}},
      {"lower intermediate posture first", {{0, 0, 1}, {1, 0, 2}, {2, 1, 3}, {3, 2, 3}}, 0, 3, 1, {0, 2}},
      {"intermediate posture order, not registration order",
       {{0, 0, 2}, {1, 0, 1}, {2, 2, 3}, {3, 1, 3}}, 0, 3, 1, {1, 3}},
      {"deeper ties follow the order of the shorter paths",
       {{0, 0, 1}, {1, 0, 2}, {2, 1, 5}, {3, 2, 4}, {4, 5, 9}, {5, 4, 9}}, 0, 9, 1, {0, 2, 4}},
      {"one arc beats two registered earlier", {{1, 0, 1}, {2, 1, 3}, {0, 0, 3}}, 0, 3, 1, {0}},
      {"only the first of parallel arcs is used", {{5, 0, 1}, {6, 0, 1}, {7, 1, 2}}, 0, 2, 1, {5, 7}},
      {"parallel arcs to the target", {{6, 0, 1}, {5, 0, 1}}, 0, 1, 1, {6}},
      {"parallel arcs further on", {{0, 0, 1}, {5, 1, 2}, {6, 1, 2}, {7, 2, 3}}, 0, 3, 1, {0, 5, 7}},
      {"lower end posture first further on", {{0, 0, 1}, {1, 1, 3}, {2, 1, 2}, {3, 2, 4}, {4, 3, 4}},
       0, 4, 1, {0, 2, 3}},
      {"a looping motion is never part of a path", {{0, 0, 0}, {1, 0, 1}}, 0, 1, 1, {1}},
      {"paths back to the start are dropped", {{0, 0, 1}, {1, 1, 0}, {2, 1, 2}}, 0, 2, 1, {0, 2}},
      {"start with incoming arcs only", {{0, 1, 0}}, 0, 1, 0, {}},
      {"target unreachable", {{0, 0, 1}, {1, 1, 0}, {2, 2, 3}}, 0, 3, 0, {}},
      {"target reached through a dead end's sibling", {{0, 0, 1}, {1, 0, 2}, {2, 2, 3}}, 0, 3, 1, {1, 2}},
      {"invalid target", {{0, 0, 1}}, 0, 0xFFFFFFFF, 0, {}},
  };
  // clang-format on
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.what);
    Graph graph = Build(c.arcs);
    ArcPath path = Sentinel();
    EXPECT_EQ(graph.SearchPath(NodeID(c.from), NodeID(c.to), path), c.found);
    if (c.found) {
      EXPECT_EQ(Ids(path), c.path);
      EXPECT_EQ(path.length, static_cast<int32_t>(c.path.size()));
    } else {
      EXPECT_EQ(path, Sentinel());
    }
  }
}

TEST(GraphSearch, PathToMotion) {
  const Graph graph = Build({{0, 0, 1}, {1, 1, 2}, {2, 2, 2}});
  struct Case {
    const char* what;
    uint32_t from;
    Arc motion;
    int found;
    std::vector<uint32_t> path;
  };
  const Case cases[] = {
      {"already at the start posture", 0, Arc(0, NodeID(0), NodeID(1)), 1, {0}},
      {"path to the start posture first", 0, Arc(2, NodeID(2), NodeID(2)), 1, {0, 1, 2}},
      {"looping motion where it loops", 2, Arc(2, NodeID(2), NodeID(2)), 1, {2}},
      {"no way back to the start posture", 2, Arc(0, NodeID(0), NodeID(1)), 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArcPath path;
    if (!c.found) path = Sentinel();
    // The motion is appended to the path to its start posture. For the loop 2 from posture 0 the
    // search gives 0, 1 and the motion adds 2; a plain search would not return a loop.
    EXPECT_EQ(graph.SearchPathToMotion(NodeID(c.from), c.motion, path), c.found);
    EXPECT_EQ(Ids(path), c.found ? c.path : Ids(Sentinel()));
  }
}

TEST(Graph, PrintsByStartThenEndThenRegistration) {
  const Graph graph = Build({{4, 2, 0}, {1, 0, 3}, {2, 0, 1}, {3, 0, 1}});
  std::ostringstream os;
  graph.Print(os);
  EXPECT_EQ(os.str(), "\t2: 0 -> 1\n\t3: 0 -> 1\n\t1: 0 -> 3\n\t4: 2 -> 0\n");
  EXPECT_EQ(graph, Build({{4, 2, 0}, {1, 0, 3}, {2, 0, 1}, {3, 0, 1}}));
  // Reordering arcs between different posture pairs changes nothing, but swapping the parallel
  // arcs 2 and 3 does, since their order decides which one a search uses.
  EXPECT_EQ(graph, Build({{2, 0, 1}, {1, 0, 3}, {4, 2, 0}, {3, 0, 1}}));  // same filing
  EXPECT_NE(graph, Build({{4, 2, 0}, {1, 0, 3}, {3, 0, 1}, {2, 0, 1}}));
}

// The search as a literal queue of whole paths ordered by length, ties in insertion order; the
// graph's own search must give the same answer on any graph.
int ReferenceSearch(const Graph& graph, NodeID from, NodeID to, ArcPath& out) {
  if (from == to) {
    out = ArcPath();
    return 1;
  }
  const auto& arcs = graph.Arcs();
  auto start = arcs.find(from);
  if (start == arcs.end()) return 0;
  // A multiset inserts an equal key after those already there, so paths of the same length leave
  // in the order they came in.
  std::multiset<ArcPath> open;
  // The start counts as expanded from the outset, so a path that returns to it is never extended.
  std::set<NodeID> expanded{from};
  for (const auto& [end, list] : start->second) open.insert(ArcPath(list.front()));
  ArcPath current = *open.begin();
  while (current.Destination() != to) {
    open.erase(open.begin());
    NodeID e = current.Destination();
    auto next = arcs.find(e);
    // The first path taken out for a posture is the one that is extended; later ones are at least
    // as long and are dropped here.
    if (!expanded.contains(e) && next != arcs.end()) {
      expanded.insert(e);
      for (const auto& [end, list] : next->second) {
        ArcPath longer = current;
        longer.PushBack(list.front());
        open.insert(longer);
      }
    }
    if (open.empty()) return 0;
    current = *open.begin();
  }
  out = current;
  return 1;
}

TEST(GraphSearch, MatchesTheWholePathQueueOnRandomGraphs) {
  std::mt19937 random(20261217);
  int longPaths = 0;
  for (int round = 0; round < 40; ++round) {
    // Gives 4 to 23 postures and fewer than three arcs per posture on average, 0 to 11 arcs for 4
    // postures, so loops, parallel arcs and unreachable targets can turn up.
    const uint32_t nodes = 4 + random() % 20;
    const uint32_t arcCount = random() % (3 * nodes);
    Graph graph;
    for (uint32_t id = 0; id < arcCount; ++id) {
      graph.AddArc(Arc(id, NodeID(random() % nodes), NodeID(random() % nodes)));
    }
    for (uint32_t from = 0; from < nodes; ++from) {
      for (uint32_t to = 0; to < nodes; ++to) {
        // Both start as the same sentinel, so when no path exists the comparison also shows that
        // the graph's search left its output alone.
        ArcPath expected = Sentinel(), actual = Sentinel();
        int want = ReferenceSearch(graph, NodeID(from), NodeID(to), expected);
        ASSERT_EQ(graph.SearchPath(NodeID(from), NodeID(to), actual), want) << from << "->" << to;
        ASSERT_EQ(actual, expected) << from << "->" << to;
        if (want && expected.length >= 2) ++longPaths;
      }
    }
  }
  EXPECT_GT(longPaths, 1000) << longPaths;  // the rounds exercise real searches, not only failures
}

}  // namespace
