// Where the menus stand on this screen: its help row, and how far a menu
// moves down when the screen is tall.
#pragma once

int HelpRow();                // 24, or 49 on a tall screen
int TallShiftOf(int header);  // rows the header's menu moves down on a tall screen
