// For the setup's unit tests: the engine run on scripted keys of the fake OS.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "core/cp437.h"
#include "setup/menu_items.h"

#include "core/setup_config.h"
#include "core/state.h"
#include "setup/menu_engine.h"
#include "support/fake_os.h"
#include "support/screen_cells.h"
#include "ui/screen.h"

namespace engine_test {

using screentest::kEnter, screentest::kEsc, screentest::kSpace;

// A fresh process with the program in C:\TAVIK, its screen blank, the
// default style, and the engine at the main menu.
inline void StartAtMainMenu(FakeOs& fake) {
  ResetProcessState();
  ResetScreenState();
  ScreenLayoutDefaults();
  ProgramBasePath = "C:\\TAVIK\\TAVIK!RA.";
  fake.MakeDirectories("TAVIK");
  StartMenuEngine(0);
}

// Runs the engine on the keys, then on until it would wait for the next one.
// False when it asked to end.
inline bool Type(FakeOs& fake, std::initializer_list<os::KeyPress> keys) {
  for (const os::KeyPress& k : keys) fake.keys.push_back(k);
  for (int guard = 0; guard < 100000; ++guard) {
    if (fake.keys.empty() && MenuEngineWaitsForKey()) return true;
    if (!RunMenuTurn()) return false;
  }
  ADD_FAILURE() << "the engine did not settle";
  return false;
}

// Puts the bar of the menu of `header` on item n.
inline void Select(int header, int n) {
  Engine.selection[static_cast<size_t>(header)] = static_cast<uint8_t>(n - header);
}

// Items found as a person finds them: a menu by its number, an entry by
// its label, its place on the screen or what it is bound to. No test counts
// on an item's number; those are the table builder's.
inline int AnchorIn(int menu) {
  std::span<const MenuItem> table = MenuTable();
  for (size_t n = 1; n < table.size(); ++n)
    if ((table[n].kind == kBox || table[n].kind == kPicture) && table[n].param == menu) return static_cast<int>(n);
  return 0;
}
inline int HeaderOf(int menu) {
  std::span<const MenuItem> table = MenuTable();
  for (size_t n = static_cast<size_t>(AnchorIn(menu)); n > 0 && n < table.size(); ++n)
    if (table[n].kind == kHeader) return static_cast<int>(n);
  ADD_FAILURE() << "menu " << menu << " has no header";
  return 0;
}

template <typename Wanted>
int EntryWhere(int menu, Wanted wanted, int nth = 0) {
  int header = HeaderOf(menu);
  for (int n = header + 1; n <= header + MenuTable()[static_cast<size_t>(header)].size; ++n)
    if (wanted(n, MenuTable()[static_cast<size_t>(n)]) && nth-- == 0) return n;
  ADD_FAILURE() << "no such entry in menu " << menu;
  return 0;
}
// `label` in UTF-8.
inline int EntryLabelled(int menu, std::string_view label, int nth = 0) {
  std::string wanted = cp437::FromUtf8(label);
  return EntryWhere(menu, [&](int n, const MenuItem&) { return EntryLabel(n) == wanted; }, nth);
}
inline int EntryAt(int menu, int x, int y) {
  return EntryWhere(menu, [&](int, const MenuItem& item) { return item.x == x && item.y == y; });
}
inline int EntryOfKind(int menu, int kind, int nth = 0) {
  return EntryWhere(menu, [&](int, const MenuItem& item) { return item.kind == kind; }, nth);
}
inline int EntryBound(int menu, int kind, int binding, int element) {
  return EntryWhere(menu, [&](int, const MenuItem& item) {
    return item.kind == kind && item.param == binding && item.arg == element;
  });
}
// The entry the bar of the menu of `header` stands on.
inline int SelectedEntry(int header) { return header + Engine.selection[static_cast<size_t>(header)]; }

// The menu waiting for a key (its header may not be taken up yet), 0 for none.
inline int ActiveHeader() {
  if (Engine.header) return Engine.header;
  return Engine.items[static_cast<size_t>(Engine.current)].kind == kHeader ? Engine.current : 0;
}

}  // namespace engine_test
