// For the setup's unit tests: the engine run on scripted keys of the fake OS.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "core/setup_config.h"
#include "core/state.h"
#include "setup/menu_engine.h"
#include "support/fake_os.h"
#include "ui/screen.h"

namespace engine_test {

inline const os::KeyPress kEnter{13, 0x1C}, kEsc{27, 1}, kSpace{' ', 0x39};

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
  Engine.items[static_cast<size_t>(header)].style = static_cast<uint8_t>(n - header);
}

// The menu waiting for a key (its header may not be taken up yet), 0 for none.
inline int ActiveHeader() {
  if (Engine.header) return Engine.header;
  return Engine.items[static_cast<size_t>(Engine.current)].kind == kHeader ? Engine.current : 0;
}

}  // namespace engine_test
