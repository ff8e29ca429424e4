// The user base's ceiling of 65,536 records and the notice box as a sysop
// meets them on a tmux terminal: Ins refused in a full base, -U and the main
// menu's user editor on a larger one, and Alt+X in the user list.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "setup_screen.h"
#include "tmux_screen.h"
#include "userbase/user_record.h"

namespace {

using namespace std::chrono_literals;

constexpr int kBoxTextColour = 0x1E;  // the "Text" colours, one for every letter

class CeilingScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    E2E_NEED_TOOL(tmux::Screen::Available(), "tmux");
    bbs = std::make_unique<e2e::SampleBbs>("--users 5");
    ASSERT_TRUE(bbs->generated) << bbs->generatorOutput;
    e2e::ChangeConfig(*bbs, [](SetupConfig& c) {
      c.ColourPatterns[2].assign(std::string(1, static_cast<char>(kBoxTextColour)));
      c.EditorTitleLine1.text.assign("  Nr Name of the user");
      c.EditorListLine.text.assign("%P   %N");
    });
  }
  std::string UsersPath() const { return bbs->Path("RA/MSGBASE/users.bbs"); }
  // users.bbs of `count` records: the sample's users again and again.
  void FillUserBase(uint32_t count) {
    std::string one = e2e::ReadFile(UsersPath());
    ASSERT_FALSE(one.empty());
    std::string all;
    all.reserve(static_cast<size_t>(count) * sizeof(UserRecord));
    while (all.size() < static_cast<size_t>(count) * sizeof(UserRecord)) all += one;
    all.resize(static_cast<size_t>(count) * sizeof(UserRecord));
    e2e::WriteFile(UsersPath(), all);
  }
  void Start(const std::vector<std::string>& args) {
    ASSERT_TRUE(setupscreen::Start(screen, *bbs, args));
  }
  void WaitForList() {
    ASSERT_TRUE(screen.WaitForText("Name of the user")) << screen.Last().Dump();
    screen.WaitForStable(250ms);
  }
  // The notice box: its title on the frame, the text in the box's text
  // colours two rows below, the frame three columns left of the text.
  void ExpectBox(const tmux::Grid& g, std::string_view text) {
    int column = 0, row = 0, titleRow = 0;
    ASSERT_TRUE(g.Find(text, &column, &row)) << g.Dump();
    ASSERT_TRUE(g.Find("Hinweis", nullptr, &titleRow)) << g.Dump();
    EXPECT_EQ(row, titleRow + 2) << g.Dump();
    EXPECT_EQ(g.Attribute(column, row), kBoxTextColour) << g.AttributeDump(row);
    EXPECT_EQ(g.Attribute(column + 1, row), kBoxTextColour) << g.AttributeDump(row);
    EXPECT_NE(g.At(column - 3, row).text, " ") << "the frame\n" << g.Dump();
    EXPECT_EQ(g.At(column - 2, row).text, " ") << g.Dump();
  }
  void ExpectEnd(int code) {
    ASSERT_TRUE(screen.WaitForEnd()) << screen.Last().Dump();
    EXPECT_EQ(screen.ExitStatus(), code) << screen.Last().Dump();
  }

  std::unique_ptr<e2e::SampleBbs> bbs;
  tmux::Screen screen;
};

TEST_F(CeilingScreen, InsInAFullBaseIsABoxAndTheListComesBack) {
  FillUserBase(kMaxSortableUsers);
  const std::string before = e2e::ReadFile(UsersPath());
  const std::string xi = e2e::ReadFile(bbs->Path("RA/MSGBASE/usersxi.bbs"));
  Start({"-U"});
  WaitForList();
  tmux::Grid list = screen.Capture();
  ASSERT_FALSE(list.Contains("Hinweis"));
  screen.Press({"IC"});
  ASSERT_TRUE(screen.WaitForText("Hinweis")) << screen.Last().Dump();
  screen.WaitForStable(250ms);
  ExpectBox(screen.Capture(), "Die Userbase hat 65536 User, mehr nimmt sie nicht auf: kein");
  // It waits for its key; the key closes it and the list is as it was.
  screen.WaitForStable(500ms);
  EXPECT_TRUE(screen.Capture().Contains("Hinweis"));
  screen.Press({"Space"});
  ASSERT_TRUE(screen.WaitUntil([&](const tmux::Grid& g) { return g == list; })) << screen.Last().Dump();
  screen.Press({"Escape"});
  ExpectEnd(0);
  EXPECT_TRUE(e2e::ReadFile(UsersPath()) == before) << "no user made";
  EXPECT_TRUE(e2e::ReadFile(bbs->Path("RA/MSGBASE/usersxi.bbs")) == xi);
}

TEST_F(CeilingScreen, DashUOnALargerBaseSaysWhyAndEndsWithItsOwnCode) {
  FillUserBase(kMaxSortableUsers + 1);
  const std::string before = e2e::ReadFile(UsersPath());
  Start({"-U"});
  ASSERT_TRUE(screen.WaitForText("Mehr als 65536 User")) << screen.Last().Dump();
  screen.WaitForStable(250ms);
  ExpectBox(screen.Capture(), "Mehr als 65536 User: diese Userbase kann der User Editor");
  screen.WaitForStable(500ms);
  ASSERT_FALSE(screen.State().dead) << "the box waits for a key";
  screen.Press({"Enter"});
  ExpectEnd(50);
  EXPECT_TRUE(screen.End().screen.Contains("Errorlevel 50")) << screen.End().screen.Dump();
  EXPECT_TRUE(e2e::ReadFile(UsersPath()) == before);
}

TEST_F(CeilingScreen, TheMainMenusUserEditorOnALargerBaseSaysWhyAndGoesBack) {
  FillUserBase(kMaxSortableUsers + 3);
  Start({});
  ASSERT_TRUE(screen.WaitForText("User Editor")) << screen.Last().Dump();
  screen.WaitForStable(250ms);
  tmux::Grid menu = screen.Capture();
  screen.Press({"Enter"});
  ASSERT_TRUE(screen.WaitForText("Hinweis")) << screen.Last().Dump();
  screen.WaitForStable(250ms);
  ExpectBox(screen.Capture(), "Mehr als 65536 User");
  screen.Press({"Escape"});
  ASSERT_TRUE(screen.WaitUntil([](const tmux::Grid& g) { return !g.Contains("Hinweis") && g.Contains("Main Menu"); }))
      << screen.Last().Dump();
  screen.WaitForStable(250ms);
  EXPECT_FALSE(screen.Capture().Contains("Name of the user")) << "no list";
  screen.Press({"M-x"});
  ExpectEnd(0);
}

TEST_F(CeilingScreen, AltXInTheListOpensTheExitDialog) {
  Start({});
  ASSERT_TRUE(screen.WaitForText("User Editor")) << screen.Last().Dump();
  screen.WaitForStable(250ms);
  screen.Press({"Enter"});
  WaitForList();
  // Nothing changed: the exit dialog ends the program at once.
  screen.Press({"M-x"});
  ExpectEnd(0);
  EXPECT_TRUE(screen.End().screen.Contains("TAVIK!RA beendet")) << screen.End().screen.Dump();
}

TEST_F(CeilingScreen, AltXOnAChangedUserAsksForItFirst) {
  const std::string before = e2e::ReadFile(UsersPath());
  Start({"-U"});
  WaitForList();
  screen.Press({"Enter"});  // the first user's edit screen, on its name
  ASSERT_TRUE(screen.WaitForText("Name")) << screen.Last().Dump();
  screen.WaitForStable(250ms);
  screen.Press({"Enter"});
  screen.Type("Neu Name");
  screen.Press({"Enter"});
  screen.WaitForStable(250ms);
  screen.Press({"M-x"});
  ASSERT_TRUE(screen.WaitForText("Save changes")) << screen.Last().Dump();
  screen.WaitForStable(250ms);
  ASSERT_TRUE(screen.State().valid && !screen.State().dead);
  screen.Press({"Enter"});  // YES: stored, then the exit dialog, which ends
  ExpectEnd(0);
  std::string after = e2e::ReadFile(UsersPath());
  ASSERT_EQ(after.size(), before.size());
  UserRecord first;
  std::memcpy(static_cast<void*>(&first), after.data(), sizeof first);
  EXPECT_EQ(first.name.str(), "Neu Name");
  EXPECT_TRUE(after.substr(sizeof(UserRecord)) == before.substr(sizeof(UserRecord))) << "no other user changed";
}

}  // namespace
