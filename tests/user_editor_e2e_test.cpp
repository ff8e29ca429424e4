// The user edit screen as a sysop uses it: a user opened from the list with
// Enter on a sample BBS, a text, a number, a flag and a check box changed,
// saved or left, a new password given; users.bbs and usersidx.bbs compared
// byte for byte with what they must hold.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/helpers.h"
#include "e2e_support.h"
#include "setup_screen.h"
#include "tmux_screen.h"
#include "user_edit_screen.h"
#include "userbase/user_record.h"

namespace {

using namespace std::chrono_literals;

// The records are taken as raw memory, so a comparison with users.bbs covers the whole record,
// also the fields no test names. This rests on UserRecord having the layout of the file.
std::string AsBytes(const std::vector<UserRecord>& users) {
  return std::string(reinterpret_cast<const char*>(users.data()), users.size() * sizeof(UserRecord));
}

std::vector<UserRecord> UsersOf(const std::string& bytes) {
  std::vector<UserRecord> users(bytes.size() / sizeof(UserRecord));
  std::memcpy(static_cast<void*>(users.data()), bytes.data(), users.size() * sizeof(UserRecord));
  return users;
}

// usersidx.bbs with the entry of record n made for `user`.
std::string IndexWith(std::string index, size_t n, const UserRecord& user) {
  // The name's checksum comes first, then the handle's. A new name therefore has to change the
  // index, a new password does not.
  UserIndexRecord entry{NameCrc32(user.name.view()), NameCrc32(user.handle.view())};
  // Overwrites in place, so the index keeps its length as long as entry n exists; replace throws
  // out_of_range when the position lies beyond the end.
  index.replace(n * sizeof entry, sizeof entry, reinterpret_cast<const char*>(&entry), sizeof entry);
  return index;
}

using editscreen::HelpRow;

class UserEditorScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    E2E_NEED_TOOL(tmux::Screen::Available(), "tmux");
    ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
    // File order, so the list's first row is record 0.
    e2e::ChangeConfig(bbs, [](SetupConfig& c) { c.EditorListLine.text.assign("%P   %N"); });
    usersFile = e2e::ReadFile(UsersPath());
    indexFile = e2e::ReadFile(IndexPath());
    users = UsersOf(usersFile);
    // With a single record nothing could show that a change to record 0 leaves its neighbours
    // alone.
    ASSERT_GE(users.size(), 2u);
  }
  std::string UsersPath() const { return bbs.Path("RA/MSGBASE/users.bbs"); }
  std::string IndexPath() const { return bbs.Path("RA/MSGBASE/usersidx.bbs"); }

  // Straight into the list (-U), Enter on its first row: the edit screen of record 0.
  void OpenFirstUser() {
    ASSERT_TRUE(setupscreen::Start(screen, bbs, {"-U"}));
    ASSERT_TRUE(screen.WaitForText(users[0].name.str())) << "the user list did not come up\n" << screen.Last().Dump();
    screen.Press({"Enter"});
    ASSERT_TRUE(screen.WaitUntil([](const tmux::Grid& g) { return g.Row(3).starts_with("Password : Not visible"); }))
        << "Enter in the user list does not open the edit screen\n" << screen.Last().Dump();
    ASSERT_TRUE(WaitForHelp("User's full name"));
    EXPECT_EQ(screen.Last().Text(11, 0, 35).substr(0, users[0].name.size()), users[0].name.str());
  }
  bool WaitForHelp(const std::string& help) { return editscreen::WaitForHelp(screen, help); }
  bool DownTo(const std::string& help, int presses) { return editscreen::DownTo(screen, help, presses); }
  void EditWith(const std::string& text) { editscreen::EditWith(screen, text); }
  void LeaveList() { editscreen::LeaveList(screen); }
  bool WaitForSaveQuestion() {
    bool ok = screen.WaitUntil([](const tmux::Grid& g) {
      // The title and both buttons must be on the screen, so a half-drawn box does not pass and
      // the next key meets a finished question.
      return g.Row(2).find("Save") != std::string::npos && g.Text(12, 4, 3) == "YES" && g.Text(26, 4, 2) == "NO";
    });
    if (!ok) ADD_FAILURE() << "no save question\n" << screen.Last().Dump();
    return ok;
  }

  e2e::SampleBbs bbs;
  tmux::Screen screen;
  std::string usersFile, indexFile;
  std::vector<UserRecord> users;
};

TEST_F(UserEditorScreen, ChangesAreSavedIntoThatRecordOnly) {
  OpenFirstUser();
  EditWith("Neuer Name");
  // Four Downs lead from the name on row 0 to the level on row 4, three more to the A flags on row
  // 7. The help line confirms the arrival before anything is typed.
  ASSERT_TRUE(DownTo("Security level (0 to lock out)", 4));
  EditWith("222");
  ASSERT_TRUE(DownTo("User's flag settings", 3));  // "A flags :"
  screen.Press({"Enter"});
  screen.WaitForStable(150ms);
  screen.Press({"Space", "Enter"});  // flips flag A1
  // Along row 7: "Birthdate :", then the "Deleted" box.
  screen.Press({"Right", "Right"});
  // The bar's colour is not spelled out: the box on row 7 has to differ in colour from the cell
  // right below it.
  ASSERT_TRUE(screen.WaitUntil([](const tmux::Grid& g) { return g.Attribute(62, 7) != g.Attribute(62, 8); }))
      << screen.Last().Dump();
  screen.Press({"Space"});
  // Space turns the box over, so the expected mark is the opposite of the stored bit: a user with
  // bit 0 set must now show "·", one without it "√".
  ASSERT_TRUE(screen.WaitUntil([&](const tmux::Grid& g) { return g.Text(60, 7, 1) == (users[0].attribute & 1 ? "·" : "√"); }))
      << screen.Last().Dump();
  tmux::Grid g = screen.Capture();
  EXPECT_EQ(g.Text(11, 0, 10), "Neuer Name");
  EXPECT_EQ(g.Text(11, 4, 4), "222 ");
  screen.Press({"Escape"});
  ASSERT_TRUE(WaitForSaveQuestion());
  // The bar starts on YES, so a plain Enter saves.
  EXPECT_EQ(HelpRow(screen.Last()), "Save and exit");
  screen.Press({"Enter"});
  LeaveList();

  std::vector<UserRecord> expected = users;
  UserRecord& u = expected[0];
  u.name.assign("Neuer Name");
  u.security = 222;
  // Exclusive or, since the key flips whatever the sample holds: 0x05 becomes 0x04, 0x04 becomes
  // 0x05.
  u.flags[0] ^= 1;
  u.attribute ^= kUserDeleted;
  // Comparing inside EXPECT_TRUE keeps two whole binary files out of the failure output.
  EXPECT_TRUE(e2e::ReadFile(UsersPath()) == AsBytes(expected)) << "users.bbs differs beyond record 0's changes";
  EXPECT_TRUE(e2e::ReadFile(IndexPath()) == IndexWith(indexFile, 0, u)) << "usersidx.bbs";
}

TEST_F(UserEditorScreen, LeavingWithoutSavingWritesNothing) {
  OpenFirstUser();
  EditWith("Someone Else");
  screen.Press({"Escape"});
  ASSERT_TRUE(WaitForSaveQuestion());
  screen.Press({"Right"});
  ASSERT_TRUE(WaitForHelp("Exit without saving"));
  screen.Press({"Enter"});
  // Back in the list; the same user again, unchanged: no question this time.
  ASSERT_TRUE(screen.WaitForText(users[0].name.str())) << screen.Last().Dump();
  screen.Press({"Enter"});
  ASSERT_TRUE(WaitForHelp("User's full name"));
  // The old name must come back, so the edit may not live on in the program's memory either.
  EXPECT_EQ(screen.Last().Text(11, 0, 35).substr(0, users[0].name.size()), users[0].name.str());
  screen.Press({"Escape"});
  // A save question here would keep the list away, and the wait for it in LeaveList would fail.
  LeaveList();
  EXPECT_TRUE(e2e::ReadFile(UsersPath()) == usersFile);
  EXPECT_TRUE(e2e::ReadFile(IndexPath()) == indexFile);
}

TEST_F(UserEditorScreen, NewPasswordIsStoredAsItsChecksumAndNeverShown) {
  OpenFirstUser();
  ASSERT_TRUE(DownTo("Enter a new password", 3));
  screen.Press({"Enter"});
  // Enter on the password opens a choice first; a second Enter there leads to the box for the new
  // text, told apart by the title on row 2.
  ASSERT_TRUE(screen.WaitUntil([](const tmux::Grid& g) { return g.Row(2).find("Enter") != std::string::npos; }))
      << screen.Last().Dump();
  ASSERT_TRUE(WaitForHelp("Neues Userpaßwort"));
  screen.Press({"Enter"});
  ASSERT_TRUE(screen.WaitUntil([](const tmux::Grid& g) { return g.Row(2).find("New") != std::string::npos; }))
      << screen.Last().Dump();
  screen.Type("Geheim42");
  ASSERT_TRUE(screen.WaitUntil([](const tmux::Grid& g) { return g.Text(11, 4, 8) == "********"; }));
  screen.WaitForStable(150ms);
  EXPECT_FALSE(screen.Capture().Contains("Geheim42")) << screen.Last().Dump();
  screen.Press({"Enter"});
  ASSERT_TRUE(screen.WaitUntil([](const tmux::Grid& g) { return g.Row(3).starts_with("Password : Not visible"); }))
      << screen.Last().Dump();
  screen.Press({"Escape"});
  ASSERT_TRUE(WaitForSaveQuestion());
  screen.Press({"Enter"});
  LeaveList();

  std::vector<UserRecord> expected = users;
  // The checksum is taken from the text exactly as typed; the rest of record 0 must stay as it
  // was.
  expected[0].passwordCrc = NameCrc32("Geheim42");
  EXPECT_TRUE(e2e::ReadFile(UsersPath()) == AsBytes(expected));
  EXPECT_TRUE(e2e::ReadFile(IndexPath()) == indexFile) << "name and handle unchanged";
}

TEST_F(UserEditorScreen, InsMakesANewUserInAllFourFiles) {
  const std::string xiFile = e2e::ReadFile(bbs.Path("RA/MSGBASE/usersxi.bbs"));
  const std::string lastReadFile = e2e::ReadFile(bbs.Path("RA/MSGBASE/lastread.bbs"));
  ASSERT_TRUE(setupscreen::Start(screen, bbs, {"-U"}));
  ASSERT_TRUE(screen.WaitForText(users[0].name.str())) << screen.Last().Dump();
  // IC is tmux's name for the Insert key.
  screen.Press({"IC"});
  ASSERT_TRUE(WaitForHelp("User's full name"));
  EditWith("Neuer Anrufer");
  screen.Press({"Escape"});
  ASSERT_TRUE(WaitForSaveQuestion());
  screen.Press({"Enter"});
  LeaveList();

  const std::string now = e2e::ReadFile(UsersPath());
  ASSERT_EQ(now.size(), usersFile.size() + sizeof(UserRecord));
  EXPECT_TRUE(now.compare(0, usersFile.size(), usersFile) == 0) << "the users before it are untouched";
  UserRecord added;
  std::memcpy(static_cast<void*>(&added), now.data() + usersFile.size(), sizeof added);
  EXPECT_EQ(added.name.str(), "Neuer Anrufer");
  // Records count from 0, so the new one's number is the old record count: behind 10 records it is
  // number 10.
  EXPECT_EQ(added.xiRecord, static_cast<int32_t>(xiFile.size() / kUserXiRecordSize));
  const std::string index = e2e::ReadFile(IndexPath());
  // The index is first lengthened by an entry of zero bytes, which IndexWith then fills as number
  // users.size(), the place of the new user.
  EXPECT_TRUE(index == IndexWith(indexFile + std::string(sizeof(UserIndexRecord), '\0'), users.size(), added));
  const std::string xi = e2e::ReadFile(bbs.Path("RA/MSGBASE/usersxi.bbs"));
  // One record more and the old ones untouched; what the new record holds is not compared, here or
  // for lastread.bbs.
  EXPECT_EQ(xi.size(), xiFile.size() + kUserXiRecordSize);
  EXPECT_TRUE(xi.compare(0, xiFile.size(), xiFile) == 0);
  const std::string lastRead = e2e::ReadFile(bbs.Path("RA/MSGBASE/lastread.bbs"));
  EXPECT_EQ(lastRead.size(), lastReadFile.size() + kLastReadRecordSize);
  EXPECT_TRUE(lastRead.compare(0, lastReadFile.size(), lastReadFile) == 0);
}

}  // namespace
