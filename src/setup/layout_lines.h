// Whole lines of the layout being edited: inserting, deleting and copying
// them through the line clipboard, and taking them from a BIN screen file.
#pragma once

#include <cstdint>

#include "setup/menu_items.h"

// The line Ctrl+Ins copied or Del took, for the next Ins; one for the whole run.
struct LineClipboard {
  uint8_t bytes[160] = {};
};

// Del (0x53), Ins (0x52) or Ctrl+Ins (0x92) on the layout line of `item`
// (a coloured-line field on the layout buffer; other fields are left alone).
void RunLineOperation(const MenuItem& item, uint8_t scan, LineClipboard& clipboard);
// Asks for a file name in the field of `item` and loads the BIN file into
// the layout lines.
void LoadBin(const MenuItem& item);
