/*
 * Builds three Markdown sections on the blocks that legs, head and tail moves may carry: what each
 * word means, the named keys for it, and example moves. An example starts as a list of Word
 * values. Fill turns that list into bytes for the engine's own reader or motion object, and
 * NamedMove sends the same list through the scenario parser and the client in both spellings, so
 * an example reaches the page only when they agree on the words. The walk tables are looked up in
 * the engine, while the prose around them is fixed text, to be kept in step by hand.
 */
#include "host/tools/motions_page/blocks.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "host/client/command_blocks.h"
#include "host/scenario/scenario.h"
#include "host/tools/motions_page/paragraph.h"
#include "objects/gaitra/gait/gait_engine.h"
#include "objects/gaitra/walk_word.h"
#include "objects/swayka/tail_swing.h"
#include "objects/trakta/head_motion.h"

namespace host::motions_page {
namespace {

using Block = uint8_t[kCustomBlockSize];

// Hexadecimal with at least `digits` digits.
std::string Hex(uint32_t v, int digits = 1) {
  // The longest result, 0x and eight digits with the NUL, takes 11 of the 16 bytes.
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*x", digits, v);
  return text;
}

// One word of a block and how the page writes it.
struct Word {
  // The value is what goes into the block; the text is only its spelling, so words of equal value
  // may read differently, as 0 and 0x0.
  uint32_t value;
  std::string text;
};

// Keeps the sign in the text and stores the two's complement bits: -200000 is written as such and
// held as 0xfffcf2c0.
Word Dec(int32_t v) { return {static_cast<uint32_t>(v), std::to_string(v)}; }
Word HexWord(uint32_t v, int digits = 1) { return {v, Hex(v, digits)}; }

// An engine's name with its terminating NUL as little-endian 32-bit words.
std::vector<Word> NameWords(const char* engine) {
  std::vector<Word> words;
  // The NUL counts, so "TRAKTA" takes 7 bytes and two words, 0x4b415254 and 0x4154, and
  // "GAITRA2_S" takes 10 bytes and three words.
  const size_t bytes = std::strlen(engine) + 1;
  for (size_t at = 0; at < bytes; at += 4) {
    // Clearing w pads the last word with zeros when fewer than four bytes are left. The bytes are
    // copied in memory order, which gives little-endian words on a little-endian host.
    uint32_t w = 0;
    std::memcpy(&w, engine + at, std::min<size_t>(4, bytes - at));
    words.push_back(HexWord(w));
  }
  return words;
}

// The words of a block: the given leading words, the block type, then the engine's name.
std::vector<Word> BlockWords(std::vector<Word> words, const char* engine) {
  // The type sits right behind the leading words, so their number decides where it lands: three
  // for GAITRA, making 3 + 1 + 3 = 7 words, and five for TRAKTA and SWAYKA, making 5 + 1 + 2 = 8,
  // the most Fill accepts.
  words.push_back(HexWord(static_cast<uint32_t>(CustomBlockType), 8));
  for (const Word& w : NameWords(engine)) words.push_back(w);
  return words;
}

// Words as the scenario's block=w0,w1,... writes them.
std::string WordsText(const std::vector<Word>& words) {
  std::string text;
  for (const Word& w : words) text += (text.empty() ? "" : ",") + w.text;
  return text;
}

// The table rows of the words that address a block to an engine: the block type at word `type`,
// then the engine's name.
std::string AddressRows(int type, const char* engine) {
  // With type 3 and "GAITRA2_S" the rows are 3 and 4-6; with type 5 and a name of two words they
  // are 5 and 6-7. The caller must pass as type the number of leading words it gives to
  // BlockWords.
  const std::vector<Word> name = NameWords(engine);
  return std::string("| ") + std::to_string(type) + " | " +
         Hex(static_cast<uint32_t>(CustomBlockType), 8) + ", the block type | |\n| " +
         std::to_string(type + 1) + "-" + std::to_string(type + static_cast<int>(name.size())) +
         " | \"" + engine + "\" with its NUL: " + WordsText(name) + " | |\n";
}

// Adds "name" to a comma-separated list of quoted names, once.
void AddName(std::string* list, const std::string& name) {
  // Searching with the quotes included keeps a name from counting as present because it is part of
  // a longer one.
  const std::string quoted = "\"" + name + "\"";
  if (list->find(quoted) == std::string::npos) *list += (list->empty() ? "" : ", ") + quoted;
}

// Shared by the printed example, the line NamedMove parses and the error messages, so the raw
// words shown are the ones checked.
std::string BlockText(const std::vector<Word>& words) {
  return std::string("block=") + WordsText(words);
}

// The move `move` with the named keys `keys`, checked to give the very words of the raw block
// through the client's reading, which also takes the raw block.
std::string NamedMove(const std::string& move, const std::string& keys,
                      const std::vector<Word>& words) {
  // The client gives signed words, so the unsigned values are cast for the comparison; 0xfffcf2c0
  // becomes -200000 again.
  std::vector<int32_t> raw;
  for (const Word& w : words) raw.push_back(static_cast<int32_t>(w.value));
  std::vector<int32_t> named;
  std::string error;
  // Both spellings are parsed as a one-line scenario and compared with raw. A key left out, as j3
  // in the head example, must therefore come out as the value the raw block has.
  for (const std::string& line : {move + " " + keys, move + " " + BlockText(words)}) {
    const scenario::ParseResult parsed = scenario::Parse(line + "\n");
    // The order of the conditions matters: events.at(0) is read only after the parse succeeded,
    // and named is compared only after the client accepted the event.
    if (!parsed.ok() || !client::BlockWords(parsed.events.at(0), &named, &error) || named != raw)
      throw std::runtime_error("the example " + line + " does not give " + BlockText(words) + ": " +
                               parsed.error + error);
  }
  return move + " " + keys;
}

// Writes the words from byte 0 and leaves the rest zero. The block is passed as a reference to the
// array, so sizeof gives the size of the whole block and not that of a pointer. The length is
// tested before the copy, which would otherwise run past the end.
void Fill(const std::vector<Word>& words, Block& block) {
  std::memset(block, 0, sizeof block);
  if (words.size() * 4 > sizeof block) throw std::runtime_error("example block over 8 words");
  for (size_t i = 0; i < words.size(); ++i) std::memcpy(block + 4 * i, &words[i].value, 4);
}

// A limit as the page writes it: 3.141592.
std::string Limit(double v) {
  // Seven significant digits; %g also drops trailing zeros.
  char text[32];
  std::snprintf(text, sizeof text, "%.7g", v);
  return text;
}

// Rounds to the nearest whole degree: 0.5 radians per second is 28.65 and gives 29. A turn under
// half a degree per second gives 0, which SpeedText and SettingText treat as no turn.
int Degrees(double radPerSecond) {
  return static_cast<int>(std::lround(radPerSecond * 180 / 3.141592));
}

// A cell of the walk type table: the speed cut to whole mm/s, then the turn if there is one. Speed
// 0 with a turn of -20 gives "0, -20"; the plus is added by hand because to_string writes only a
// minus.
std::string SpeedText(const gaitra::WalkSetting& s) {
  const int turn = Degrees(s.turnRate);
  std::string text = std::to_string(static_cast<int>(s.speed));
  if (turn != 0) text += ", " + std::string(turn > 0 ? "+" : "") + std::to_string(turn);
  return text;
}

// The same values in words, for the examples. The sign moves into the wording: -50 mm/s without a
// turn ends in "50 mm/s backward, straight", and speed 0 with a turn of 20 in "on the spot turning
// 20 degrees per second to the left".
std::string SettingText(const gaitra::WalkSetting& s) {
  const int turn = Degrees(s.turnRate);
  const int speed = static_cast<int>(s.speed);
  std::string text = std::string("parameter set ") + std::to_string(s.index) + ", ";
  if (speed > 0) text += std::to_string(speed) + " mm/s forward";
  if (speed < 0) text += std::to_string(-speed) + " mm/s backward";
  if (speed == 0) text += "on the spot";
  if (turn != 0) {
    text += std::string(speed == 0 ? " " : ", ") + "turning " + std::to_string(std::abs(turn)) +
            " degrees per second to the " + (turn > 0 ? "left" : "right");
  } else if (speed != 0) {
    text += ", straight";
  }
  return text;
}

// Throws when the lookup fails, so callers can use the result without a test. The word holds type
// and step together: 0x0102 is walk type 0x01 at speed step 2.
gaitra::WalkSetting Setting(int32_t word) {
  gaitra::WalkSetting s;
  if (!gaitra::LookUpWalkSetting(word, &s))
    throw std::runtime_error(std::string("walk word ") + Hex(static_cast<uint32_t>(word)) +
                             " is not in GAITRA's table");
  return s;
}

// One row per walk type; the set and the way of changing to it are taken from step 0, the speeds
// and turns are looked up step by step.
std::string WalkTypeTable() {
  std::string out =
      "| walk type | set | changes set | step 0 and 7 up | step 1 | step 2 | step 3 | step 4 | "
      "step 5 | step 6 |\n|---|---|---|---|---|---|---|---|---|---|\n";
  for (int32_t t : WalkTypes()) {
    const gaitra::WalkSetting first = Setting(t << 8);
    out += std::string("| ") + Hex(static_cast<uint32_t>(t), 2) + " | " +
           std::to_string(first.index) + " | " + (first.forced ? "blended" : "at once") + " |";
    for (int32_t step : {0, 1, 2, 3, 4, 5, 6}) {
      out += ' ';
      out += SpeedText(Setting((t << 8) | step));
      out += " |";
    }
    out += "\n";
    // The column heading promises that steps 7 to 255 equal step 0. This loop checks it for speed
    // and turn rate, and a higher step that differed would stop the page instead of leaving the
    // heading wrong.
    for (int32_t step = 7; step < 0x100; ++step) {
      const gaitra::WalkSetting s = Setting((t << 8) | step);
      if (s.speed != first.speed || s.turnRate != first.turnRate)
        throw std::runtime_error(std::string("walk type ") + Hex(static_cast<uint32_t>(t)) +
                                 " step " + std::to_string(step) + " differs from step 0");
    }
  }
  return out;
}

// One worked example, given twice: as values for the raw block and as keys. NamedMove throws when
// the two disagree, so a change to one needs the same change to the other.
struct WalkExample {
  const char* motion;
  uint32_t walkWord;
  uint32_t steps;
  float kickAngle;
  const char* keys;  // the same block by named keys
};

// The example with its named keys; `raw`: also as raw words.
std::string WalkExampleText(const WalkExample& e, bool raw) {
  uint32_t kick;
  // The block carries the angle as the float's bits, not as a converted number: 0.5 becomes
  // 0x3f000000.
  std::memcpy(&kick, &e.kickAngle, sizeof kick);
  const std::vector<Word> words =
      BlockWords({HexWord(e.walkWord, 4), Dec(static_cast<int32_t>(e.steps)),
                  kick == 0 ? Dec(0) : HexWord(kick)},
                 "GAITRA2_S");
  Block block;
  Fill(words, block);
  gaitra::WalkBlock read;
  // The engine's reader must accept the block and find the walk word where it was put. Steps and
  // angle are not compared; the text below prints them as the reader returned them.
  if (!gaitra::ReadWalkBlock(block, &read) || static_cast<uint32_t>(read.walkWord) != e.walkWord)
    throw std::runtime_error(std::string("the walk example ") + BlockText(words) +
                             " does not read back");
  std::string what;
  const int32_t word = static_cast<int32_t>(e.walkWord);
  // Kicks come first because their walk type picks the leg instead of a speed, so the word is not
  // looked up with Setting.
  if (std::strcmp(e.motion, "oKicking") == 0) {
    char angle[32];
    std::snprintf(angle, sizeof angle, "%g", static_cast<double>(read.kickAngle));
    what = std::string("kick with leg ") +
           ((word & 0xff00) == gaitra::kKickLeg0WalkType ? "0" : "1") + ", kick angle " + angle +
           " (the float's bits, " + Hex(kick) + ")";
  } else if ((word & 0xff00) == gaitra::kAutomaticWalkType) {
    // The automatic type is turned into a concrete walk word before Setting looks it up. Level 8
    // is the starting level the page names, so the speed printed holds for the start only.
    const int32_t start = gaitra::ResolveAutomaticWalkWord(word, 8);
    what = std::string(
               "GAITRA picks the walk type from its gait level, at first level 8: walk word ") +
           Hex(static_cast<uint32_t>(start), 4) + ", " + SettingText(Setting(start)) + "; " +
           std::to_string(read.steps) + " steps";
  } else {
    // The word is split into its two bytes: 0x0106 gives walk type 0x01 and speed step 6.
    what = std::string("walk type ") + Hex(static_cast<uint32_t>((word >> 8) & 0xff), 2) +
           ", speed step " + std::to_string(word & 0xff) + ": " + SettingText(Setting(word)) +
           "; " + std::to_string(read.steps) + " steps";
  }
  // The same move text serves both spellings, so they can differ only in how the block is written.
  const std::string move =
      std::string("at 100ms move type=after mask=0x010 name=") + e.motion + " id=1";
  std::string text = "- " + what + ":\n\n      " + NamedMove(move, e.keys, words) + "\n\n";
  if (raw) text += "  or, as raw words:\n\n      " + move + " " + BlockText(words) + "\n\n";
  return text;
}

// The bounds 5 and 8 repeat the level range named in WalkWordSection's prose and have to change
// with it.
std::string LevelTable() {
  std::string out = "| gait level | walk type |\n|---|---|\n";
  for (int32_t level = 5; level <= 8; ++level)
    out += std::string("| ") + std::to_string(level) + " | " +
           Hex(static_cast<uint32_t>(gaitra::LevelWalkType(level)), 2) + " |\n";
  return out;
}

}  // namespace

// Tries all 256 type bytes at speed step 0 and keeps those the lookup accepts. The automatic
// constant holds its type in bits 8-15, so it is shifted down for the comparison.
std::vector<int32_t> WalkTypes() {
  std::vector<int32_t> types;
  gaitra::WalkSetting s;
  for (int32_t t = 0; t < 0x100; ++t)
    if (t != (gaitra::kAutomaticWalkType >> 8) && gaitra::LookUpWalkSetting(t << 8, &s))
      types.push_back(t);
  return types;
}

// Joins the word table, the walk type table, the gait level table and the examples in page order.
// A failed check in a helper throws, so the caller gets the whole section or nothing. The 3 given
// to AddressRows matches the three words that WalkExampleText puts in front of the block type.
std::string WalkWordSection() {
  std::string out =
      std::string("## The walk word (legs, GAITRA)\n\n") +
      Paragraph(
          "A legs move to \"oWalking\", \"oSWalking\" or \"oKicking\" may carry a block "
          "addressed to GAITRA: its values by the named keys of the scenario's `move`, or the "
          "whole block as 32-bit words (`block=`):") +
      "| word | meaning | named keys |\n|---|---|---|\n"
      "| 0 | the walk word: bits 8-15 the walk type, one of the table below or 0xfe; bits 0-7 "
      "the speed step; for \"oKicking\" walk type 0xf1 kicks with leg 0, any other with leg 1 | "
      "`walk=` the walk type and `speed=` the speed step, 0 to 255; \"oKicking\": `leg=0` "
      "(0xf100) or `leg=1` (0) |\n"
      "| 1 | steps: the walk ends after this many steps (a step is one foot touching down), 1 to "
      "2147483647; \"oKicking\" does not read it (it kicks over four steps) | `steps=` |\n"
      "| 2 | the kick angle of \"oKicking\" in radians, a float written as its bits, from -" +
      Limit(kMaxKickAngle) + " to " + Limit(kMaxKickAngle) +
      " (GAITRA kicks at no other); the walks do not read it | `angle=` (0 when left out) |\n" +
      AddressRows(3, "GAITRA2_S") + "\n" +
      Paragraph(
          "The client checks these blocks when it reads the scenario (docs/scenarios.md): raw "
          "words are these seven, addressed to GAITRA, with every value the motion reads in its "
          "range; the named keys give the same words, and a walk needs `walk`, `speed` and "
          "`steps`, a kick `leg`. Anything else refuses the scenario with the file, the line and "
          "the reason. Without a block \"oWalking\" walks one step and \"oSWalking\" four, with "
          "the walk set up before; Kinex's repeats of a looping walk carry no block.") +
      Paragraph(
          "Walk types: the parameter set each selects, whether a change of set is blended "
          "over the gait's transition time or made at once, and per speed step the speed in "
          "mm/s and, after a comma, the turn in degrees per second (+ to the left, - to the "
          "right; none: straight). A negative speed walks backward.") +
      WalkTypeTable() + "\n" +
      Paragraph(
          "GAITRA would leave set, speed and turn as they were for a walk type not in this "
          "table; the client refuses one. Walk type "
          "0xfe lets GAITRA choose the type from its gait level, which it raises after seven "
          "good gait cycles and lowers after three bad ones (a good cycle: the paw switches "
          "agree with the leg phases), from 8 at start, between 5 and 8; the speed step "
          "stays the walk word's:") +
      LevelTable() + "\nWorked examples:\n\n";
  // Between them the rows reach all three branches of WalkExampleText: plain types, the automatic
  // type and a kick. The kick has 0 steps because its keys name none and both spellings must give
  // the same words.
  const WalkExample kExamples[] = {
      {"oWalking", 0x0101, 8, 0.0f, "walk=0x01 speed=1 steps=8"},
      {"oWalking", 0x0102, 6, 0.0f, "walk=0x01 speed=2 steps=6"},
      {"oWalking", 0x0106, 4, 0.0f, "walk=0x01 speed=6 steps=4"},
      {"oWalking", 0xe100, 4, 0.0f, "walk=0xe1 speed=0 steps=4"},
      {"oWalking", 0x0401, 8, 0.0f, "walk=0x04 speed=1 steps=8"},
      {"oWalking", 0xfe01, 12, 0.0f, "walk=0xfe speed=1 steps=12"},
      {"oKicking", 0xf100, 0, 0.5f, "leg=0 angle=0.5"},
  };
  // Comparing addresses picks out the first row, the only one also shown as raw words. This needs
  // e to be a reference, since a copy would have an address of its own.
  for (const WalkExample& e : kExamples) out += WalkExampleText(e, &e == &kExamples[0]);
  return out;
}

// Finds the head motions that take a block by asking the engine's name lookup, then lets a
// HeadMotion read the example: mode 0 (absolute), 1000 ms, j1 -200000, j2 300000, j3 0.
std::string HeadBlockSection(const PartNetwork& head) {
  std::string takers;
  for (const Registration& r : head.Motions()) {
    bool takesBlock = false;
    // The lookup stands first in the condition, so takesBlock is tested after the call that
    // reports through it, and only for a name the engine knows.
    if (HeadMotion::MotionIndex(r.name.c_str(), &takesBlock) >= 0 && takesBlock)
      AddName(&takers, r.name);
  }
  const std::vector<Word> words =
      BlockWords({Dec(0), Dec(1000), Dec(-200000), Dec(300000), Dec(0)}, "TRAKTA");
  Block block, echo = {};
  Fill(words, block);
  HeadMotion motion;
  motion.SetHeadTarget(block, echo);
  // Compares all the example's numbers except the mode with what the engine took from the block;
  // timed must be 1 because the duration is not 0.
  if (motion.timed != 1 || motion.duration != 1000 || motion.target.j1 != -200000 ||
      motion.target.j2 != 300000 || motion.target.j3 != 0)
    throw std::runtime_error(std::string("the head example ") + BlockText(words) +
                             " does not read back");
  // The keys of the example leave out mode and j3, which passes NamedMove only as long as both
  // default to the 0 in words.
  return std::string("## The head block (TRAKTA)\n\n") +
         Paragraph("The head motions " + takers + " read a block addressed to TRAKTA:") +
         "| word | meaning | named keys |\n|---|---|---|\n"
         "| 0 | mode: low 16 bits 5 adds j1-j3 to the head's angles at the start; any other value: "
         "absolute angles | `mode=relative` (5) or `mode=absolute` (0, when left out) |\n"
         "| 1 | duration in ms; 0: untimed (the motion ends at once at its goal; tracking ends "
         "after 34 frames without a target); otherwise 32 to 2147483647 | `duration=` |\n"
         "| 2-4 | j1, j2, j3: the head's target in microradians | `j1=`, `j2=`, `j3=` (0 when left "
         "out) |\n" +
         AddressRows(5, "TRAKTA") + "\n" +
         Paragraph(
             "The client checks the block when it reads the scenario: raw words are these eight, "
             "addressed to TRAKTA, with the duration in its range; the named keys give the same "
             "words and need `duration`. Without the block a motion repeats the duration and "
             "target of the last block. Example: turn the head to j1 -200000 (down), j2 300000 "
             "(left), j3 0 over 1000 ms:") +
         "    " +
         NamedMove("at 100ms move type=after mask=0x100 name=oMoving id=1",
                   "duration=1000 j1=-200000 j2=300000", words) +
         "\n\n";
}

// Differs from HeadBlockSection in two ways: the motions that take a block are found by trying
// them, and the angles stand in reverse order. Word 2 is j2, which the engine keeps as amplitude1,
// and word 3 is j1, kept as amplitude0.
std::string TailBlockSection(const PartNetwork& tail) {
  // Word 4 is not read; the type follows at word 5.
  const std::vector<Word> typed =
      BlockWords({Dec(0), Dec(1000), Dec(400000), Dec(200000), Dec(0)}, "SWAYKA");
  Block block, echo = {};
  Fill(typed, block);
  // A motion reads the block when starting it with the block gives another period than without.
  std::string takers;
  for (const Registration& r : tail.Motions()) {
    const int32_t index = swayka::LookUpTailMotion(r.name.c_str());
    if (index < 0) continue;
    // Fresh blocks and motions for each name, so that nothing carries over from one start to the
    // next or between the two being compared.
    Block none = {}, withEcho = {}, withoutEcho = {};
    swayka::TailMotion with, without;
    with.Start(index, block, withEcho);
    without.Start(index, none, withoutEcho);
    // The test relies on the example's period of 1000 differing from the one a motion has without
    // a block. With an example period that a motion also uses by itself, that motion would drop
    // out of the list.
    if (with.period != without.period) AddName(&takers, r.name);
  }
  swayka::TailMotion m;
  m.SetSwingParameters(block, echo);
  // Guards the reversed order of the angles: 400000 from word 2 must land in amplitude1 and 200000
  // from word 3 in amplitude0.
  if (m.timed != 1 || m.period != 1000 || m.amplitude1 != 400000 || m.amplitude0 != 200000)
    throw std::runtime_error(std::string("the tail example ") + BlockText(typed) +
                             " does not read back");
  return std::string("## The tail block (SWAYKA)\n\n") +
         Paragraph("The tail motions " + takers + " read a block addressed to SWAYKA:") +
         "| word | meaning | named keys |\n|---|---|---|\n"
         "| 0 | not read | (0) |\n"
         "| 1 | period in ms; 0: untimed (one frame at the targets); otherwise " +
         std::to_string(swayka::kShortestPeriod) + " to 2147483647 | `period=` |\n" +
         "| 2 | j2 (up and down): target or amplitude in microradians, at most " +
         std::to_string(static_cast<int>(swayka::kLimitJoint1)) +
         " either way | `j2=` (0 when left out) |\n"
         "| 3 | j1 (sideways): target or amplitude in microradians, at most " +
         std::to_string(static_cast<int>(swayka::kLimitJoint0)) +
         " either way | `j1=` (0 when left out) |\n"
         "| 4 | not read | (0) |\n" +
         AddressRows(5, "SWAYKA") + "\n" +
         Paragraph(
             "The client checks the block when it reads the scenario: raw words are these eight, "
             "addressed to SWAYKA, with period and angles in their ranges; the named keys give "
             "the same words and need `period`. Without the block a motion takes the period of "
             "the last block and keeps the last amplitudes. Example: one swing of 1000 ms, 400000 "
             "microradians up and down and 200000 sideways:") +
         "    " +
         NamedMove("at 100ms move type=after mask=0x001 name=oSwinging id=1",
                   "period=1000 j2=400000 j1=200000", typed) +
         "\n\n";
}

}  // namespace host::motions_page
