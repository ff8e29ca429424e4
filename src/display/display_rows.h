// One page row made ready for the coloured formats: characters, the
// attribute of every column and the length that has to be written.
#pragma once

#include <cstdint>
#include <string_view>

#include "display/display_page.h"

struct PreparedRow {
  uint8_t chars[kDocumentColumns];
  uint8_t attributes[kDocumentColumns];
  int columns = 0;     // length of the colour string: nothing beyond is written
  int textLength = 0;  // last column with a character or a coloured background
};

inline constexpr uint8_t kBackgroundBits = 0x70;
inline constexpr uint8_t kAllButBackground = 0x8F;

inline bool IsBlank(uint8_t c) { return c == ' '; }
inline bool HasBackground(uint8_t attribute) { return (attribute & kBackgroundBits) != 0; }

// chars: 79 characters; colours: one attribute per column. With
// column1Attribute >= 0 (ANSI), a blank in column 1 takes that attribute's
// foreground, bright and blink.
void PrepareRow(const uint8_t* chars, std::string_view colours, int column1Attribute,
                PreparedRow& row);
// The colour string that applies to a page row; empty for an index outside the layout.
std::string_view RowColours(const DisplayDocument& document, int row, const LayoutConfig& layout);
// The Enter prompt as a last row: its text and 0x01, its colours and one
// more of its last attribute, each cut to 79. False when there is no prompt.
bool ClosingLine(uint8_t* chars, std::string& colours);
