// The setup program of a sample BBS on a terminal of its own, driven as a
// sysop drives it: started, the bar moved, an entry opened, a field edited,
// the save question answered and the program left.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_support.h"
#include "tmux_screen.h"

namespace setupscreen {

// ./tavik!ra with `args` in the sample's TAVIK directory, drive C: mapped to it.
bool Start(tmux::Screen& screen, const e2e::SampleBbs& bbs, const std::vector<std::string>& args = {},
           int rows = 25, int columns = 80);
// Until the main menu shows with the bar on its first entry.
bool WaitForMainMenu(tmux::Screen& screen, int bar, int rows = 25);
// Until "Save changes ?" shows with the bar on YES; then YES or NO.
bool AnswerSaveQuestion(tmux::Screen& screen, int bar, bool yes);

// A fixture with a sample board, its setup's terminal and the colour of the
// menus' bar (read when the setup starts, after SetUp changed the config).
class SetupScreenTest : public ::testing::Test {
 protected:
  explicit SetupScreenTest(const std::string& sampleOptions = "") : bbs(sampleOptions) {}
  void SetUp() override;

  // The setup at its main menu; with `args` (-U ...) only started.
  void StartSetup(const std::vector<std::string>& args = {}, int rows = 25);
  bool WaitForBar(int column, int row) { return tmux::WaitForBar(screen, column, row, bar); }
  // Presses `key` until the bar stands on (column, row).
  void MoveBar(int column, int row, const char* key = "Down");
  // Enter on the entry at (column, row); the screen it opens shows `shows`.
  void Open(int column, int row, const char* shows);
  // Enter, the text, Enter on the field whose bar is at (column, row).
  void Edit(int column, int row, const std::string& text);
  // Esc from the main menu, the save question answered (without `mustAsk`
  // only where it comes), and the program's end with exit code 0.
  void LeaveSetup(bool save, bool mustAsk = true);

  e2e::SampleBbs bbs;
  tmux::Screen screen;
  int bar = 0;
};

}  // namespace setupscreen
