// Menus 9, 10 and 11: "User Statistics", "File Statistics" and the statistics setup.
#include "setup/menu_table_parts.h"

void AddStatisticsMenus(std::vector<MenuItem>& t) {
  Reserve(t, 34);  // menu 9
  Reserve(t, 22);  // menu 10
  Reserve(t, 11);  // menu 11
}
