/*
 * Reads two line-based text formats: a palette that gives letters a colour attribute, and a
 * description of one layout that fills a LayoutConfig and its record number. The palette has to be
 * parsed first, since colour lines are translated through it. Both parsers split the text into
 * lines, skip empty ones and those starting with '#', and stop at the first bad line with a
 * message carrying its number, counted from 1.
 */
#include "statistics/layout_text.h"

#include <cstring>
#include <vector>

#include "core/cp437.h"
#include "core/helpers.h"

namespace {

constexpr size_t kPrefixLength = 7;  // "row    " and "colour " put the columns one above the other

// The views point into text, which must outlive them. Empty lines are kept so that an index plus 1
// is the line number in messages; a final line break adds no extra line.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The word must end the line or be followed by a blank, so "rows" is not taken for "row".
bool IsWord(std::string_view line, std::string_view word) {
  return line.substr(0, word.size()) == word && (line.size() == word.size() || line[word.size()] == ' ');
}

// Gives an empty view for a short line, where substr would throw once n exceeds the size.
std::string_view After(std::string_view line, size_t n) { return n < line.size() ? line.substr(n) : ""; }

std::string_view Trimmed(std::string_view s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Returns false in every case, so a parser can report and leave in one statement.
bool Fail(std::string& error, size_t line, std::string_view what) {
  error = "line " + std::to_string(line) + ": " + std::string(what);
  return false;
}

// The limit of five digits keeps the value within 99999, so StrToLong cannot overflow; signs are
// refused.
bool IsNumber(std::string_view s) {
  if (s.empty() || s.size() > 5) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A negative palette entry means the letter has no attribute. Zero is a valid attribute and cannot
// serve as that mark.
bool ColoursOfLetters(std::string_view letters, const LayoutPalette& palette, std::string& colours) {
  colours.clear();
  for (char letter : letters) {
    int16_t attribute = palette.attribute[static_cast<uint8_t>(letter)];
    if (attribute < 0) return false;
    colours += static_cast<char>(attribute);
  }
  return true;
}

}  // namespace

bool ParseLayoutPalette(std::string_view text, LayoutPalette& palette, std::string& error) {
  std::vector<std::string_view> lines = SplitLines(text);
  for (size_t n = 0; n < lines.size(); ++n) {
    std::string_view line = lines[n];
    if (line.empty() || line[0] == '#') continue;
    // Three characters are kept to see what follows the two digits: "1F text" passes with 1 * 16 +
    // 15 = 31, while "1F3" is refused.
    std::string_view value = Trimmed(After(line, 1)).substr(0, 3);
    int high = value.size() >= 2 ? HexDigit(value[0]) : -1;
    int low = value.size() >= 2 ? HexDigit(value[1]) : -1;
    if (line.size() < 2 || line[1] != ' ' || high < 0 || low < 0 ||
        (value.size() == 3 && value[2] != ' '))
      return Fail(error, n + 1, "expected a letter and a two-digit hex attribute");
    palette.attribute[static_cast<uint8_t>(line[0])] = static_cast<int16_t>(high * 16 + low);
  }
  return true;
}

bool ParseLayoutText(std::string_view utf8, const LayoutPalette& palette, uint32_t& record,
                     LayoutConfig& layout, std::string& error) {
  std::memset(&layout, 0, sizeof layout);
  // Needed because 0 is a valid record number and record is left untouched until its line is met.
  bool haveRecord = false;
  int rows = 0;
  std::vector<std::string_view> lines = SplitLines(utf8);
  for (size_t n = 0; n < lines.size(); ++n) {
    std::string_view line = lines[n];
    if (line.empty() || line[0] == '#') continue;
    if (IsWord(line, "record")) {
      std::string_view value = Trimmed(After(line, 6));
      if (!IsNumber(value) || StrToLong(value) >= static_cast<int32_t>(kLayoutRecordCount))
        return Fail(error, n + 1, "no such layout record");
      record = static_cast<uint32_t>(StrToLong(value));
      haveRecord = true;
    } else if (IsWord(line, "name")) {
      std::string_view name = Trimmed(After(line, 4));
      if (name.empty() || name.size() > 8) return Fail(error, n + 1, "an output name has 1 to 8 letters");
      layout.OutputName = name;
    } else if (IsWord(line, "length")) {
      std::string_view value = Trimmed(After(line, 6));
      if (!IsNumber(value) || StrToLong(value) > 255) return Fail(error, n + 1, "list length is 0 to 255");
      layout.ListLength = static_cast<uint8_t>(StrToLong(value));
    } else if (IsWord(line, "row")) {
      // Checked before rows is advanced, as a thirteenth row would be written past the array.
      if (rows == kLayoutRows) return Fail(error, n + 1, "a layout has 12 rows");
      // Converted before measuring, so the limit counts single-byte characters: an umlaut is two
      // bytes in UTF-8 but one column here. Trailing blanks go, so the colour line only has to
      // reach the last visible character.
      std::string text = cp437::FromUtf8(After(line, kPrefixLength));
      while (!text.empty() && text.back() == ' ') text.pop_back();
      if (text.size() > 79) return Fail(error, n + 1, "a row holds 79 characters");
      layout.Rows[rows++].text = text;
    } else if (IsWord(line, "colour")) {
      if (rows == 0) return Fail(error, n + 1, "a colour line belongs under its row");
      std::string_view letters = Trimmed(After(line, kPrefixLength));
      // rows already counts the row just read, so its index is one less.
      ColouredLine<79>& row = layout.Rows[rows - 1];
      std::string colours;
      if (letters.size() > 79) return Fail(error, n + 1, "a colour line holds 79 letters");
      // Columns without colour would not show in the coloured formats.
      if (letters.size() < row.text.size()) return Fail(error, n + 1, "colour line shorter than its row");
      if (!ColoursOfLetters(letters, palette, colours)) return Fail(error, n + 1, "unknown colour letter");
      row.colours = colours;
    } else {
      return Fail(error, n + 1, "unknown line");
    }
  }
  if (!haveRecord) return Fail(error, lines.size(), "no record number");
  return true;
}
