// "Color & Layout setup" as a sysop uses it: a board whose menus have a style
// of their own, the screen opened from the main menu, "Default", and the
// configuration saved through the exit dialog read back byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "core/cp437.h"
#include "core/setup_config.h"
#include "e2e_support.h"
#include "setup_screen.h"
#include "tmux_screen.h"

namespace {

// Drives the layout setup screen through a terminal and checks that its default entry replaces a
// board's own menu style, on the screen and in the saved configuration. The fixture writes the own
// style into the configuration and keeps the resulting file bytes. The test then compares screen
// cells before and after the reset, leaves setup, and compares the new file with the kept bytes
// after the defaults were applied to them. The two styles differ in frame characters and in
// attributes, so either one shows which style is drawn.
constexpr int kOwnFrame = 0x5B, kOwnBar = 0x2E, kDefaultFrame = 0x1F, kDefaultBar = 0x70;

void UseOwnStyle(SetupConfig& c) {
  const char* rows[] = {"╔════════╗", "║        ║", "║        ║", "║        ║", "║        ║", "╚════════╝"};
  for (int row = 0; row < 6; ++row) {
    c.FrameTemplate[row].text.assign(cp437::FromUtf8(rows[row]));
    // Ten colour bytes, one for each code page 437 character of the row; the UTF-8 literals above
    // are longer in bytes.
    c.FrameTemplate[row].colours.assign(std::string(10, static_cast<char>(kOwnFrame)));
  }
  c.TitleMarkers[0].text.assign("<[");
  c.TitleMarkers[1].text.assign("]>");
  for (TitleMarker& marker : c.TitleMarkers) marker.colours.assign("\x4E\x4E");
  for (String<8>& pattern : c.ColourPatterns) pattern.assign(std::string(8, '\x3F'));
  c.BarColours[2].assign(std::string(1, static_cast<char>(kOwnBar)));
}

// The configuration with the default menu style in place of its own.
std::string WithDefaultStyle(const std::string& bytes) {
  // ScreenLayoutDefaults takes no argument and works on the global Config, so the bytes are
  // swapped in and the previous value is put back afterwards.
  const SetupConfig saved = Config;
  Config = e2e::ConfigOf(bytes);
  ScreenLayoutDefaults();
  std::string out(reinterpret_cast<const char*>(&Config), sizeof Config);
  Config = saved;
  return out;
}

class MenuStyleTest : public setupscreen::SetupScreenTest {
 protected:
  void SetUp() override {
    SetupScreenTest::SetUp();
    // A fatal failure or skip in the base SetUp only returns from that function, so it has to be
    // tested here before bbs is used.
    if (HasFatalFailure() || IsSkipped()) return;
    e2e::ChangeConfig(bbs, UseOwnStyle);
    before = e2e::ReadFile(e2e::ConfigPath(bbs));
  }

  std::string before;
};

TEST_F(MenuStyleTest, DefaultRedrawsThisBoxInTheDefaultStyleAndIsSaved) {
  StartSetup();
  // The main menu in the board's own style.
  ASSERT_EQ(bar, kOwnBar);
  tmux::Grid main = screen.Last();
  EXPECT_EQ(main.Text(2, 2, 1), "╔") << main.Dump();
  EXPECT_EQ(main.Attribute(2, 2), kOwnFrame);
  EXPECT_TRUE(main.Contains("<[")) << main.Dump();

  MoveBar(61, 10);
  screen.Press({"Enter"});
  ASSERT_TRUE(screen.WaitUntil([](const tmux::Grid& g) { return g.Row(1).find("Layout") != std::string::npos; }))
      << screen.Last().Dump();
  tmux::Grid style = screen.Capture();
  EXPECT_EQ(style.Text(8, 1, 1), "╔") << style.Dump();
  EXPECT_EQ(style.Attribute(8, 1), kOwnFrame);
  EXPECT_EQ(style.Text(58, 19, 1), "╝") << style.Dump();
  EXPECT_EQ(style.Text(11, 5, 10), "╔════════╗") << "the sample window: " << style.Dump();
  EXPECT_EQ(style.Text(40, 3, 2), "<[");
  EXPECT_EQ(style.Text(40, 4, 2), "]>");
  EXPECT_EQ(style.Text(33, 8, 8), "■■■■■■■■");
  EXPECT_EQ(style.Attribute(33, 8), 0x3F);

  MoveBar(25, 15);
  screen.Press({"Enter"});
  // Waits for the new corner and the new bar together, so the checks below do not read a
  // half-drawn box.
  ASSERT_TRUE(screen.WaitUntil([](const tmux::Grid& g) {
    return g.Text(8, 1, 1) == "┌" && g.Attribute(25, 15) == kDefaultBar;
  })) << screen.Last().Dump();
  tmux::Grid reset = screen.Last();
  EXPECT_EQ(reset.Attribute(8, 1), kDefaultFrame) << reset.Dump();
  EXPECT_EQ(reset.Text(58, 19, 1), "┘");
  EXPECT_EQ(reset.Text(8, 10, 1), "│");
  EXPECT_EQ(reset.Attribute(8, 10), kDefaultFrame);
  // Columns 8 to 58 are the top edge of the box, where the old title marker would show.
  EXPECT_EQ(reset.Text(8, 1, 51).find("<["), std::string::npos) << reset.Dump();
  EXPECT_EQ(reset.Text(11, 5, 10), "┌────────┐");
  EXPECT_TRUE(reset.Contains("Install default color settings")) << reset.Dump();

  // Back in the main menu, which is now drawn in the default style too.
  screen.Press({"Escape"});
  ASSERT_TRUE(screen.WaitUntil([](const tmux::Grid& g) { return g.Row(1).find("Layout") == std::string::npos; }))
      << screen.Last().Dump();
  EXPECT_EQ(screen.Last().Text(2, 2, 1), "┌") << screen.Last().Dump();
  EXPECT_EQ(screen.Last().Attribute(2, 2), kDefaultFrame);
  // The style change also changed the bar's colour, so the expected one is updated before the
  // fixture goes on.
  bar = kDefaultBar;
  LeaveSetup(true);

  const std::string after = e2e::ReadFile(e2e::ConfigPath(bbs));
  const std::string wanted = WithDefaultStyle(before);
  ASSERT_EQ(after.size(), wanted.size());
  // Were the own style equal to the default, the comparison below would pass without a reset.
  ASSERT_NE(wanted, before);
  for (size_t i = 0; i < after.size(); ++i) {
    if (after[i] != wanted[i]) {
      EXPECT_TRUE(e2e::IsSaveStamp(i)) << "byte " << i << " is " << int(static_cast<uint8_t>(after[i])) << ", expected "
                                  << int(static_cast<uint8_t>(wanted[i]));
    }
  }
}

}  // namespace
