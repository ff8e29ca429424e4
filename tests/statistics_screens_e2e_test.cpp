// The statistics screens of the setup as a sysop uses them: values typed and
// ticked on "User Statistics", "File Statistics" and the statistics "Setup",
// saved with YES and the configuration file compared byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "tmux_screen.h"

namespace {

class StatisticsScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    E2E_NEED_TOOL(tmux::Screen::Available(), "tmux");
    ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
    e2e::ChangeConfig(bbs, [](SetupConfig& c) {
      c.RecentDays = 7;
      c.OptionBits[1] = static_cast<uint8_t>(c.OptionBits[1] & ~0x42);  // Ansi (9) and Versteckte (14) off
      c.SampleUserLevel = 10;
      c.SampleUserFlags[0] = 0x80;
      c.VideoPreparation = 0;
    });
    original = e2e::ReadFile(e2e::ConfigPath(bbs));
    bar = static_cast<uint8_t>(e2e::ConfigOf(original).BarColours[2].chars[0]);
    ASSERT_TRUE(screen.Start({"./tavik!ra"}, {80, 25, bbs.TavikDir(), {{"TAVIKRA_DRIVE_C", bbs.root}}}));
    ASSERT_TRUE(screen.WaitForText("User Editor")) << screen.Last().Dump();
    ASSERT_TRUE(WaitForBar(5, 6)) << screen.Last().Dump();
  }

  bool WaitForBar(int column, int row) { return tmux::WaitForBar(screen, column, row, bar); }

  // Down until the bar stands on (column, row).
  void MoveBarTo(int column, int row) {
    ASSERT_TRUE(tmux::MoveBarTo(screen, column, row, bar, "Down", 40))
        << "no bar at " << column << ", " << row << "\n" << screen.Last().Dump();
  }

  // The screen of the main menu's entry at (column, row), known by a text on it.
  void Open(int column, int row, const char* shows) {
    MoveBarTo(column, row);
    screen.Press({"Enter"});
    ASSERT_TRUE(screen.WaitForText(shows)) << screen.Last().Dump();
  }

  void Edit(int column, int row, const std::string& typed) {
    SCOPED_TRACE("field at " + std::to_string(column) + ", " + std::to_string(row));
    MoveBarTo(column, row);
    tmux::Grid before = screen.Capture();
    screen.Press({"Enter"});
    screen.Type(typed);
    screen.Press({"Enter"});
    ASSERT_TRUE(screen.WaitUntil([&](const tmux::Grid& g) { return !(g == before) && g.Attribute(column, row) == bar; }))
        << screen.Last().Dump();
  }

  void Tick(int column, int row, const char* mark) {
    SCOPED_TRACE("mark at " + std::to_string(column) + ", " + std::to_string(row));
    MoveBarTo(column, row);
    screen.Press({"Space"});
    ASSERT_TRUE(screen.WaitUntil([&](const tmux::Grid& g) { return g.Text(column, row, 1) == mark; }))
        << screen.Last().Dump();
  }

  void BackToMainMenu(int column, int row) {
    screen.Press({"Escape"});
    ASSERT_TRUE(screen.WaitUntil([&](const tmux::Grid& g) { return g.Contains("Main Menu") && g.Attribute(column, row) == bar; }))
        << screen.Last().Dump();
  }

  e2e::SampleBbs bbs;
  tmux::Screen screen;
  std::string original;
  int bar = 0;
};

TEST_F(StatisticsScreensTest, TypedAndTickedSettingsAreSavedAndNothingElse) {
  screen.Press({"Right"});
  ASSERT_TRUE(WaitForBar(20, 6)) << screen.Last().Dump();
  Open(20, 7, "Beste Anrufer");
  tmux::Grid g = screen.Capture();
  EXPECT_EQ(g.Text(25, 19, 21), "├ der letzten 7  Tage") << g.Dump();
  EXPECT_EQ(g.Text(57, 10, 10), "A --------") << g.Dump();
  Edit(27, 19, "12");
  EXPECT_EQ(screen.Last().Text(39, 19, 2), "12") << screen.Last().Dump();
  Tick(57, 6, "√");

  // A list's entry opens its layout; left unchanged, the screen comes back as it was.
  MoveBarTo(4, 4);
  ASSERT_TRUE(screen.WaitUntil([](const tmux::Grid& now) { return now.Row(24).starts_with("Ansi-Maske der Statistiken"); }))
      << screen.Last().Dump();
  screen.Press({"Enter"});
  ASSERT_TRUE(screen.WaitForText("Length :")) << screen.Last().Dump();
  screen.Press({"Escape"});
  ASSERT_TRUE(screen.WaitUntil([](const tmux::Grid& now) { return now.Text(39, 19, 2) == "12"; }))
      << screen.Last().Dump();
  BackToMainMenu(20, 7);

  Open(20, 8, "Meistgesaugte Files");
  Edit(61, 6, "250");
  Edit(61, 8, "x");
  g = screen.Capture();
  EXPECT_EQ(g.Text(68, 6, 5), "250  ") << g.Dump();
  EXPECT_EQ(g.Text(64, 8, 8), "X------X") << g.Dump();
  BackToMainMenu(20, 8);

  Open(20, 10, "Video preparation:");
  Tick(1, 5, "√");
  Tick(1, 13, "√");
  g = screen.Capture();
  EXPECT_EQ(g.Text(1, 11, 1) + g.Text(1, 12, 1), "··") << g.Dump();
  BackToMainMenu(20, 10);

  screen.Press({"Escape"});
  ASSERT_TRUE(screen.WaitForText("Save changes ?")) << screen.Last().Dump();
  ASSERT_TRUE(WaitForBar(22, 8)) << screen.Last().Dump();
  screen.Press({"Enter"});  // YES
  ASSERT_TRUE(screen.WaitForEnd()) << screen.Last().Dump();
  EXPECT_EQ(screen.ExitStatus(), 0);

  const std::string after = e2e::ReadFile(e2e::ConfigPath(bbs));
  ASSERT_EQ(after.size(), original.size());
  SetupConfig wanted = e2e::ConfigOf(original);
  wanted.RecentDays = 12;
  wanted.OptionBits[1] = static_cast<uint8_t>(wanted.OptionBits[1] | 0x42);
  wanted.SampleUserLevel = 250;
  wanted.SampleUserFlags[0] = 0x81;
  wanted.VideoPreparation = 2;
  const std::string wantedBytes(reinterpret_cast<const char*>(&wanted), sizeof wanted);
  for (size_t i = 0; i < after.size(); ++i) {
    if (after[i] != wantedBytes[i]) {
      EXPECT_TRUE(e2e::IsSaveStamp(i)) << "byte " << i << " is " << int(static_cast<uint8_t>(after[i])) << ", expected "
                                  << int(static_cast<uint8_t>(wantedBytes[i]));
    }
  }
}

}  // namespace
