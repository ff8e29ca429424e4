/*
 * Drives the setup program by key presses on a tmux screen, waiting for text or the menu bar
 * before the next keys go out. The free functions report a failed wait by returning false, so a
 * test with several screens can assert on them itself; the fixture's methods use fatal assertions
 * that dump the screen. Both find the highlighted entry by the colour in bar, which has to match
 * the configuration the program was started with. A fatal assertion leaves only the method it
 * stands in, not its caller.
 */
#include "setup_screen.h"

#include <chrono>

namespace setupscreen {

using namespace std::chrono_literals;

bool Start(tmux::Screen& screen, const e2e::SampleBbs& bbs, const std::vector<std::string>& args, int rows,
           int columns) {
  std::vector<std::string> argv{"./tavik!ra"};
  argv.insert(argv.end(), args.begin(), args.end());
  return screen.Start(argv, {columns, rows, bbs.TavikDir(), {{"TAVIKRA_DRIVE_C", bbs.root}}});
}

bool WaitForMainMenu(tmux::Screen& screen, int bar, int rows) {
  // On 50 rows the main menu stands seven rows lower.
  return screen.WaitForText("User Editor") && tmux::WaitForBar(screen, 5, rows >= 50 ? 13 : 6, bar);
}

bool AnswerSaveQuestion(tmux::Screen& screen, int bar, bool yes) {
  // Right counts from where the bar stands, so it must be on YES before a key is sent.
  if (!screen.WaitForText("Save changes ?") || !tmux::WaitForBar(screen, 22, 8, bar)) return false;
  screen.Press(yes ? std::vector<std::string>{"Enter"} : std::vector<std::string>{"Right", "Enter"});
  return true;
}

void SetupScreenTest::SetUp() {
  E2E_NEED_TOOL(tmux::Screen::Available(), "tmux");
  ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
  bar = e2e::MenuBarColour(bbs);
}

void SetupScreenTest::StartSetup(const std::vector<std::string>& args, int rows) {
  bar = e2e::MenuBarColour(bbs);
  ASSERT_TRUE(Start(screen, bbs, args, rows)) << screen.Last().Dump();
  if (args.empty()) ASSERT_TRUE(WaitForMainMenu(screen, bar, rows)) << screen.Last().Dump();
}

void SetupScreenTest::MoveBar(int column, int row, const char* key) {
  ASSERT_TRUE(tmux::MoveBarTo(screen, column, row, bar, key, 40))
      << "no bar at " << column << ", " << row << "\n" << screen.Last().Dump();
}

void SetupScreenTest::Open(int column, int row, const char* shows) {
  MoveBar(column, row);
  screen.Press({"Enter"});
  ASSERT_TRUE(screen.WaitForText(shows)) << screen.Last().Dump();
}

void SetupScreenTest::Edit(int column, int row, const std::string& text) {
  SCOPED_TRACE("field at " + std::to_string(column) + ", " + std::to_string(row));
  MoveBar(column, row);
  ASSERT_TRUE(tmux::EditFieldAt(screen, column, row, bar, text)) << screen.Last().Dump();
}

void SetupScreenTest::LeaveSetup(bool save, bool mustAsk) {
  screen.Press({"Escape"});
  if (mustAsk) {
    ASSERT_TRUE(AnswerSaveQuestion(screen, bar, save)) << screen.Last().Dump();
  } else {
    // The question may not come, so each round waits up to 100 ms for the end and then looks for
    // it. After 100 rounds, about ten seconds, the WaitForEnd below decides.
    for (int i = 0; i < 100; ++i) {
      if (screen.WaitForEnd(100ms)) break;
      if (!screen.Capture().Contains("Save changes ?")) continue;
      ASSERT_TRUE(AnswerSaveQuestion(screen, bar, save)) << screen.Last().Dump();
      break;
    }
  }
  ASSERT_TRUE(screen.WaitForEnd()) << screen.Last().Dump();
  EXPECT_EQ(screen.ExitStatus(), 0);
}

}  // namespace setupscreen
