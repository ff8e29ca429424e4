/*
 * Turns page rows into what the coloured formats write: characters, one attribute per column and a
 * length without invisible trailing blanks. RowColours finds a row's colours through the layout
 * index kept behind its characters. ClosingLine builds an extra row from the configured prompt in
 * the same form, so that PrepareRow can take it like a page row.
 */
#include "display/display_rows.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/setup_config.h"

void PrepareRow(const uint8_t* chars, std::string_view colours, int column1Attribute,
                PreparedRow& row) {
  row.columns = static_cast<int>(std::min<size_t>(colours.size(), kDocumentColumns));
  std::memcpy(row.chars, chars, kDocumentColumns);
  if (row.columns > 0) std::memcpy(row.attributes, colours.data(), static_cast<size_t>(row.columns));
  row.textLength = 0;
  // Scans from the right for the last visible column: "ab" and two blanks with colours 07 07 17 17
  // give 4, since those blanks show their background.
  for (int i = row.columns; i >= 1; --i) {
    if (!IsBlank(row.chars[i - 1]) || HasBackground(row.attributes[i - 1])) {
      row.textLength = i;
      break;
    }
  }
  if (row.textLength == 0) return;
  if (column1Attribute >= 0 && IsBlank(row.chars[0]))
    row.attributes[0] = static_cast<uint8_t>((column1Attribute & kAllButBackground) |
                                             (row.attributes[0] & kBackgroundBits));
  // A blank shows only its background: give it its left neighbour's
  // foreground so that runs stay in one colour.
  for (int i = 1; i < row.columns; ++i)
    if (IsBlank(row.chars[i]))
      row.attributes[i] = static_cast<uint8_t>((row.attributes[i - 1] & kAllButBackground) |
                                               (row.attributes[i] & kBackgroundBits));
}

std::string_view RowColours(const DisplayDocument& document, int row, const LayoutConfig& layout) {
  const uint8_t* cells = DocumentRow(document, row);
  if (cells == nullptr) return {};
  int index = cells[kDocumentColumns];
  if (index >= kLayoutRows) return {};
  return layout.Rows[index].colours.view();
}

bool ClosingLine(uint8_t* chars, std::string& colours) {
  std::string_view prompt = Config.EnterPrompt.text.view();
  if (prompt.empty()) return false;
  std::string text(prompt);
  text += '\x01';
  if (text.size() > kDocumentColumns) text.resize(kDocumentColumns);
  std::memset(chars, ' ', kDocumentColumns);
  std::memcpy(chars, text.data(), text.size());
  colours = Config.EnterPrompt.colours.str();
  // Covers the 0x01 added to the text; without a colour of its own it would lie beyond row.columns
  // and not be written.
  if (!colours.empty()) colours += colours.back();
  if (colours.size() > kDocumentColumns) colours.resize(kDocumentColumns);
  return true;
}
