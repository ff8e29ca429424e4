// The coloured-line editor: a small drawing editor for one line of
// characters with their colours (kind 28) or for a colour string alone
// (kind 29), with line-drawing character sets on the function and keypad
// keys, a palette and colour gradients.
#pragma once

#include "setup/drawing_state.h"
#include "setup/menu_items.h"

// Edits the field of `item` (its row already moved for a tall screen) until
// Enter, Esc, Up or Down; Enter, Up and Down store, Esc leaves the field as it was.
void EditColourLine(const MenuItem& item, DrawingState& d);
