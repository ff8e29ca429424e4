// Layouts as readable text (UTF-8): each template row on a line "row    ...",
// directly under it its colours as a line "colour ..." of one palette letter
// per column, so that text and colour stand column for column.
//
//   record 0
//   name   ANRUFER
//   length 15
//   row    ║ %P. %N ...
//   colour cwCCCwWWW...
//
// The palette maps letters to PC attributes: lines "letter hex-attribute".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "statistics/layout.h"

struct LayoutPalette {
  std::array<int16_t, 256> attribute;  // -1: letter not defined
  LayoutPalette() { attribute.fill(-1); }
};

// False with a message naming the line when the text is not well formed.
bool ParseLayoutPalette(std::string_view text, LayoutPalette& palette, std::string& error);
bool ParseLayoutText(std::string_view utf8, const LayoutPalette& palette, uint32_t& record,
                     LayoutConfig& layout, std::string& error);
