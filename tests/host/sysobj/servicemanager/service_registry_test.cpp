/*
 * Checks the two halves of the service manager's bookkeeping: reading the list of subject and
 * observer pairs, and keeping the names that objects register. ParseConnections turns a stream
 * into pairs with their line numbers and collects an error for each refused line while it reads
 * on. The registry takes such pairs through Configure, maps names to service entries, and tells
 * which configured names nobody has registered. Registering and cleaning up are judged by the true
 * sender, not by the object the request names, and a refusal leaves its reason in a string.
 */
#include "host/sysobj/servicemanager/service_registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace {

using host::sysobj::servicemanager::ConnectionPair;
using host::sysobj::servicemanager::ServiceRegistry;

// Builds a request whose name is copied with its terminator; the name has to fit the record's
// field, as nothing here checks its length.
ORegisterServiceEntryRequest Registration(OID oid, int32_t selector, const char* name) {
  ORegisterServiceEntryRequest r;
  r.oid = oid;
  r.selector = selector;
  std::strcpy(r.name, name);
  return r;
}

TEST(ConnectionConfig, PairsInFileOrderCommentsAndBadLines) {
  std::istringstream in(
      "# the robot\n"
      "Kinex.StartMotion.KinexMessage.S GAITRA.Cntrl.KinexMessage.O  # walking\n"
      "\n"
      "   Chromix.Channel3.CdtResults.S\tTRAKTA.Image.CdtResults.O\n"
      "Kinex.Move.KinexMessage.O Kinex.Move.KinexMessage.S\n"
      "only.one.S\n"
      "a.S b.O c.O\n");
  std::vector<std::string> errors;
  std::vector<ConnectionPair> pairs = host::sysobj::servicemanager::ParseConnections(in, &errors);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].subject, "Kinex.StartMotion.KinexMessage.S");
  EXPECT_EQ(pairs[0].observer, "GAITRA.Cntrl.KinexMessage.O");
  EXPECT_EQ(pairs[0].line, 2);
  EXPECT_EQ(pairs[1].subject, "Chromix.Channel3.CdtResults.S");
  EXPECT_EQ(pairs[1].line, 4);
  // clang-format off
  EXPECT_EQ(errors,
            (std::vector<std::string>{
                "line 5: not a subject and observer pair: Kinex.Move.KinexMessage.O Kinex.Move.KinexMessage.S",
                "line 6: not a subject and observer pair: only.one.S",
                "line 7: not a subject and observer pair: a.S b.O c.O"}));
  // clang-format on
}

// A pair listed again is refused with both line numbers and left out; the same subject with
// another observer, or the same names the other way round, are other pairs.
TEST(ConnectionConfig, APairListedTwiceIsRefusedWithItsLine) {
  std::istringstream in(
      "Kinex.Move.KinexMessage.S Client.Move.KinexMessage.O\n"
      "Kinex.Move.KinexMessage.S Other.Move.KinexMessage.O\n"
      "# again, with other spacing and a comment\n"
      "  Kinex.Move.KinexMessage.S\tClient.Move.KinexMessage.O  # twice\n"
      "Kinex.Move.KinexMessage.S Client.Move.KinexMessage.O\n");
  std::vector<std::string> errors;
  std::vector<ConnectionPair> pairs = host::sysobj::servicemanager::ParseConnections(in, &errors);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].observer, "Client.Move.KinexMessage.O");
  EXPECT_EQ(pairs[0].line, 1);
  EXPECT_EQ(pairs[1].observer, "Other.Move.KinexMessage.O");
  EXPECT_EQ(pairs[1].line, 2);
  // clang-format off
  EXPECT_EQ(errors,
            (std::vector<std::string>{
                "line 4: pair already listed on line 1: Kinex.Move.KinexMessage.S Client.Move.KinexMessage.O",
                "line 5: pair already listed on line 1: Kinex.Move.KinexMessage.S Client.Move.KinexMessage.O"}));
  // clang-format on
}

// The service manager names its file: each error begins with FILE:LINE.
TEST(ConnectionConfig, ErrorsNameTheFileAndTheLine) {
  std::istringstream in(
      "Kinex.Move.KinexMessage.S Client.Move.KinexMessage.O\n"
      "Kinex.Move.KinexMessage.S\n"
      "Kinex.Move.KinexMessage.S Client.Move.KinexMessage.O\n");
  std::vector<std::string> errors;
  // With a source name the prefix is FILE:LINE in place of "line N"; the reference to the earlier
  // line inside the message stays a bare line number.
  host::sysobj::servicemanager::ParseConnections(in, &errors, "config/robot.conf");
  EXPECT_EQ(errors,
            (std::vector<std::string>{"config/robot.conf:2: not a subject and observer pair: "
                                      "Kinex.Move.KinexMessage.S",
                                      "config/robot.conf:3: pair already listed on line 1: "
                                      "Kinex.Move.KinexMessage.S Client.Move.KinexMessage.O"}));
}

// A 10 MB line is quoted with its first 200 characters only, whether it is refused as no pair
// or as a pair listed again.
TEST(ConnectionConfig, ErrorsQuoteAtMostTwoHundredCharactersOfALine) {
  const std::string huge(10u << 20, 'x');
  const std::string subject = "Kinex." + huge + ".S";
  std::istringstream in("short.S\n" + huge + "\n" + subject + " Client.Move.KinexMessage.O\n" +
                        subject + " Client.Move.KinexMessage.O\n");
  std::vector<std::string> errors;
  std::vector<ConnectionPair> pairs = host::sysobj::servicemanager::ParseConnections(in, &errors);
  ASSERT_EQ(pairs.size(), 1u);
  // clang-format off
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "line 1: not a subject and observer pair: short.S",
                        "line 2: not a subject and observer pair: " + huge.substr(0, 200) + "...",
                        "line 4: pair already listed on line 3: " + subject.substr(0, 200) + "..."}));
  // clang-format on
}

// A configuration that connects nothing is an error of its own; one whose lines are all refused
// has their errors only.
TEST(ConnectionConfig, AConfigurationWithoutAPairIsRefused) {
  struct Case {
    const char* text;
    const char* source;
    std::vector<std::string> errors;
  };
  // Blank lines and comments alone count as naming no pair. This message carries no line number,
  // as no single line is at fault.
  const std::string none = ": names no subject and observer pair";
  const Case cases[] = {
      {"", "robot.conf", {"robot.conf" + none}},
      {"# nothing yet\n\n   \t\n", "robot.conf", {"robot.conf" + none}},
      {"", "", {"the configuration" + none}},
      {"only.one.S\n", "robot.conf", {"robot.conf:1: not a subject and observer pair: only.one.S"}},
      {"Kinex.Move.KinexMessage.S Client.Move.KinexMessage.O\n", "robot.conf", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::istringstream in(c.text);
    std::vector<std::string> errors;
    host::sysobj::servicemanager::ParseConnections(in, &errors, c.source);
    // Compares the whole list, so a refused line that also drew the message about no pair would
    // fail here.
    EXPECT_EQ(errors, c.errors);
  }
}

// A line is quoted as the user can read it: control bytes and bytes that are no UTF-8 escaped.
TEST(ConnectionConfig, ALineIsQuotedEscaped) {
  // The pair c3 a9 is valid UTF-8 and stays as it is, while ff and fe can begin no character and
  // are escaped. The carriage return is quoted too. In the literal a hex escape runs on over
  // following hex digits, so what comes after each one here must not begin with 0-9 or a-f.
  std::istringstream in("\x1b[2J\x01gar\xff\xfe\xc3\xa9 bage\r\n");
  std::vector<std::string> errors;
  host::sysobj::servicemanager::ParseConnections(in, &errors, "g.conf");
  EXPECT_EQ(errors, (std::vector<std::string>{"g.conf:1: not a subject and observer pair: "
                                              "\\x1b[2J\\x01gar\\xff\\xfe\xc3\xa9 bage\\r"}));
}

// The part between the first and the second dot. Without a second dot the answer is empty, so
// "Kinex.Move" yields nothing although it has a second name.
TEST(ConnectionConfig, ServicePartIsTheSecondName) {
  EXPECT_EQ(host::sysobj::servicemanager::ServicePart("Kinex.Move.KinexMessage.S"), "Move");
  EXPECT_EQ(host::sysobj::servicemanager::ServicePart("Chromix.Channel3.CdtResults.S"), "Channel3");
  EXPECT_EQ(host::sysobj::servicemanager::ServicePart("Kinex"), "");
  EXPECT_EQ(host::sysobj::servicemanager::ServicePart("Kinex.Move"), "");
}

TEST(ServiceRegistry, RegistersOnlyTheSendersOwnEntries) {
  ServiceRegistry registry;
  std::string why;
  EXPECT_EQ(registry.Register(3, Registration(3, 4, "Src.Data.Blob.S"), &why), 0);
  // The same object may register its name again; the new selector replaces the old one.
  EXPECT_EQ(registry.Register(3, Registration(3, 6, "Src.Data.Blob.S"), &why), 0);  // re-register
  EXPECT_EQ(*registry.Lookup("Src.Data.Blob.S"), (OServiceEntry{3, 6}));

  // Three refusals with a status each: 4 for an entry of another object, 2 for a name another
  // object holds, 12 for a malformed record. The string why is reused, so each refusal has to
  // overwrite the previous reason.
  const struct {
    OID sender;
    ORegisterServiceEntryRequest request;
    OStatus status;
    const char* why;
  } refused[] = {
      {5, Registration(3, 4, "Dst.Data.Blob.O"), 4,
       "object 5 registers an entry of object 3 as Dst.Data.Blob.O"},
      {5, Registration(5, 4, "Src.Data.Blob.S"), 2,
       "object 5 registers Src.Data.Blob.S, which object 3 holds"},
      {5, Registration(5, 4, ""), 12, "malformed registration"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(registry.Register(c.sender, c.request, &why), c.status);
    EXPECT_EQ(why, c.why);
  }
  ORegisterServiceEntryRequest unterminated = Registration(5, 4, "x");
  // Fills the field to its last byte, leaving no terminator to end the name.
  std::memset(unterminated.name, 'x', sizeof unterminated.name);
  EXPECT_EQ(registry.Register(5, unterminated, &why), 12);
  // The refused registration has left no name behind.
  EXPECT_EQ(registry.Lookup("Dst.Data.Blob.O"), nullptr);
}

TEST(ServiceRegistry, CleanUpDropsAnObjectsNamesAndItsConnections) {
  ServiceRegistry registry;
  std::string why;
  EXPECT_EQ(registry.Register(3, Registration(3, 4, "Src.Data.Blob.S"), &why), oSUCCESS);
  EXPECT_EQ(registry.Register(4, Registration(4, 4, "Dst.Data.Blob.O"), &why), oSUCCESS);
  // The first pair has both its names registered, the second lacks its observer, the third lacks
  // both.
  registry.Configure({{"Src.Data.Blob.S", "Dst.Data.Blob.O", 1},
                      {"Src.Data.Blob.S", "Nobody.Data.Blob.O", 2},
                      {"Gone.Data.Blob.S", "Nobody.Data.Blob.O", 3}});
  // Names come in the order they are first met, each once: Nobody is missing in the second and the
  // third pair but listed for the second, ahead of Gone.
  EXPECT_EQ(registry.MissingNames(),
            (std::vector<std::string>{"Nobody.Data.Blob.O", "Gone.Data.Blob.S"}));
  // Pairs gives access to the registry's own list, so the mark set here is what CleanUp later
  // clears.
  registry.Pairs()[0].connected = true;

  OCleanUpServiceEntriesRequest request;
  request.oid = 4;
  // Object 3 asks for the entries of object 4. The refusal must change nothing, so the connection
  // is checked before the permitted call.
  EXPECT_EQ(registry.CleanUp(3, request, &why), 4);  // not its own
  EXPECT_EQ(why, "object 3 cleans up the entries of object 4");
  EXPECT_TRUE(registry.Pairs()[0].connected);
  EXPECT_EQ(registry.CleanUp(4, request, &why), 0);
  // The subject is still registered, but a connection that has lost either end no longer stands;
  // the pair itself stays in the list.
  EXPECT_FALSE(registry.Pairs()[0].connected);
  EXPECT_EQ(registry.Lookup("Dst.Data.Blob.O"), nullptr);
  EXPECT_NE(registry.Lookup("Src.Data.Blob.S"), nullptr);
}

}  // namespace
