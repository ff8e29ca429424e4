// The terminal side of the PC console: keys as the BIOS reports them and the
// cell buffer drawn with ANSI sequences. The translations are pure functions so
// they can be tested without a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/os.h"

namespace os::terminal {

// Decodes the first key of the bytes a terminal sent. Returns the number of
// bytes it took, or 0 when the bytes are the start of a longer sequence that
// has not fully arrived. A sequence without a PC key is consumed with
// *key = {0, 0}.
size_t DecodeKey(std::string_view bytes, KeyPress* key);

// The ANSI text that brings the terminal from `previous` (nullptr: unknown
// contents) to `cells`, clipped to the terminal's size, with the cursor placed.
std::string RenderCells(const Cell* cells, const Cell* previous, int rows, int terminalRows,
                        int terminalColumns, int cursorRow, int cursorColumn, int cursorShape);

// The terminal itself (standard input and output).
bool KeyWaiting();
KeyPress ReadKey();
void Present(const Cell* cells, int rows, int cursorRow, int cursorColumn, int cursorShape);
void Bell();
int Rows();
// Puts the terminal back as it was found; safe to call more than once.
void Restore();

}  // namespace os::terminal
