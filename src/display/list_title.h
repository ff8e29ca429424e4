// The title a published list gives itself, for its web page, its entry in the
// index page and its JSON file.
#pragma once

#include <string>

#include "display/display_page.h"

// The first part of the page's first row that carries words, as drawn (a
// heading's "%t" already the number of days): its frame, bullets and the
// blanks around them left out, cut at a wide gap (a board name set apart to
// the right is not the title). Code page 437 bytes; the layout's display name
// when no row has words.
std::string ListTitle(const DisplayDocument& page, const LayoutConfig& layout);
