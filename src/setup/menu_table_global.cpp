// Menus 4 and 5: "User Global" and "User Sorter".
#include "setup/menu_table_parts.h"

void AddGlobalChangeMenus(std::vector<MenuItem>& t) {
  Reserve(t, 27);  // menu 4
  Reserve(t, 15);  // menu 5
}
