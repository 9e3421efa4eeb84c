// Prose of the page, wrapped as the hand-written docs are: at most 100 columns a line.
#pragma once

#include <string>

namespace host::motions_page {

// The text wrapped at word boundaries, followed by a blank line.
std::string Paragraph(const std::string& text);

}  // namespace host::motions_page
