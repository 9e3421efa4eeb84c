/*
 * Turns the block of a scenario's move into the 32-bit words to send, and checks those words
 * against the motion they are for. BlockWords is the way in: Blocks picks a Layout by the move's
 * name and mask, then either builds the words from named keys or splits the raw words and checks
 * their count and address. Both ways end in the same value check of the layout. Problems travel as
 * text, where an empty string means the block fits, and exceptions from parsing become such text
 * in BlockWords.
 */
#include "host/client/command_blocks.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "host/common/quote.h"
#include "objects/gaitra/gait/gait_engine.h"
#include "objects/gaitra/walk_word.h"
#include "objects/kinex/kinex_message.h"
#include "objects/swayka/tail_swing.h"
#include "objects/trakta/head_motion.h"

namespace host::client {
namespace {

using scenario::Event;

// The longest `values` list of the layouts, the head's and the tail's five. FromKeys sizes its
// array by it and the builders write into that array by index, so a longer layout needs this
// raised first.
constexpr size_t kMaxValues = 5;

struct NamedKey {
  const char* key;
  // FromKeys refuses the move when a required key is absent; an absent optional key leaves its
  // word 0.
  bool required;
};

// The layout of one engine's block on the motions that read it: the engine's values, then the
// block type and the engine's name that address the block.
struct Layout {
  const char* what;  // "walk": "the walk block of oWalking"
  // Compared for equality with the move's whole mask word, so a mask that adds another part finds
  // no layout.
  int32_t mask;
  std::vector<std::string> motions;
  const char* engine;               // the name that addresses the block
  std::vector<const char*> values;  // what each value word holds
  std::vector<NamedKey> keys;
  // The value words from the named keys; empty when they fit, else the reason.
  std::string (*build)(const Event& event, int32_t* values);
  // Empty when every value is one the engine plays as asked, else the reason.
  std::string (*check)(const int32_t* values);
};

// `digits` is the least width, not a limit. Eight digits, the prefix and the NUL need 11 bytes, so
// a 32-bit value fits the buffer.
std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*x", digits, value);
  return text;
}

// A named key's value, 0 when absent: a walk type is a 32-bit word (0x hexadecimal allowed), every
// other key a whole decimal number that the reader has kept within 32 bits.
int32_t Value(const Event& event, const char* key) {
  if (!event.Has(key)) return 0;
  if (std::strcmp(key, "walk") == 0) return scenario::Word(event.Arg(key));
  const int64_t value = scenario::Whole(event.Arg(key));
  // Tested before the narrowing cast, which would otherwise turn 4294967297 into 1 and let it pass
  // the later checks.
  if (value < INT32_MIN || value > INT32_MAX)
    throw std::invalid_argument(std::string("key '") + key + "' beyond 32 bits: " + event.Arg(key));
  return static_cast<int32_t>(value);
}

// A duration or period: 0 plays untimed; the engines raise anything shorter than `shortest`.
std::string Timing(const char* name, int32_t ms, int32_t shortest) {
  if (ms == 0 || ms >= shortest) return "";
  return std::string(name) + " takes 0 (untimed) or " + std::to_string(shortest) +
         " to 2147483647 ms, got " + std::to_string(ms);
}

// A tail angle: SWAYKA clips anything beyond the joint's limit.
std::string Within(const char* name, int32_t microradians, double limit) {
  // Dropping the fraction keeps the bound at or below the limit: a limit of 1000.7 accepts 1000
  // and refuses 1001.
  const auto bound = static_cast<int64_t>(limit);
  // llabs works on a wider type, so the most negative 32-bit value has a proper absolute value
  // here.
  if (std::llabs(microradians) <= bound) return "";
  return std::string(name) + " takes -" + std::to_string(bound) + " to " + std::to_string(bound) +
         " microradians, got " + std::to_string(microradians);
}

// Takes the bare type, 0 to 0xff, and shifts it to bits 8-15, where the walk word holds it. The
// automatic type is accepted ahead of the lookup, and the setting found is not used.
bool KnownWalkType(int32_t type) {
  gaitra::WalkSetting setting;
  return type == (gaitra::kAutomaticWalkType >> 8) ||
         gaitra::LookUpWalkSetting(type << 8, &setting);
}

// "0x00 to 0x09, 0xe1, 0xe2, 0xf3 or 0xfe": the walk types GAITRA knows, runs joined.
std::string WalkTypes() {
  std::vector<std::string> parts;
  for (int32_t type = 0; type < 0x100; ++type) {
    if (!KnownWalkType(type)) continue;
    int32_t last = type;
    while (last + 1 < 0x100 && KnownWalkType(last + 1)) ++last;
    // A run of three or more types becomes one "first to last" part, while a run of two, such as
    // 0xe1 and 0xe2, becomes two parts.
    parts.push_back(Hex(type, 2) + (last > type + 1 ? " to " + Hex(last, 2) : ""));
    if (last == type + 1) parts.push_back(Hex(last, 2));
    // Continues after the run; the loop's own increment steps past `last`.
    type = last;
  }
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i)
    text += (i == 0 ? "" : i + 1 == parts.size() ? " or " : ", ") + parts[i];
  return text;
}

std::string CheckWalk(const int32_t* v) {
  // As unsigned, a negative word is far above 0xffff, so the one comparison below refuses it too.
  const auto word = static_cast<uint32_t>(v[0]);
  if (word > 0xffff) {
    return "walk word takes 0 to 0xffff (walk type in bits 8-15, speed step in bits 0-7), got " +
           Hex(word, 1);
  }
  // The word is at most 0xffff by now, so the type is at most 0xff, as KnownWalkType expects.
  if (!KnownWalkType(static_cast<int32_t>(word >> 8)))
    return "walk type takes " + WalkTypes() + ", got " + Hex(word >> 8, 2);
  if (v[1] < 1) return "steps takes 1 to 2147483647, got " + std::to_string(v[1]);
  return "";
}

// GAITRA starts no kick at an angle beyond its limit, or at one that is no number.
std::string CheckKick(const int32_t* v) {
  float angle = 0;
  // The word holds the float's bits, not a number to convert, so they are copied unchanged.
  std::memcpy(&angle, &v[2], sizeof angle);
  const double wide = angle;
  if (std::isfinite(wide) && std::fabs(wide) <= kMaxKickAngle) return "";
  std::ostringstream text;
  // Nine significant digits are enough to tell any two floats apart, so a refused angle close to
  // the limit still shows its difference.
  text.precision(9);
  text << "kick angle takes a float from -" << kMaxKickAngle << " to " << kMaxKickAngle << ", got "
       << wide << " (" << Hex(static_cast<uint32_t>(v[2]), 8) << ")";
  return text.str();
}

std::string CheckHead(const int32_t* v) {
  return Timing("duration", v[1], HeadMotion::kShortestDurationMs);
}

// The block carries j2 before j1, so word 2 is held to the limit of joint 1 and word 3 to that of
// joint 0. The first reason found is the one reported; words 0 and 4 are not read and not checked.
std::string CheckTail(const int32_t* v) {
  for (std::string why :
       {Timing("period", v[1], swayka::kShortestPeriod), Within("j2", v[2], swayka::kLimitJoint1),
        Within("j1", v[3], swayka::kLimitJoint0)}) {
    if (!why.empty()) return why;
  }
  return "";
}

std::string BuildWalk(const Event& event, int32_t* v) {
  const auto type = static_cast<uint32_t>(Value(event, "walk"));
  // Has to come before the shift, which drops the top bits: 0x01000001 would become 0x00000100 and
  // pass CheckWalk as type 1.
  if (type > 0xff) {
    return scenario::KeyError("move", "walk", "a walk type from 0 to 0xff", event.Arg("walk"));
  }
  // walk=2 speed=3 gives 0x0203.
  v[0] = static_cast<int32_t>(type << 8 | static_cast<uint32_t>(Value(event, "speed")));
  v[1] = Value(event, "steps");
  return "";
}

// Leg 0 has a walk type of its own and any other leg gives walk word 0. The steps word keeps the
// zero set by FromKeys. A text that std::stof cannot read, or whose value is out of range, throws,
// and BlockWords turns that into the error.
std::string BuildKick(const Event& event, int32_t* v) {
  v[0] = event.Arg("leg") == "0" ? gaitra::kKickLeg0WalkType : 0;
  const float angle = event.Has("angle") ? std::stof(event.Arg("angle")) : 0.0f;
  std::memcpy(&v[2], &angle, sizeof angle);
  return "";
}

std::string BuildHead(const Event& event, int32_t* v) {
  // Any mode other than "relative" is stored as 0, the absolute mode.
  v[0] = event.Arg("mode") == "relative" ? 5 : 0;
  v[1] = Value(event, "duration");
  v[2] = Value(event, "j1");
  v[3] = Value(event, "j2");
  v[4] = Value(event, "j3");
  return "";
}

// Writes j2 ahead of j1, the order CheckTail reads. Words 0 and 4 are left at the zeros FromKeys
// put there.
std::string BuildTail(const Event& event, int32_t* v) {
  v[1] = Value(event, "period");
  v[2] = Value(event, "j2");
  v[3] = Value(event, "j1");
  return "";
}

// Built once on first use and never changed, so the pointers LayoutOf returns stay valid.
// StayToHome and oMoving stand in both the head and the tail layout; only the mask tells those
// apart. The order of `values` is the order of the words, and each build and check function
// indexes by it.
const std::vector<Layout>& Layouts() {
  static const std::vector<Layout> kLayouts = {
      {"walk",
       LegsMask,
       {"oWalking", "oSWalking"},
       "GAITRA2_S",
       {"walk word", "steps", "kick angle"},
       {{"walk", true}, {"speed", true}, {"steps", true}},
       BuildWalk,
       CheckWalk},
      {"kick",
       LegsMask,
       {"oKicking"},
       "GAITRA2_S",
       {"walk word", "steps", "kick angle"},
       {{"leg", true}, {"angle", false}},
       BuildKick,
       CheckKick},
      {"head",
       HeadMask,
       {"StayToHome", "oMoving", "oCTracking", "oMTracking"},
       "TRAKTA",
       {"mode", "duration", "j1", "j2", "j3"},
       {{"duration", true}, {"j1", false}, {"j2", false}, {"j3", false}, {"mode", false}},
       BuildHead,
       CheckHead},
      {"tail",
       TailMask,
       {"StayToHome", "oMoving", "oSwinging"},
       "SWAYKA",
       {"unread word", "period", "j2", "j1", "unread word"},
       {{"period", true}, {"j2", false}, {"j1", false}},
       BuildTail,
       CheckTail},
  };
  return kLayouts;
}

bool Takes(const Layout& layout, const std::string& key) {
  for (const NamedKey& k : layout.keys)
    if (key == k.key) return true;
  return false;
}

// The named block keys the event gives, in the order of the layouts.
std::vector<std::string> NamedKeys(const Event& event) {
  // j1 and j2 belong to two layouts, so a key already found is not added again. Blocks names the
  // first key of this list in its errors.
  std::vector<std::string> keys;
  for (const Layout& layout : Layouts())
    for (const NamedKey& k : layout.keys)
      if (event.Has(k.key) && std::find(keys.begin(), keys.end(), k.key) == keys.end())
        keys.emplace_back(k.key);
  return keys;
}

// A null result means either that the move names no motion or that no layout has this name on this
// mask. Blocks tells the two apart, because a raw block is allowed in both cases.
const Layout* LayoutOf(const Event& event) {
  if (!event.Has("name")) return nullptr;
  const int32_t mask = scenario::Word(event.Arg("mask"));
  for (const Layout& layout : Layouts()) {
    if (layout.mask != mask) continue;
    for (const std::string& motion : layout.motions)
      if (motion == event.Arg("name")) return &layout;
  }
  return nullptr;
}

// The block type and the engine's name with its NUL, as little-endian words.
std::vector<int32_t> Address(const char* engine) {
  std::vector<int32_t> words = {CustomBlockType};
  // The NUL counts: "GAITRA2_S" is 10 bytes and takes three words, "TRAKTA" is 7 bytes and takes
  // two. With the block type in front, the addresses are four and three words long.
  const size_t bytes = std::strlen(engine) + 1;
  for (size_t at = 0; at < bytes; at += 4) {
    // Starts at zero so that the bytes after the NUL in the last word are zero, which CheckShape's
    // exact comparison relies on.
    int32_t word = 0;
    // The minimum keeps the copy from reading past the end of the name.
    std::memcpy(&word, engine + at, std::min<size_t>(4, bytes - at));
    words.push_back(word);
  }
  return words;
}

// Words as docs/motions.md writes them: the block type with all its eight digits.
std::string WordsText(const std::vector<int32_t>& words) {
  std::string text;
  for (int32_t w : words) {
    if (!text.empty()) text += ',';
    text += Hex(static_cast<uint32_t>(w), w == CustomBlockType ? 8 : 1);
  }
  return text;
}

std::string Named(const Layout& layout, const Event& event) {
  return std::string("the ") + layout.what + " block of " + event.Arg("name");
}

// The raw words: count and address of the layout; empty when they fit.
std::string CheckShape(const Layout& layout, const Event& event,
                       const std::vector<int32_t>& words) {
  const std::vector<int32_t> address = Address(layout.engine);
  // For a walk this is 3 values and 4 address words, 7 in all; for the head it is 5 and 3, 8 in
  // all.
  const size_t size = layout.values.size() + address.size();
  const std::string addressText =
      WordsText(address) + " (the block type and \"" + layout.engine + "\")";
  if (words.size() != size) {
    std::string values;
    for (const char* v : layout.values) values += std::string(v) + ", ";
    return Named(layout, event) + " is " + std::to_string(size) + " words: " + values + "then " +
           addressText + "; got " + std::to_string(words.size());
  }
  // Skipping the value words is valid only because the count was checked above; a shorter block
  // would put the start beyond the end.
  const std::vector<int32_t> given(words.begin() + static_cast<long>(layout.values.size()),
                                   words.end());
  if (given == address) return "";
  return Named(layout, event) + " ends with " + addressText + ", got " + WordsText(given);
}

// Expects `named` to be NamedKeys of the same event. Keys of another layout are refused before
// missing ones are looked for, so period= on a walk is reported as a wrong key. `words` is written
// only once the builder has succeeded.
std::string FromKeys(const Layout& layout, const Event& event,
                     const std::vector<std::string>& named, std::vector<int32_t>* words) {
  std::string takes;
  for (const NamedKey& k : layout.keys) takes += std::string(takes.empty() ? "" : ", ") + k.key;
  for (const std::string& key : named) {
    if (!Takes(layout, key))
      return "key '" + key + "' of verb 'move' is no value of " + Named(layout, event) +
             ", which takes " + takes;
  }
  for (const NamedKey& k : layout.keys) {
    if (k.required && !event.Has(k.key)) return Named(layout, event) + " needs key '" + k.key + "'";
  }
  // The builders skip words they have no key for, so the zeros here are what those words hold in
  // the finished block.
  int32_t values[kMaxValues] = {};
  if (std::string why = layout.build(event, values); !why.empty()) return why;
  // Copies as many words as the layout has values, 3 of the 5 for a walk, so that the address
  // follows directly.
  words->assign(values, values + layout.values.size());
  for (int32_t w : Address(layout.engine)) words->push_back(w);
  return "";
}

std::vector<int32_t> RawWords(const std::string& text) {
  std::vector<int32_t> words;
  std::stringstream in(text);
  for (std::string word; std::getline(in, word, ',');) {
    // Tested before each word is added, so a full block throws on the next word. A trailing comma
    // adds no word, and an empty text gives none.
    if (words.size() * 4 >= kCustomBlockSize) throw std::invalid_argument("block over 8 words");
    words.push_back(scenario::Word(word));
  }
  return words;
}

// The checks on named keys run from the general to the particular: mixed with raw words, no motion
// named, a motion without a layout. Once they pass, named keys imply a layout, so the dereference
// below is valid.
std::string Blocks(const Event& event, std::vector<int32_t>* words) {
  const Layout* layout = LayoutOf(event);
  const std::vector<std::string> named = NamedKeys(event);
  if (!named.empty() && event.Has("block")) {
    return "key '" + named[0] +
           "' of verb 'move' names a block value: give the block as raw words (block=) or as "
           "named keys, not both";
  }
  if (!named.empty() && !event.Has("name")) {
    return "key '" + named[0] +
           "' of verb 'move' names a block value, but the move names no motion";
  }
  if (!named.empty() && layout == nullptr) {
    return "key '" + named[0] +
           "' of verb 'move' names a block value, but name=" + host::Quote(event.Arg("name")) +
           " on mask " + host::Quote(event.Arg("mask")) + " is no motion that reads one";
  }
  if (!named.empty()) {
    if (std::string why = FromKeys(*layout, event, named, words); !why.empty()) return why;
  } else if (event.Has("block")) {
    *words = RawWords(event.Arg("block"));
    // Without a layout there is nothing to compare with, so the words go on as they were given.
    if (layout == nullptr) return "";
    if (std::string why = CheckShape(*layout, event, *words); !why.empty()) return why;
  } else {
    return "";
  }
  // Both ways here leave a layout and at least its number of value words, so the check may index
  // them without testing the size.
  const std::string why = layout->check(words->data());
  return why.empty() ? "" : Named(*layout, event) + ": " + why;
}

}  // namespace

// Clears `words` at the start because the caller may reuse the vector, and again on failure
// because raw words are stored before they are checked. An exception from parsing a value ends up
// in `error` like any other reason.
bool BlockWords(const Event& event, std::vector<int32_t>* words, std::string* error) {
  words->clear();
  try {
    *error = Blocks(event, words);
  } catch (const std::exception& e) {
    *error = e.what();
  }
  if (error->empty()) return true;
  words->clear();
  return false;
}

// Runs the whole conversion and drops the words, so a move passes here exactly when BlockWords
// would succeed for it.
std::string CheckBlock(const Event& event) {
  std::vector<int32_t> words;
  std::string error;
  return BlockWords(event, &words, &error) ? "" : error;
}

}  // namespace host::client
