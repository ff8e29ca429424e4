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
#include "setup_screen.h"
#include "tmux_screen.h"

namespace {

class StatisticsScreensTest : public setupscreen::SetupScreenTest {
 protected:
  void SetUp() override {
    SetupScreenTest::SetUp();
    // A fatal failure or skip in the base returns only from the base's SetUp; without this check
    // the setup would be started anyway.
    if (HasFatalFailure() || IsSkipped()) return;
    // Starting values that differ from what the test enters, so each edit has to show up in the
    // file.
    e2e::ChangeConfig(bbs, [](SetupConfig& c) {
      c.RecentDays = 7;
      c.OptionBits[1] = static_cast<uint8_t>(c.OptionBits[1] & ~0x42);  // Ansi (9) and Versteckte (14) off
      c.SampleUserLevel = 10;
      c.SampleUserFlags[0] = 0x80;
      c.VideoPreparation = 0;
    });
    // Read after the change above and before the program runs, so the comparison at the end sees
    // only what the setup wrote.
    original = e2e::ReadFile(e2e::ConfigPath(bbs));
    StartSetup();
  }

  void Tick(int column, int row, const char* mark) {
    SCOPED_TRACE("mark at " + std::to_string(column) + ", " + std::to_string(row));
    MoveBar(column, row);
    screen.Press({"Space"});
    // Waiting for the mark keeps a later Capture from reading the screen before the key took
    // effect.
    ASSERT_TRUE(screen.WaitUntil([&](const tmux::Grid& g) { return g.Text(column, row, 1) == mark; }))
        << screen.Last().Dump();
  }

  void BackToMainMenu(int column, int row) {
    screen.Press({"Escape"});
    // The title alone is not enough: the next Open moves the bar on from this entry with Down.
    ASSERT_TRUE(screen.WaitUntil([&](const tmux::Grid& g) { return g.Contains("Main Menu") && g.Attribute(column, row) == bar; }))
        << screen.Last().Dump();
  }

  std::string original;
};

TEST_F(StatisticsScreensTest, TypedAndTickedSettingsAreSavedAndNothingElse) {
  screen.Press({"Right"});
  ASSERT_TRUE(WaitForBar(20, 6)) << screen.Last().Dump();
  Open(20, 7, "Beste Anrufer");
  tmux::Grid g = screen.Capture();
  EXPECT_EQ(g.Text(25, 19, 21), "├ der letzten 7  Tage") << g.Dump();
  EXPECT_EQ(g.Text(57, 10, 10), "A --------") << g.Dump();
  Edit(27, 19, "12");
  // The number stands 14 cells into the text checked above, at 25 + 14 = 39.
  EXPECT_EQ(screen.Last().Text(39, 19, 2), "12") << screen.Last().Dump();
  Tick(57, 6, "√");

  // A list's entry opens its layout; left unchanged, the screen comes back as it was.
  MoveBar(4, 4);
  ASSERT_TRUE(screen.WaitUntil([](const tmux::Grid& now) { return now.Row(24).starts_with("Ansi-Maske der Statistiken"); }))
      << screen.Last().Dump();
  screen.Press({"Enter"});
  ASSERT_TRUE(screen.WaitForText("Length :")) << screen.Last().Dump();
  screen.Press({"Escape"});
  // The 12 is not saved yet, so seeing it again shows that the layout screen kept the pending
  // edit.
  ASSERT_TRUE(screen.WaitUntil([](const tmux::Grid& now) { return now.Text(39, 19, 2) == "12"; }))
      << screen.Last().Dump();
  BackToMainMenu(20, 7);

  Open(20, 8, "Meistgesaugte Files");
  Edit(61, 6, "250");
  Edit(61, 8, "x");
  g = screen.Capture();
  EXPECT_EQ(g.Text(68, 6, 5), "250  ") << g.Dump();
  // The flags began as 0x80, the last X; the typed x adds the first one, bit 0, which gives 0x81.
  EXPECT_EQ(g.Text(64, 8, 8), "X------X") << g.Dump();
  BackToMainMenu(20, 8);

  Open(20, 10, "Video preparation:");
  Tick(1, 5, "√");
  Tick(1, 13, "√");
  g = screen.Capture();
  // Rows 11 to 13 are one choice: ticking the third stores 2 and leaves the other two unmarked.
  EXPECT_EQ(g.Text(1, 11, 1) + g.Text(1, 12, 1), "··") << g.Dump();
  BackToMainMenu(20, 10);

  LeaveSetup(true);

  const std::string after = e2e::ReadFile(e2e::ConfigPath(bbs));
  ASSERT_EQ(after.size(), original.size());
  SetupConfig wanted = e2e::ConfigOf(original);
  wanted.RecentDays = 12;
  // 0x42 is bits 1 and 6 of byte 1, options 8 + 1 = 9 and 8 + 6 = 14, ticked on two different
  // screens.
  wanted.OptionBits[1] = static_cast<uint8_t>(wanted.OptionBits[1] | 0x42);
  wanted.SampleUserLevel = 250;
  wanted.SampleUserFlags[0] = 0x81;
  wanted.VideoPreparation = 2;
  const std::string wantedBytes(reinterpret_cast<const char*>(&wanted), sizeof wanted);
  for (size_t i = 0; i < after.size(); ++i) {
    if (after[i] != wantedBytes[i]) {
      // Not fatal, so every wrong byte is listed; the cast prints 0xFA as 250 even where char is
      // signed.
      EXPECT_TRUE(e2e::IsSaveStamp(i)) << "byte " << i << " is " << int(static_cast<uint8_t>(after[i])) << ", expected "
                                  << int(static_cast<uint8_t>(wantedBytes[i]));
    }
  }
}

}  // namespace
