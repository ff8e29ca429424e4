/*
 * Places the help line and menus by screen height, rows counted from 0.
 */
#include "setup/menu_screen.h"

#include "setup/menu_items.h"
#include "core/state.h"

int HelpRow() { return TallScreen ? 49 : 24; }

int TallShiftOf(int header) {
  std::span<const MenuItem> items = MenuTable();
  // Header 0, the drawing phase, gets no shift.
  if (!TallScreen || header < 1 || header >= static_cast<int>(items.size())) return 0;
  return items[static_cast<size_t>(header)].tallShift;
}
