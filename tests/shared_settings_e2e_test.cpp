// Two setup programs, or a setup and the daily event, on the same board at
// once: each saves what it changed and keeps what the other one saved.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/helpers.h"
#include "core/state.h"
#include "e2e_support.h"
#include "setup_screen.h"
#include "levels/level_rules.h"
#include "support/message_base_check.h"
#include "tmux_screen.h"

namespace {

using namespace std::chrono_literals;

constexpr int kStatistics = 20, kGraph = 21;  // the Event box's first two checks
constexpr int kEventColumn = 12, kEventRow[] = {5, 6};

bool Option(const SetupConfig& c, int bit) { return (c.OptionBits[bit / 8] >> (bit % 8)) & 1; }

class SharedSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    E2E_NEED_TOOL(tmux::Screen::Available(), "tmux");
    ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
    bar = e2e::MenuBarColour(bbs);
    original = Stored();
  }

  SetupConfig Stored() { return e2e::ConfigOf(e2e::ReadFile(e2e::ConfigPath(bbs))); }

  void Open(tmux::Screen& screen, const std::vector<std::string>& args = {}) {
    ASSERT_TRUE(setupscreen::Start(screen, bbs, args));
  }
  void OpenSetup(tmux::Screen& screen) {
    Open(screen);
    ASSERT_TRUE(setupscreen::WaitForMainMenu(screen, bar)) << screen.Last().Dump();
  }

  // Space on check `index` of the Event box, then back to the main menu.
  void FlipEventCheck(tmux::Screen& screen, int index) {
    screen.Press({"Right", "Right", "Down", "Down", "Enter"});
    ASSERT_TRUE(tmux::WaitForBar(screen, kEventColumn, kEventRow[0], bar)) << screen.Last().Dump();
    if (index > 0) ASSERT_TRUE(tmux::MoveBarTo(screen, kEventColumn, kEventRow[index], bar)) << screen.Last().Dump();
    tmux::Grid before = screen.Capture();
    screen.Press({"Space"});
    ASSERT_TRUE(screen.WaitForChange(before)) << screen.Last().Dump();
    screen.Press({"Escape"});
    ASSERT_TRUE(screen.WaitUntil([](const tmux::Grid& g) { return !g.Contains("Statistiken"); }))
        << screen.Last().Dump();
  }

  // Esc out of the main menu and YES on the save question.
  void AnswerYes(tmux::Screen& screen) {
    screen.Press({"Escape"});
    ASSERT_TRUE(setupscreen::AnswerSaveQuestion(screen, bar, true)) << screen.Last().Dump();
  }
  // ... and the conflict box is there.
  void SaveAndAsk(tmux::Screen& screen) {
    AnswerYes(screen);
    ASSERT_TRUE(screen.WaitForText("Konflikt")) << screen.Last().Dump();
  }
  // ... and the program ends.
  void SaveAndEnd(tmux::Screen& screen) {
    AnswerYes(screen);
    ASSERT_TRUE(screen.WaitForEnd()) << screen.Last().Dump();
    EXPECT_EQ(screen.ExitStatus(), 0) << screen.End().screen.Dump();
  }

  e2e::SampleBbs bbs;
  int bar = 0;
  SetupConfig original{};
};

TEST_F(SharedSettingsTest, TwoSetupsSavingDifferentSettingsKeepBoth) {
  tmux::Screen first, second;
  OpenSetup(first);
  OpenSetup(second);
  FlipEventCheck(first, 0);
  FlipEventCheck(second, 1);
  SaveAndEnd(first);
  ASSERT_EQ(Option(Stored(), kStatistics), !Option(original, kStatistics));
  SaveAndEnd(second);
  SetupConfig stored = Stored();
  EXPECT_EQ(Option(stored, kStatistics), !Option(original, kStatistics)) << "the first setup's change stays";
  EXPECT_EQ(Option(stored, kGraph), !Option(original, kGraph));
  EXPECT_EQ(std::memcmp(stored.SystemPaths, original.SystemPaths, sizeof stored.SystemPaths), 0);
}

// The text for local calls changed here and, meanwhile, by another setup
// (which also changed a level): the box names the field; Esc goes back to
// the menu with the change kept, "Mine" and "Theirs" decide; the other
// setup's level stays either way.
TEST_F(SharedSettingsTest, TheSameSettingChangedApartAsksMineOrTheirs) {
  const std::string file = e2e::ReadFile(e2e::ConfigPath(bbs));
  struct Case {
    const char* answer;
    std::vector<std::string> keys;
    const char* stored;
  } cases[] = {{"Mine", {"Enter"}, "Meins"}, {"Theirs", {"Right", "Enter"}, "Fremd"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    e2e::WriteFile(e2e::ConfigPath(bbs), file);
    tmux::Screen screen;
    OpenSetup(screen);
    e2e::ChangeConfig(bbs, [](SetupConfig& other) {
      other.LocalConnectText.assign("Fremd");
      other.GroupLevels[0] = 33;
    });
    screen.Press({"Right", "Enter"});
    ASSERT_TRUE(screen.WaitUntil([](const tmux::Grid& g) { return g.Row(3).find("Lastcallers") != std::string::npos; }))
        << screen.Last().Dump();
    ASSERT_TRUE(tmux::EditFieldAt(screen, 8, 15, bar, "Meins")) << screen.Last().Dump();
    screen.Press({"Escape"});
    ASSERT_TRUE(screen.WaitForStable()) << screen.Last().Dump();
    for (const char* step : {"Escape", "answer"}) {
      SaveAndAsk(screen);
      tmux::Grid g = screen.Last();
      EXPECT_TRUE(g.Contains("Ein anderes Setup hat die Einstellungen gespeichert")) << g.Dump();
      EXPECT_TRUE(g.Contains("Auf beiden Seiten geändert: Text für lokale Anrufe")) << g.Dump();
      EXPECT_FALSE(g.Contains("Level der Gruppe")) << "changed on one side only";
      EXPECT_TRUE(g.Contains(" Mine ") && g.Contains(" Theirs ")) << g.Dump();
      if (std::string_view(step) == "answer") break;
      screen.Press({"Escape"});
      // Back in the main menu, the change still to be saved.
      ASSERT_TRUE(screen.WaitUntil([](const tmux::Grid& now) {
        return !now.Contains("Konflikt") && now.Contains("Main Menu") && !now.Contains("Save changes");
      })) << screen.Last().Dump();
      EXPECT_EQ(e2e::ConfigOf(e2e::ReadFile(e2e::ConfigPath(bbs))).LocalConnectText.view(), "Fremd");
    }
    screen.Press(c.keys);
    ASSERT_TRUE(screen.WaitForEnd()) << screen.Last().Dump();
    SetupConfig stored = Stored();
    EXPECT_EQ(stored.LocalConnectText.view(), c.stored);
    EXPECT_EQ(stored.GroupLevels[0], 33);
  }
}

// Holds the daily event's lock (a byte of users.bbs beyond 1 TiB plus one) as
// another node's event would, so that an -E started now waits with the
// record it loaded. Not inherited: the tmux server must not keep it.
class EventLockHolder {
 public:
  explicit EventLockHolder(const std::string& users) : fd_(open(users.c_str(), O_RDWR | O_CLOEXEC)) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>((uint64_t{1} << 40) + 1);
    lock.l_len = 1;
    held_ = fd_ >= 0 && fcntl(fd_, F_OFD_SETLK, &lock) == 0;
  }
  ~EventLockHolder() { Release(); }
  bool held() const { return held_; }
  void Release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  bool held_ = false;
};

TEST_F(SharedSettingsTest, ASetupSavedDuringTheEventKeepsItsSettings) {
  EventLockHolder lock(bbs.Path("RA/MSGBASE/users.bbs"));
  ASSERT_TRUE(lock.held());
  tmux::Screen event, setup;
  Open(event, {"-E"});
  ASSERT_TRUE(event.WaitForText("warte", 10s)) << event.Last().Dump();
  OpenSetup(setup);
  FlipEventCheck(setup, 1);
  SaveAndEnd(setup);
  ASSERT_EQ(Option(Stored(), kGraph), !Option(original, kGraph));

  lock.Release();
  ASSERT_TRUE(event.WaitForEnd(120s)) << event.Last().Dump();
  EXPECT_EQ(event.ExitStatus(), 0) << event.End().screen.Dump();
  SetupConfig stored = Stored();
  EXPECT_EQ(Option(stored, kGraph), !Option(original, kGraph)) << "the event's closing save kept the setup's change";
  // The event's own fields are its: the sort's day booked in the 30-day file.
  EXPECT_TRUE(stored.DayFlags & kDayActivity);
  Config = stored;
  CheckSetupConfig(sizeof Config);
  EXPECT_TRUE(ConfigValid);
}

bool ShowsRuleList(const tmux::Grid& g) {
  return g.Row(2).find("Level Manager") != std::string::npos &&
         g.Row(4).find("Level Verwaltung") == std::string::npos;
}

TEST_F(SharedSettingsTest, TwoSetupsChangingDifferentLevelRulesKeepBoth) {
  const std::string rules = bbs.Path("TAVIK/tavik!ra.lvl");
  tmux::Screen first, second;
  for (tmux::Screen* s : {&first, &second}) {
    OpenSetup(*s);
    ASSERT_TRUE(tmux::MoveBarTo(*s, 41, 6, bar, "Right")) << s->Last().Dump();
    s->Press({"Enter"});
    ASSERT_TRUE(s->WaitUntil(ShowsRuleList)) << s->Last().Dump();
  }
  // The first: the lowest rule (row 13) deletes after 200 days; the second:
  // the highest (row 10) after 77.
  struct Edit {
    tmux::Screen* screen;
    int row;
    const char* days;
  } edits[] = {{&first, 13, "200"}, {&second, 10, "77"}};
  for (const Edit& e : edits) {
    ASSERT_TRUE(tmux::MoveBarTo(*e.screen, 40, e.row, bar)) << e.screen->Last().Dump();
    e.screen->Press({"Enter"});
    ASSERT_TRUE(e.screen->WaitUntil([](const tmux::Grid& g) { return g.Row(4).find("Level Verwaltung") != std::string::npos; }))
        << e.screen->Last().Dump();
    ASSERT_TRUE(tmux::EditFieldAt(*e.screen, 63, 12, bar, e.days)) << e.screen->Last().Dump();
    e.screen->Press({"Escape"});
    ASSERT_TRUE(e.screen->WaitUntil(ShowsRuleList)) << e.screen->Last().Dump();
    // Leaving the list writes the rules.
    e.screen->Press({"Escape"});
    ASSERT_TRUE(e.screen->WaitUntil([](const tmux::Grid& g) { return !ShowsRuleList(g); })) << e.screen->Last().Dump();
  }
  std::vector<LevelRule> saved = basecheck::Records<LevelRule>(e2e::ReadFile(rules));
  ASSERT_EQ(saved.size(), 4u);
  EXPECT_EQ(saved.front().level, 50);
  EXPECT_EQ(saved.front().deleteDays, 77) << "the second setup's change";
  EXPECT_EQ(saved.back().level, 10);
  EXPECT_EQ(saved.back().deleteDays, 200) << "the first setup's change stays";
  for (tmux::Screen* s : {&first, &second}) {
    s->Press({"Escape"});
    if (s->WaitUntil([](const tmux::Grid& g) { return g.Contains("Save changes ?"); }, 3s))
      s->Press({"Right", "Enter"});  // NO
    ASSERT_TRUE(s->WaitForEnd()) << s->Last().Dump();
  }
}

}  // namespace
