// The user editor on a busy board: the setup runs on a tmux terminal while a
// second real process works on the same user base (a -E that packs it or
// runs the level update, a node's write of a few bytes), and users.bbs is
// compared byte for byte with what both sides must leave in it.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "e2e_support.h"
#include "setup_screen.h"
#include "levels/level_rules.h"
#include "support/message_base_check.h"
#include "tmux_screen.h"
#include "user_edit_screen.h"
#include "userbase/user_record.h"

namespace {

using namespace std::chrono_literals;

constexpr int kListRows = 23;
constexpr int kMarkColumn = 38;  // "%E" in the template below
constexpr uint64_t kRecordLockBase = (uint64_t{1} << 40) + (uint64_t{1} << 32);

std::string AsBytes(const std::vector<UserRecord>& users) {
  return std::string(reinterpret_cast<const char*>(users.data()), users.size() * sizeof(UserRecord));
}

using editscreen::HelpRow;

// The first letters of a name as the terminal shows them.
std::string ShownName(const UserRecord& user) { return cp437::ToUtf8(user.name.str().substr(0, 12)); }

bool SameUser(const UserRecord& a, const UserRecord& b) {
  return a.name.view() == b.name.view() && a.firstDate.view() == b.firstDate.view();
}

int PlaceOf(const std::vector<UserRecord>& base, const UserRecord& user) {
  for (size_t n = 0; n < base.size(); ++n)
    if (SameUser(base[n], user)) return static_cast<int>(n);
  return -1;
}

// A node's write of a few bytes into one record, by a process of its own.
void NodeWrites(const std::string& usersPath, size_t record, size_t offset, const void* bytes, size_t size) {
  std::string file = usersPath + ".node";
  e2e::WriteFile(file, std::string(static_cast<const char*>(bytes), size));
  e2e::RunResult r = e2e::RunCommand(
      "/", "dd if=" + e2e::Quote(file) + " of=" + e2e::Quote(usersPath) + " bs=1 seek=" +
               std::to_string(record * sizeof(UserRecord) + offset) + " conv=notrunc status=none");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::filesystem::remove(file);
}

// Record n's own lock as another writer holds it.
struct HeldRecordLock {
  int fd = -1;
  HeldRecordLock(const std::string& usersPath, size_t n) {
    // Not inherited: a child holding the same open file would hold the lock too.
    fd = open(usersPath.c_str(), O_RDWR | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(kRecordLockBase + n);
    lock.l_len = 1;
    if (fd >= 0 && fcntl(fd, F_OFD_SETLK, &lock) != 0) {
      close(fd);
      fd = -1;
    }
  }
  void Release() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  ~HeldRecordLock() { Release(); }
};

class BusyBoardEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    E2E_NEED_TOOL(tmux::Screen::Available(), "tmux");
    ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
    // File order, so that a row shows its record number; an event that does
    // no more than these tests ask of it.
    e2e::ChangeConfig(bbs, [](SetupConfig& c) {
      c.EditorListLine.text.assign("%P   %N                               %E");
      for (int option : {kOptEventStatistics, kOptEventGraph, kOptBirthdayGreetings, kOptNewUserGreetings,
                         kOptLevelMessage, kOptEventLevelUpdate})
        e2e::SetOption(c, option, false);
      e2e::SetOption(c, kOptEventSort, true);
    });
    users = Users();
    ASSERT_GE(users.size(), 30u);
  }
  std::string UsersPath() const { return bbs.Path("RA/MSGBASE/users.bbs"); }
  std::string IndexPath() const { return bbs.Path("RA/MSGBASE/usersidx.bbs"); }
  std::vector<UserRecord> Users() const { return basecheck::Records<UserRecord>(e2e::ReadFile(UsersPath())); }

  // What a -E does to this user base with nobody else at work: the same run
  // on a copy of the whole board.
  std::vector<UserRecord> EventAlone() {
    e2e::TempDir copy;
    std::filesystem::copy(bbs.root, copy.path,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    e2e::RunResult r = e2e::RunCommand(copy.path + "/TAVIK", e2e::Quote("./tavik!ra") + " -E", {{"TAVIKRA_DRIVE_C", copy.path}});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return basecheck::Records<UserRecord>(e2e::ReadFile(copy.path + "/RA/MSGBASE/users.bbs"));
  }

  void StartList() {
    ASSERT_TRUE(setupscreen::Start(screen, bbs, {"-U"}));
    ASSERT_TRUE(screen.WaitUntil([](const tmux::Grid& g) { return g.Row(2).starts_with("   0 "); }))
        << screen.Last().Dump();
  }
  // The bar on list row `n` (record n in file order).
  void HighlightRecord(int n) {
    for (int i = 0; i < n; ++i) screen.Press({"Down"});
    screen.WaitForStable(200ms);
  }
  void OpenHighlighted(const UserRecord& user) {
    screen.Press({"Enter"});
    ASSERT_TRUE(screen.WaitUntil([](const tmux::Grid& g) { return g.Row(3).starts_with("Password : Not visible"); }))
        << screen.Last().Dump();
    EXPECT_NE(screen.Last().Row(0).find(ShownName(user)), std::string::npos) << screen.Last().Dump();
  }
  bool WaitForHelp(const std::string& help) { return editscreen::WaitForHelp(screen, help); }
  bool DownTo(const std::string& help, int presses) { return editscreen::DownTo(screen, help, presses); }
  void EditWith(const std::string& text) { editscreen::EditWith(screen, text); }
  // Esc on the edit screen, then YES on the save question.
  void Save() {
    screen.Press({"Escape"});
    ASSERT_TRUE(screen.WaitUntil([](const tmux::Grid& g) { return g.Text(12, 4, 3) == "YES"; }))
        << screen.Last().Dump();
    screen.Press({"Enter"});
  }
  bool WaitForConflictBox() {
    bool ok = screen.WaitUntil([](const tmux::Grid& g) {
      return g.Contains("Konflikt") && g.Contains("Level") && g.Contains("Mine") && g.Contains("Theirs");
    });
    if (!ok) ADD_FAILURE() << "no conflict box\n" << screen.Last().Dump();
    return ok;
  }
  bool WaitForList() { return editscreen::WaitForList(screen); }
  void LeaveList() { editscreen::LeaveList(screen); }
  // A listed user (rows 0 to 22) that the event's pack moves to another
  // number, where another user then lies.
  int UserThePackMoves(const std::vector<UserRecord>& packed) {
    for (int k = 0; k < kListRows && k < static_cast<int>(users.size()); ++k) {
      if (IsDeletedUser(users[static_cast<size_t>(k)])) continue;
      int m = PlaceOf(packed, users[static_cast<size_t>(k)]);
      if (m >= 0 && m != k && k < static_cast<int>(packed.size())) return k;
    }
    return -1;
  }

  e2e::SampleBbs bbs{"--users 60"};
  tmux::Screen screen;
  std::vector<UserRecord> users;
};

// Del on a user the list still shows at its old number, after another
// node's -E packed the base: that user is marked, at its new number, and no
// other record changes; the list then shows the base as it is.
TEST_F(BusyBoardEditor, DelAfterAPackMarksTheListedUserAtItsNewPlace) {
  const std::vector<UserRecord> packed = EventAlone();
  const int k = UserThePackMoves(packed);
  ASSERT_GE(k, 0) << "the sample has no user the pack moves";
  const UserRecord listed = users[static_cast<size_t>(k)];
  const int m = PlaceOf(packed, listed);
  StartList();
  HighlightRecord(k);
  ASSERT_TRUE(screen.Last().Row(2 + k).find(ShownName(listed)) != std::string::npos)
      << screen.Last().Dump();
  e2e::RunResult event = bbs.Run("-E");
  ASSERT_EQ(event.exitCode, 0) << event.output;
  ASSERT_TRUE(AsBytes(Users()) == AsBytes(packed));
  const std::string indexAfterPack = e2e::ReadFile(IndexPath());

  screen.Press({"DC"});
  ASSERT_TRUE(screen.WaitUntil([&](const tmux::Grid& g) {
    return g.Row(2 + k).find(ShownName(packed[static_cast<size_t>(k)])) != std::string::npos;
  })) << "the list is not rebuilt after the pack\n" << screen.Last().Dump();
  std::vector<UserRecord> expected = packed;
  expected[static_cast<size_t>(m)].attribute ^= kUserDeleted;
  EXPECT_TRUE(AsBytes(Users()) == AsBytes(expected)) << "only " << listed.name.str() << " at " << m << " changes";
  EXPECT_TRUE(e2e::ReadFile(IndexPath()) == indexAfterPack);
  if (m < kListRows) {
    EXPECT_EQ(screen.Last().Text(kMarkColumn, 2 + m, 1), "■") << screen.Last().Dump();
  }
  LeaveList();
}

// The same for a save: the user opened before the pack is stored at its new
// number with the sysop's change, and nothing else changes.
TEST_F(BusyBoardEditor, SaveAfterAPackStoresTheUserAtItsNewPlace) {
  const std::vector<UserRecord> packed = EventAlone();
  const int k = UserThePackMoves(packed);
  ASSERT_GE(k, 0);
  const UserRecord listed = users[static_cast<size_t>(k)];
  StartList();
  HighlightRecord(k);
  OpenHighlighted(listed);
  ASSERT_EQ(bbs.Run("-E").exitCode, 0);
  ASSERT_TRUE(DownTo("Security level (0 to lock out)", 4));
  EditWith("222");
  Save();
  LeaveList();
  std::vector<UserRecord> expected = packed;
  expected[static_cast<size_t>(PlaceOf(packed, listed))].security = 222;
  EXPECT_TRUE(AsBytes(Users()) == AsBytes(expected));
}

// A node counts a call (a 4-byte write) while the sysop edits the location:
// the record holds both.
TEST_F(BusyBoardEditor, SaveKeepsTheCallANodeCountedMeanwhile) {
  StartList();
  OpenHighlighted(users[0]);
  ASSERT_TRUE(DownTo("User's Location/Group", 2));
  EditWith("Lockstedt");
  const int32_t calls = users[0].noCalls + 1;
  NodeWrites(UsersPath(), 0, offsetof(UserRecord, noCalls), &calls, sizeof calls);
  Save();
  LeaveList();
  std::vector<UserRecord> expected = users;
  expected[0].location.assign("Lockstedt");
  expected[0].noCalls = calls;
  EXPECT_TRUE(AsBytes(Users()) == AsBytes(expected));
}

// The sysop and a node both change the level: the box names it; Esc goes
// back to the edit kept, "Theirs" keeps the node's level (and still writes
// the sysop's other change), "Mine" writes the sysop's.
TEST_F(BusyBoardEditor, ALevelBothSidesChangedIsTheSysopsChoice) {
  const int barColour = e2e::MenuBarColour(bbs);
  StartList();
  OpenHighlighted(users[0]);
  ASSERT_TRUE(DownTo("User's Location/Group", 2));
  EditWith("Lockstedt");
  ASSERT_TRUE(DownTo("Security level (0 to lock out)", 2));
  EditWith("222");
  uint16_t nodeLevel = 5;
  NodeWrites(UsersPath(), 0, offsetof(UserRecord, security), &nodeLevel, sizeof nodeLevel);
  std::vector<UserRecord> expected = users;
  expected[0].security = nodeLevel;
  const std::string nodeOnly = AsBytes(expected);

  Save();
  ASSERT_TRUE(WaitForConflictBox());
  int column = 0, row = 0;
  ASSERT_TRUE(screen.Last().Find("Mine", &column, &row));
  EXPECT_EQ(screen.Last().Attribute(column, row), barColour) << "Mine is the answer at hand\n"
                                                             << screen.Last().AttributeDump(row);
  screen.Press({"Escape"});
  ASSERT_TRUE(screen.WaitUntil([](const tmux::Grid& g) { return !g.Contains("Konflikt"); }));
  ASSERT_TRUE(screen.WaitUntil([](const tmux::Grid& g) { return g.Row(4).starts_with("Level"); }))
      << screen.Last().Dump();
  EXPECT_EQ(screen.Last().Text(11, 4, 3), "222") << "the edit is kept\n" << screen.Last().Dump();
  EXPECT_EQ(screen.Last().Text(11, 2, 9), "Lockstedt");
  EXPECT_TRUE(AsBytes(Users()) == nodeOnly) << "nothing written on Esc";

  Save();
  ASSERT_TRUE(WaitForConflictBox());
  screen.Press({"Right"});
  ASSERT_TRUE(screen.WaitUntil([&](const tmux::Grid& g) {
    int c = 0, r = 0;
    return g.Find("Theirs", &c, &r) && g.Attribute(c, r) == barColour;
  })) << screen.Last().Dump();
  screen.Press({"Enter"});
  ASSERT_TRUE(WaitForList());
  expected[0].location.assign("Lockstedt");
  EXPECT_TRUE(AsBytes(Users()) == AsBytes(expected)) << "Theirs: the node's level, the sysop's location";

  OpenHighlighted(users[0]);
  EXPECT_TRUE(screen.WaitUntil([](const tmux::Grid& g) { return g.Text(11, 4, 3) == "5  "; })) << screen.Last().Dump();
  // The edit screen opens where it was left: on the level.
  ASSERT_TRUE(WaitForHelp("Security level (0 to lock out)"));
  EditWith("333");
  nodeLevel = 6;
  NodeWrites(UsersPath(), 0, offsetof(UserRecord, security), &nodeLevel, sizeof nodeLevel);
  Save();
  ASSERT_TRUE(WaitForConflictBox());
  screen.Press({"Enter"});
  LeaveList();
  expected[0].security = 333;
  EXPECT_TRUE(AsBytes(Users()) == AsBytes(expected)) << "Mine: the sysop's level";
}

// The event's level update has read the user and waits for its record while
// the sysop saves it: the setup shows that it waits, and in the end the
// record holds the sysop's edit and the raise both.
TEST_F(BusyBoardEditor, ALevelUpdateRunningOverTheUserKeepsTheEdit) {
  e2e::ChangeConfig(bbs, [](SetupConfig& c) {
    e2e::SetOption(c, kOptEventSort, false);
    e2e::SetOption(c, kOptEventLevelUpdate, true);
  });
  // One rule: everybody below level 77 with a call gets level 77.
  LevelRule rule{};
  rule.level = 77;
  rule.absCalls = 1;
  e2e::WriteFile(bbs.Path("TAVIK/tavik!ra.lvl"), std::string(reinterpret_cast<const char*>(&rule), sizeof rule));
  auto raised = [](const UserRecord& u) {
    return !IsDeletedUser(u) && u.security != 0 && u.security < 77 && u.noCalls >= 1;
  };
  // A raised user before the one edited tells when the update is under way.
  int first = -1, k = -1;
  for (int n = 0; n < kListRows && k < 0; ++n)
    if (raised(users[static_cast<size_t>(n)])) (first < 0 ? first : k) = n;
  ASSERT_GE(k, 0) << "the sample has no two users the rule raises";
  std::vector<UserRecord> expected = EventAlone();
  ASSERT_EQ(expected[static_cast<size_t>(k)].security, 77);
  expected[static_cast<size_t>(k)].location.assign("Lockstedt");

  StartList();
  HighlightRecord(k);
  OpenHighlighted(users[static_cast<size_t>(k)]);
  ASSERT_TRUE(DownTo("User's Location/Group", 2));
  EditWith("Lockstedt");
  HeldRecordLock held(UsersPath(), static_cast<size_t>(k));
  ASSERT_GE(held.fd, 0);
  auto event = std::async(std::launch::async, [&] { return bbs.Run("-E"); });
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (Users()[static_cast<size_t>(first)].security != 77 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(20ms);
  ASSERT_EQ(Users()[static_cast<size_t>(first)].security, 77) << "the level update did not start";
  EXPECT_NE(Users()[static_cast<size_t>(k)].security, 77) << "the update waits for the record";

  Save();
  ASSERT_TRUE(screen.WaitUntil([](const tmux::Grid& g) { return HelpRow(g).find("warte") != std::string::npos; }))
      << "the setup does not show that it waits\n" << screen.Last().Dump();
  held.Release();
  e2e::RunResult r = event.get();
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_FALSE(e2e::Contains(r.output, "nicht geändert")) << r.output;
  LeaveList();
  EXPECT_TRUE(AsBytes(Users()) == AsBytes(expected)) << "the edit and the raise, nothing else";
}

// A record another writer keeps is given up after a few seconds: a box says
// so, and the sysop is back on the edit screen with the edit.
TEST_F(BusyBoardEditor, ARecordKeptBusyLeavesTheEditOnTheScreen) {
  StartList();
  OpenHighlighted(users[0]);
  ASSERT_TRUE(DownTo("User's Location/Group", 2));
  EditWith("Lockstedt");
  HeldRecordLock held(UsersPath(), 0);
  ASSERT_GE(held.fd, 0);
  const std::string before = e2e::ReadFile(UsersPath());
  Save();
  ASSERT_TRUE(screen.WaitForText("gesperrt", 15s)) << screen.Last().Dump();
  EXPECT_TRUE(e2e::ReadFile(UsersPath()) == before);
  screen.Press({"Enter"});
  ASSERT_TRUE(WaitForHelp("User's Location/Group"));
  EXPECT_EQ(screen.Last().Text(11, 2, 9), "Lockstedt");
  held.Release();
  Save();
  LeaveList();
  std::vector<UserRecord> expected = users;
  expected[0].location.assign("Lockstedt");
  EXPECT_TRUE(AsBytes(Users()) == AsBytes(expected));
}

}  // namespace
