// Menus 20 to 23: the user edit screen, the password dialog and the save question.
#include "setup/menu_table_parts.h"

void AddUserEditorMenus(std::vector<MenuItem>& t) {
  Reserve(t, 65);  // menu 20
  Reserve(t, 4);   // menu 21
  Reserve(t, 3);   // menu 22
  Reserve(t, 4);   // menu 23
}
