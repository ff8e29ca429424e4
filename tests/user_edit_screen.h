// The user edit screen driven by keys on a tmux terminal: its help row, the
// walk from field to field and the edit of one field.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tmux_screen.h"

namespace editscreen {

inline std::string HelpRow(const tmux::Grid& g) {
  std::string row = g.Row(24);
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

inline bool WaitForHelp(tmux::Screen& screen, const std::string& help) {
  bool ok = screen.WaitUntil([&](const tmux::Grid& g) { return HelpRow(g) == help; });
  if (!ok) ADD_FAILURE() << "help line \"" << help << "\" not shown\n" << screen.Last().Dump();
  return ok;
}

// Down until the help line shows `help`.
inline bool DownTo(tmux::Screen& screen, const std::string& help, int presses) {
  for (int i = 0; i < presses; ++i) screen.Press({"Down"});
  return WaitForHelp(screen, help);
}

// Enter on the field under the bar, the text (its first key replaces the old value), Enter.
inline void EditWith(tmux::Screen& screen, const std::string& text) {
  using namespace std::chrono_literals;
  screen.Press({"Enter"});
  screen.WaitForStable(150ms);
  screen.Type(text);
  screen.Press({"Enter"});
  screen.WaitForStable(150ms);
}

}  // namespace editscreen
