// Menus 13 and 24: the level manager's list and the form of one level rule.
#include "setup/menu_table_parts.h"

void AddLevelManagerMenu(std::vector<MenuItem>& t) { Reserve(t, 4); }

void AddLevelRuleMenu(std::vector<MenuItem>& t) { Reserve(t, 18); }
