// The menu table is put together from blocks; screens with files of their
// own append theirs. Each must append exactly its number of items, so the
// items after it keep their numbers.
#pragma once

#include <vector>

#include "setup/menu_items.h"

// Menus 4 (the global user change, 27 items) and 5 (the user sorter, 15).
void AddGlobalChangeMenus(std::vector<MenuItem>& t);
// Menus 20 (the user edit screen, 65 items), 21 (the password question, 4),
// 22 (the new password, 3) and 23 (saving a user, 4).
void AddUserEditorMenus(std::vector<MenuItem>& t);
// Menus 9 (the user statistics, 34 items), 10 (the file statistics, 22) and
// 11 (the statistics setup, 11).
void AddStatisticsMenus(std::vector<MenuItem>& t);
// Menu 18 (the menu style, 18 items).
void AddMenuStyleMenu(std::vector<MenuItem>& t);
// Menu 13 (the level manager's list, 4 items) and menu 24 (a level rule, 18).
void AddLevelManagerMenu(std::vector<MenuItem>& t);
void AddLevelRuleMenu(std::vector<MenuItem>& t);
// Menu 6 (the user editor's list layout, 9 items), menu 25 (a statistics
// layout, 20), menu 26 (saving a layout, 4), menu 30 (the last-callers
// layout, 19), menu 31 (a BIN file as layout, 3) and menus 40 to 42 (the
// statistics legends, 6).
void AddUserEditorLayoutMenu(std::vector<MenuItem>& t);
void AddStatisticsLayoutEditor(std::vector<MenuItem>& t);
void AddLayoutSaveQuestion(std::vector<MenuItem>& t);
void AddLastcallersLayoutEditor(std::vector<MenuItem>& t);
void AddBinDialog(std::vector<MenuItem>& t);
void AddLayoutLegends(std::vector<MenuItem>& t);
