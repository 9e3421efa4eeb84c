// The colours of the camera's scene as a scenario writes them: a name of the palette or
// "L,B1,B2", luminance and the two colour bands, 0-255 each.
#pragma once

#include <cstdint>
#include <string>

namespace host::scenario {

struct Colour {
  uint8_t luminance = 0;
  uint8_t band1 = 0;
  uint8_t band2 = 0;
};

// False when the text is neither a palette name nor three numbers from 0 to 255.
bool ReadColour(const std::string& text, Colour* colour);

// The palette's names, for messages: "orange, blue, green, grey, black".
std::string PaletteNames();

}  // namespace host::scenario
