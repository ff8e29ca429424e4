// For unit tests over the fake OS: the screen's cells read back as text, and
// the keys a person presses, as the BIOS keyboard read returns them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "platform/console.h"
#include "ui/screen.h"

namespace screentest {

// The characters of `width` cells of a row from `column` on, as code page 437
// bytes: a byte a cell, so that a place found in it is a column.
inline std::string RowBytes(const os::Cell* cells, int row, int column = 0, int width = kScreenColumns) {
  std::string out;
  for (int c = column; c < column + width; ++c) out += static_cast<char>(cells[row * kScreenColumns + c].character);
  return out;
}
inline std::string RowBytes(const std::vector<os::Cell>& cells, int row, int column = 0, int width = kScreenColumns) {
  return RowBytes(cells.data(), row, column, width);
}
inline std::string RowBytes(int row, int column = 0, int width = kScreenColumns) {
  return RowBytes(Screen, row, column, width);
}
// The same of the screen in UTF-8, to compare with what a person sees.
inline std::string RowText(int row, int column = 0, int width = kScreenColumns) {
  return cp437::ToUtf8(RowBytes(row, column, width));
}

inline os::KeyPress Char(char c) { return {static_cast<uint8_t>(c), 1}; }
inline os::KeyPress Extended(uint8_t scan) { return {0, scan}; }
inline const os::KeyPress kEnter{13, 0x1C}, kCtrlEnter{10, 0x1C}, kEsc{27, 1}, kSpace{' ', 0x39},
    kBackspace{8, 0x0E}, kHome = Extended(0x47), kUp = Extended(0x48), kPgUp = Extended(0x49),
    kLeft = Extended(0x4B), kRight = Extended(0x4D), kEnd = Extended(0x4F), kDown = Extended(0x50),
    kPgDn = Extended(0x51), kIns = Extended(0x52), kDel = Extended(0x53), kAltX = Extended(0x2D);

}  // namespace screentest
