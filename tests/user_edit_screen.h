// The user edit screen driven by keys on a tmux terminal: its help row, the
// walk from field to field, the edit of one field and the way out of the list.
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

// Until the user list shows again, its first row record 0 (file order).
inline bool WaitForList(tmux::Screen& screen) {
  bool ok = screen.WaitUntil([](const tmux::Grid& g) { return g.Row(2).starts_with("   0 "); });
  if (!ok) ADD_FAILURE() << "not back in the list\n" << screen.Last().Dump();
  return ok;
}

// Back in the list, Esc, and the program's end with exit code 0.
inline void LeaveList(tmux::Screen& screen) {
  ASSERT_TRUE(WaitForList(screen));
  screen.Press({"Escape"});
  ASSERT_TRUE(screen.WaitForEnd()) << screen.Last().Dump();
  EXPECT_EQ(screen.ExitStatus(), 0);
}

}  // namespace editscreen
