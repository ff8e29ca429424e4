// The title a published list gives itself, for its web page, its entry in the
// index page and its JSON file.
#pragma once

#include <string>

#include "display/display_page.h"

// The first part of the first template row that carries words and no
// placeholder: its frame, bullets and the blanks around them left out, cut at
// a wide gap (a board name set apart to the right is not the title). Code page
// 437 bytes; the display name when no row has words.
std::string ListTitle(const LayoutConfig& layout);
