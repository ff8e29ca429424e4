// For unit tests of the web pages: the screen an ANSI file draws and the
// screen a page's pre holds, both as rows of cells (code page 437 character,
// PC attribute), so that the two can be compared cell by cell.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"

namespace pagecells {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attribute = 0x07;
};
using Row = std::vector<Cell>;

// What a person sees of a cell: a blank shows only its background; with
// ice, bit 7 is a bright background, without it blink.
inline int Visible(const Cell& cell, bool ice) {
  if (cell.ch == ' ' || cell.ch == 0xFF) return cell.attribute & (ice ? 0xF0 : 0x70);
  return cell.attribute;
}

// The ANSI files as a terminal draws them: SGR 0, 1, 5, 30-37, 40-47,
// cursor forward, CR LF; other sequences leave no cell. Trailing blanks a
// cursor jump left behind are not cells.
inline std::vector<Row> AnsiScreen(std::string_view ansi) {
  static constexpr int kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  std::vector<Row> rows(1);
  uint8_t attribute = 0x07;
  size_t column = 0;
  for (size_t i = 0; i < ansi.size(); ++i) {
    char c = ansi[i];
    if (c == '\x1b' && i + 1 < ansi.size() && ansi[i + 1] == '[') {
      size_t end = ansi.find_first_of("ABCDHJKfmsu", i + 2);
      std::string parameters(ansi.substr(i + 2, end - i - 2));
      char command = ansi[end];
      i = end;
      if (command == 'C') {
        column += static_cast<size_t>(std::stoi(parameters));
        continue;
      }
      if (command != 'm') continue;
      size_t from = 0;
      while (from <= parameters.size()) {
        size_t semicolon = parameters.find(';', from);
        if (semicolon == std::string::npos) semicolon = parameters.size();
        int n = semicolon > from ? std::stoi(parameters.substr(from, semicolon - from)) : 0;
        if (n == 0) attribute = 0x07;
        if (n == 1) attribute |= 0x08;
        if (n == 5) attribute |= 0x80;
        if (n >= 30 && n <= 37) attribute = static_cast<uint8_t>((attribute & 0xF8) | kPcOfAnsi[n - 30]);
        if (n >= 40 && n <= 47) attribute = static_cast<uint8_t>((attribute & 0x8F) | kPcOfAnsi[n - 40] << 4);
        from = semicolon + 1;
      }
      continue;
    }
    if (c == '\r') continue;
    if (c == '\n') {
      rows.emplace_back();
      column = 0;
      continue;
    }
    Row& row = rows.back();
    if (row.size() <= column) row.resize(column + 1, Cell{' ', 0x07});
    row[column++] = Cell{static_cast<uint8_t>(c), attribute};
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

inline std::string Unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    size_t end = text.find(';', i);
    std::string_view entity = text.substr(i, end - i + 1);
    out += entity == "&amp;" ? "&" : entity == "&lt;" ? "<" : entity == "&gt;" ? ">" : entity == "&quot;" ? "\"" : "?";
    i = end;
  }
  return out;
}

inline uint8_t AttributeOfClasses(std::string_view classes) {
  int foreground = 7, background = 0, blink = 0;
  size_t at = 0;
  while (at < classes.size()) {
    size_t end = classes.find(' ', at);
    if (end == std::string_view::npos) end = classes.size();
    std::string name(classes.substr(at, end - at));
    if (name == "blink") blink = 0x80;
    else if (name[0] == 'f') foreground = std::stoi(name.substr(1));
    else if (name[0] == 'b') background = std::stoi(name.substr(1));
    at = end + 1;
  }
  return static_cast<uint8_t>((background << 4 | foreground | blink) & 0xFF);
}

// The rows of the page's pre; text outside spans counts as white on black.
// An empty result when the page has no pre.
inline std::vector<Row> PageScreen(std::string_view html) {
  std::vector<Row> rows;
  std::string_view open = "<pre class=\"screen\">\n";
  size_t start = html.find(open);
  size_t end = html.find("</pre>");
  if (start == std::string_view::npos || end == std::string_view::npos) return rows;
  std::string_view pre = html.substr(start + open.size(), end - start - open.size());
  rows.emplace_back();
  uint8_t attribute = 0x07;
  for (size_t i = 0; i < pre.size();) {
    if (pre.compare(i, 13, "<span class=\"") == 0) {
      size_t close = pre.find("\">", i);
      attribute = AttributeOfClasses(pre.substr(i + 13, close - i - 13));
      i = close + 2;
    } else if (pre.compare(i, 7, "</span>") == 0) {
      attribute = 0x07;
      i += 7;
    } else if (pre[i] == '\n') {
      rows.emplace_back();
      ++i;
    } else {
      size_t next = pre.find_first_of("<\n", i);
      if (next == std::string_view::npos) next = pre.size();
      std::string text = cp437::FromUtf8(Unescape(pre.substr(i, next - i)));
      for (char c : text) rows.back().push_back(Cell{static_cast<uint8_t>(c), attribute});
      i = next;
    }
  }
  return rows;
}

// The page holds the cells the ANSI file draws, in the colours a person sees.
inline void ExpectSameScreen(std::string_view ansi, std::string_view html, bool ice) {
  std::vector<Row> want = AnsiScreen(ansi);
  std::vector<Row> got = PageScreen(html);
  ASSERT_EQ(got.size(), want.size()) << html;
  for (size_t r = 0; r < want.size(); ++r) {
    ASSERT_EQ(got[r].size(), want[r].size()) << "row " << r;
    for (size_t c = 0; c < want[r].size(); ++c) {
      EXPECT_EQ(got[r][c].ch, want[r][c].ch) << "row " << r << " column " << c;
      EXPECT_EQ(Visible(got[r][c], ice), Visible(want[r][c], ice)) << "row " << r << " column " << c;
    }
  }
}

}  // namespace pagecells
