// The page's sections on the command blocks: GAITRA's walk word and the blocks addressed to TRAKTA
// and SWAYKA, with their layouts and worked examples. The numbers come from the engines' own tables
// and readers (walk_word.h, head_motion.h, tail_swing.h), and every example block is read back
// through the engine's reader before it is printed. Throws std::runtime_error when an example
// does not read back as the page says.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/tools/motions_page/part_network.h"

namespace host::motions_page {

// The walk types in GAITRA's table, in order (the automatic type 0xfe apart).
std::vector<int32_t> WalkTypes();
std::string WalkWordSection();
std::string HeadBlockSection(const PartNetwork& head);
std::string TailBlockSection(const PartNetwork& tail);

}  // namespace host::motions_page
