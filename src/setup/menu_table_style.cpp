// Menu 18: "Color & Layout setup", the look of the menus.
#include "setup/menu_table_parts.h"

void AddMenuStyleMenu(std::vector<MenuItem>& t) { Reserve(t, 18); }
