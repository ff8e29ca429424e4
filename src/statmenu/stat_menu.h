// statz.mnu and statz2.mnu, RemoteAccess menus whose questionnaires
// (statz.q-a, statz2.q-a) show the display file bound to the key pressed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "statmenu/menu_record.h"

namespace statmenu {

// Item k (from 1): 1 to 9, then 0, then A to Z; 0 outside that range.
char HotKeyOf(int item);

// 464 zero bytes with the fields every written record carries.
MenuRecord MakeMenuRecord(uint8_t type, std::string_view hotKey, std::string_view text);

// A menu and its questionnaire as they are being built.
struct MenuPair {
  std::string name;           // "statz", the questionnaire's own name
  std::string menu;           // records of 464 bytes
  std::string questionnaire;  // CR LF lines
};

// The three head records and the questionnaire up to its first item.
void BeginMenu(MenuPair& pair, std::string_view name, std::string_view titleHotKey,
               std::string_view titleText);
// Item k showing the display file of that name.
void AddItem(MenuPair& pair, int item, std::string_view fileName);
void EndMenu(MenuPair& pair);

// The whole program. Files are in `directory` (a DOS path ending in "\", or
// empty for the working directory). Returns the exit code. The program has
// no screen output; when the layout file cannot be opened, `problem` gets a
// line for standard error that names it.
int RunStatMenu(std::string_view directory, std::string* problem = nullptr);

}  // namespace statmenu
