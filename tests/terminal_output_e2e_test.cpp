// What the setup sends its terminal, read from tmux's pipe of the pane: a key
// gets one screen update, of the cells it changed, once the program waits for
// the next key; a key that changes nothing gets none. Over a slow line that is
// the difference between a menu that answers and one that flickers.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "e2e_support.h"
#include "tmux_screen.h"

namespace {

using namespace std::chrono_literals;

// Every screen update starts by hiding the cursor and turning wrap off.
constexpr std::string_view kUpdateStart = "\x1b[?25l\x1b[?7l";

int Updates(const std::string& bytes) {
  int n = 0;
  for (size_t at = bytes.find(kUpdateStart); at != std::string::npos; at = bytes.find(kUpdateStart, at + 1)) ++n;
  return n;
}

struct Recorded {
  std::string bytes;
  tmux::Grid screen;
};

// Presses the keys and waits until the screen and what reached the terminal
// are still; returns what the keys sent.
Recorded PressAndRecord(tmux::Screen& screen, const std::string& path, const std::vector<std::string>& keys) {
  const size_t before = e2e::ReadFile(path).size();
  screen.Press(keys);
  std::string bytes;
  for (int i = 0; i < 40; ++i) {
    screen.WaitForStable(250ms);
    std::string now = e2e::ReadFile(path);
    if (now.size() == before + bytes.size() && i > 0) break;
    bytes = now.substr(before);
  }
  return Recorded{bytes, screen.Last()};
}

TEST(SetupOutput, AKeyGetsOneUpdateOfTheCellsItChangedAndAnUnchangedScreenNone) {
  E2E_NEED_TOOL(tmux::Screen::Available(), "tmux");
  e2e::SampleBbs bbs;
  ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
  e2e::TempDir dir;
  const std::string path = dir.path + "/output";
  tmux::Screen screen;
  ASSERT_TRUE(screen.Start({"./tavik!ra"}, {80, 25, bbs.TavikDir(), {{"TAVIKRA_DRIVE_C", bbs.root}}}));
  ASSERT_TRUE(screen.WaitForText("User Editor")) << screen.Last().Dump();
  ASSERT_TRUE(screen.WaitForStable());
  const tmux::Grid mainMenu = screen.Last();
  ASSERT_TRUE(screen.RecordOutput(path));

  // A typed letter does nothing in a menu: the screen is drawn again into the
  // cell buffer, and nothing reaches the terminal.
  Recorded nothing = PressAndRecord(screen, path, {"x"});
  EXPECT_EQ(nothing.bytes.size(), 0u) << nothing.bytes.size() << " bytes for no change";
  EXPECT_EQ(nothing.screen, mainMenu);

  // The bar to the next entries: one update a key, of the bars and the help row.
  Recorded right = PressAndRecord(screen, path, {"Right"});
  EXPECT_EQ(Updates(right.bytes), 1) << right.bytes.size() << " bytes";
  EXPECT_NE(right.screen, mainMenu);
  EXPECT_LT(right.bytes.size(), 1500u);
  Recorded toEvent = PressAndRecord(screen, path, {"Right", "Down", "Down"});
  EXPECT_EQ(Updates(toEvent.bytes), 3) << toEvent.bytes.size() << " bytes";
  ASSERT_TRUE(screen.WaitForStable());
  const tmux::Grid onEvent = screen.Last();

  // The Event box, then Esc, which paints the screens below it again: one
  // update each, and the main menu as it was before the box.
  Recorded box = PressAndRecord(screen, path, {"Enter"});
  EXPECT_EQ(Updates(box.bytes), 1) << box.bytes.size() << " bytes";
  EXPECT_TRUE(box.screen.Contains("Event [Parameter: -E]")) << box.screen.Dump();
  Recorded back = PressAndRecord(screen, path, {"Escape"});
  EXPECT_EQ(Updates(back.bytes), 1) << back.bytes.size() << " bytes";
  EXPECT_EQ(back.screen, onEvent) << back.screen.Dump() << onEvent.Dump();
  screen.StopRecording();
}

}  // namespace
