/*
 * Runs the global change over a users.bbs written record by record through the fake system, then
 * compares the file's bytes before and after. The settings come from the global Config, which a
 * test fills before the run. A logging system layer notes position and length of the writes to the
 * user file, so a test can tell an untouched record from one rewritten with the same bytes. The
 * last test reaches the same pass through the menus, with key presses, and reads the result from
 * the screen and the file.
 */
#include "setup/global_change.h"
#include "setup/engine_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "setup/menu_engine.h"
#include "support/fake_os.h"
#include "support/screen_cells.h"
#include "ui/screen.h"
#include "userbase/test_base.h"
#include "userbase/userbase_lock.h"

namespace {

using namespace screentest;

using testbase::User;

// Notes where every write to users.bbs lands.
class WriteLogOs : public FakeOs {
 public:
  // `position` is the offset in the file before the write, so record n shows up as n times the
  // record size.
  struct Write {
    uint64_t position;
    size_t length;
  };
  // Grows over the whole test, since SetUp does not empty it. A test that runs the change more
  // than once clears it between the runs.
  std::vector<Write> userWrites;

  // The file is recognised by the end of its path in capitals, because DOS names ignore case. The
  // handle is only noted after a successful open; otherwise it has no meaning.
  int Open(std::string_view dosPath, uint8_t openMode, bool create, int* handle) override {
    int code = FakeOs::Open(dosPath, openMode, create, handle);
    std::string upper(dosPath);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (code == 0 && upper.ends_with("USERS.BBS")) usersHandles_.push_back(*handle);
    return code;
  }
  // The handle is forgotten here, so that another file later opened under the same number is not
  // logged as the user file.
  int Close(int handle) override {
    std::erase(usersHandles_, handle);
    return FakeOs::Close(handle);
  }
  // The position has to be asked before the write is passed on, because writing moves it. The
  // entry is made whatever the write then returns.
  int Write(int handle, const void* buffer, size_t length) override {
    if (std::find(usersHandles_.begin(), usersHandles_.end(), handle) != usersHandles_.end()) {
      uint64_t at = 0;
      Tell(handle, &at);
      userWrites.push_back({at, length});
    }
    return FakeOs::Write(handle, buffer, length);
  }

 private:
  // A list and not a single handle, so that users.bbs may be open more than once at the same time.
  std::vector<int> usersHandles_;
};

// `fake` takes the place of the system that `scoped` holds. It is declared later and so destroyed
// first, which is why TearDown hands the seam back to `scoped` before either of them goes.
struct GlobalChangeTest : ::testing::Test {
  ScopedFakeOs scoped;
  WriteLogOs fake;
  void SetUp() override {
    os::Install(fake.AsSeam());
    ResetProcessState();
    ResetScreenState();
    testbase::UseMessageBase(fake);
    ScreenLayoutDefaults();
    ProgramBasePath = "C:\\TAVIK\\TAVIK!RA.";
    // The widest range a 16-bit level allows, both ends included, so a test that sets no range of
    // its own selects users of any level.
    Config.GlobalMinLevel = 0;
    Config.GlobalMaxLevel = 65535;
  }
  void TearDown() override { os::Install(scoped.fake.AsSeam()); }

  // `tail` goes behind the last whole record and stands for a record that was cut short.
  void WriteUsers(const std::vector<UserRecord>& users, const std::string& tail = "") {
    std::string bytes(reinterpret_cast<const char*>(users.data()), users.size() * sizeof(UserRecord));
    WriteHostBytes(testbase::BasePath(fake, "users.bbs"), bytes + tail);
  }
  std::string Bytes() { return ReadHostBytes(testbase::BasePath(fake, "users.bbs")); }
  // n counts from 0, and the record must lie wholly inside `bytes`. It is copied out because the
  // string's buffer need not be aligned for a record.
  UserRecord RecordAt(const std::string& bytes, size_t n) {
    UserRecord user;
    std::memcpy(&user, bytes.data() + n * sizeof user, sizeof user);
    return user;
  }
  // The numbers must be given in file order, the order in which the pass writes. The count is
  // checked first so that the loop stays inside the log; that check ends only this helper, not the
  // calling test.
  void ExpectOneWholeWritePerRecord(const std::vector<size_t>& records) {
    ASSERT_EQ(fake.userWrites.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(fake.userWrites[i].position, records[i] * kUserRecordSize);
      EXPECT_EQ(fake.userWrites[i].length, kUserRecordSize);
    }
  }
};

// a to d are the flag groups A to D, bit 0 being flag 1. The record is taken by value, so the
// caller's own stays as it was.
UserRecord WithFlags(UserRecord user, uint8_t a, uint8_t b = 0, uint8_t c = 0, uint8_t d = 0) {
  user.flags[0] = a;
  user.flags[1] = b;
  user.flags[2] = c;
  user.flags[3] = d;
  return user;
}

TEST_F(GlobalChangeTest, LevelRangeAndFlagConditionsPickTheUsersToChange) {
  Config.GlobalMinLevel = 10;
  Config.GlobalMaxLevel = 50;
  Config.GlobalSelectFlags.mustBeSet[0] = 0x01;    // A1 "X"
  Config.GlobalSelectFlags.mustBeClear[1] = 0x02;  // B2 "O"
  Config.GlobalNewLevel = 60;
  Config.GlobalNewFlags.mustBeSet[3] = 0x80;    // D8 on
  Config.GlobalNewFlags.mustBeClear[0] = 0x01;  // A1 off
  // Levels 10 and 50 are themselves in the range. The user at 50 has A 0x03 and D 0x01: A1 goes
  // off and leaves 0x02, D8 comes on and gives 0x81, while B and C stay. A user marked as deleted
  // is selected like any other.
  struct Case {
    UserRecord before;
    bool changed;
    uint8_t flags[4];  // afterwards, when changed
  } cases[] = {
      {WithFlags(User("Below Range", 9), 0x01), false, {}},
      {WithFlags(User("Lowest Level", 10), 0x01), true, {0x00, 0, 0, 0x80}},
      {WithFlags(User("Highest Level", 50), 0x03, 0x01, 0x44, 0x01), true, {0x02, 0x01, 0x44, 0x81}},
      {WithFlags(User("Above Range", 51), 0x01), false, {}},
      {WithFlags(User("Without A1", 20), 0x02), false, {}},
      {WithFlags(User("With B2", 20), 0x01, 0x02), false, {}},
      {testbase::Deleted(WithFlags(User("Deleted One", 30), 0xFF)), true, {0xFE, 0, 0, 0x80}},
  };
  std::vector<UserRecord> users;
  for (const Case& c : cases) users.push_back(c.before);
  WriteUsers(users);
  const std::string before = Bytes();

  std::optional<GlobalChangeCount> count = RunGlobalChange(Engine.user);

  const std::string after = Bytes();
  ASSERT_EQ(after.size(), before.size());
  std::vector<size_t> written;
  for (size_t n = 0; n < std::size(cases); ++n) {
    const Case& c = cases[n];
    SCOPED_TRACE(c.before.name.str());
    // Expected is the full old record with only level and flags replaced. The byte comparison
    // therefore also catches a change to any other field, and any change to a user who was not
    // selected.
    UserRecord expected = c.before;
    if (c.changed) {
      written.push_back(n);
      expected.security = 60;
      std::memcpy(expected.flags, c.flags, 4);
    }
    EXPECT_EQ(std::memcmp(&expected, after.data() + n * kUserRecordSize, kUserRecordSize), 0)
        << "level " << RecordAt(after, n).security << ", flags A " << int(RecordAt(after, n).flags[0]);
  }
  ExpectOneWholeWritePerRecord(written);
  ASSERT_TRUE(count.has_value());
  EXPECT_EQ(count->selected, 3u);
  EXPECT_EQ(count->changed, 3u);
  const std::string notice = GlobalChangeNotice(*count);
  // The search text ends before the umlaut, because the notice holds it in code page 437 and this
  // source does not.
  EXPECT_NE(notice.find("3 User ausgew"), std::string::npos) << notice;
  EXPECT_FALSE(Engine.user.indexValid);
}

// Settings under which no record changes: not one byte is written.
TEST_F(GlobalChangeTest, NothingIsWrittenWhereNothingChanges) {
  // The first case selects nobody, as no level is both at least 60 and at most 10. The other two
  // select both users, but the changed copy equals the record, so the save is never reached.
  struct Case {
    const char* name;
    void (*set)(SetupConfig&);
  } cases[] = {
      {"from level above to level",
       [](SetupConfig& c) {
         c.GlobalMinLevel = 60;
         c.GlobalMaxLevel = 10;
         c.GlobalNewLevel = 20;
         c.GlobalNewFlags.mustBeSet[0] = 0xFF;
       }},
      {"new values equal to the old ones",
       [](SetupConfig& c) {
         c.GlobalNewFlags.mustBeSet[2] = 0x10;
         c.GlobalAttributeChange = {0x0008, 0x0008};  // Ansi "X"
       }},
      {"only bits 13 to 15 in the change mask", [](SetupConfig& c) { c.GlobalAttributeChange = {0xE000, 0x0000}; }},
  };
  // Both users already have C 0x10 and the Ansi bit, as the second case needs. This one also has
  // bits 13 to 15 set (0xE0 in the high byte), so the third case would show if its mask got
  // through to them.
  UserRecord ansi = WithFlags(User("Ansi User", 20), 0, 0, 0x10);
  ansi.attribute = kUserAnsi;
  ansi.attribute2 = 0xE0;
  UserRecord other = WithFlags(User("Other User", 40), 0x01, 0, 0x10);
  other.attribute = kUserAnsi | kUserDeleted;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Called again by hand so that each case starts from fresh settings. The new level 20 left
    // over from the first case would otherwise change the user at level 40 in the second.
    SetUp();
    c.set(Config);
    WriteUsers({ansi, other});
    const std::string before = Bytes();
    RunGlobalChange(Engine.user);
    EXPECT_EQ(Bytes(), before);
    EXPECT_TRUE(fake.userWrites.empty());
    fake.userWrites.clear();
  }
}

TEST_F(GlobalChangeTest, EveryUserIsSelectedByAnOpenRangeAndASecondRunChangesNothingMore) {
  Config.GlobalNewFlags.mustBeSet[1] = 0x10;
  // Mask bit set and value bit clear means "switch off": the deleted user comes back, the other
  // two have nothing to lose. All three still change through flag B5.
  Config.GlobalAttributeChange = {0x0001, 0x0000};  // Deleted "O"
  std::vector<UserRecord> users = {User("Zero Level", 0), testbase::Deleted(User("Gone User", 65535)),
                                   User("Middle User", 100)};
  WriteUsers(users);
  RunGlobalChange(Engine.user);
  const std::string once = Bytes();
  for (size_t n = 0; n < users.size(); ++n) {
    UserRecord user = RecordAt(once, n);
    EXPECT_EQ(user.security, users[n].security) << "new level 0 keeps the level";
    EXPECT_EQ(user.flags[1], 0x10);
    EXPECT_FALSE(IsDeletedUser(user)) << n;
  }
  ExpectOneWholeWritePerRecord({0, 1, 2});
  fake.userWrites.clear();
  // The second run selects the same three users, but each already has the flag and no deleted
  // mark, so the changed copy equals the record and no write follows.
  RunGlobalChange(Engine.user);
  EXPECT_EQ(Bytes(), once);
  EXPECT_TRUE(fake.userWrites.empty());
}

TEST_F(GlobalChangeTest, TriStatesSetAndClearOnlyTheirBitsAndNeverTheTopThree) {
  // `attribute` is the low byte of the 16-bit word, `attribute2` the high byte. Mask 0x0880 with
  // values 0x0080 clears bit 11 and sets bit 7, and Page Priority in bit 12 stays. A mask of
  // 0xFFFF is cut to 0x1FFF, so 0xFFFF with values 0 leaves 0xE000. With mask 0 the value bits
  // have no effect, even when they are all set.
  struct Case {
    const char* name;
    AttributeChange change;
    uint8_t attribute, attribute2;  // before
    uint8_t wantAttribute, wantAttribute2;
  } cases[] = {
      {"Deleted O undeletes", {0x0001, 0x0000}, kUserDeleted | kUserAnsi, 0, kUserAnsi, 0},
      {"Avatar X sets attribute2 bit 1", {0x0200, 0x0200}, 0, kUserHotKeys, 0, kUserHotKeys | kUserAvatar},
      {"Hidden O, Quiet X", {0x0880, 0x0080}, 0, kUserHidden | kUserPagePriority, kUserQuietMode, kUserPagePriority},
      {"Page Priority X", {0x1000, 0x1000}, 0, 0, 0, kUserPagePriority},
      {"bits 13 to 15 stay", {0xFFFF, 0x0000}, 0xFF, 0xFF, 0x00, 0xE0},
      {"bits 13 to 15 stay when set", {0xFFFF, 0xFFFF}, 0x00, 0x00, 0xFF, 0x1F},
      {"all -", {0x0000, 0xFFFF}, 0x5A, 0xA5, 0x5A, 0xA5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Config.GlobalAttributeChange = c.change;
    UserRecord user = User("Some User");
    user.attribute = c.attribute;
    user.attribute2 = c.attribute2;
    ApplyGlobalChange(user);
    EXPECT_EQ(user.attribute, c.wantAttribute);
    EXPECT_EQ(user.attribute2, c.wantAttribute2);
  }
}

TEST_F(GlobalChangeTest, ShortLastRecordIsLeftAsItIs) {
  Config.GlobalNewLevel = 99;
  // 300 bytes are less than one record. They must neither be changed nor filled up to a whole
  // record, hence the check of the file size as well as of the bytes.
  const std::string tail(300, '\x5A');
  WriteUsers({User("First User"), User("Second User")}, tail);
  RunGlobalChange(Engine.user);
  const std::string after = Bytes();
  ASSERT_EQ(after.size(), 2 * kUserRecordSize + tail.size());
  EXPECT_EQ(after.substr(2 * kUserRecordSize), tail);
  EXPECT_EQ(RecordAt(after, 0).security, 99);
  EXPECT_EQ(RecordAt(after, 1).security, 99);
  ExpectOneWholeWritePerRecord({0, 1});
}

// The pass must not create the file while trying to open it; an empty user base would be left
// behind.
TEST_F(GlobalChangeTest, MissingUserBaseChangesNothing) {
  RunGlobalChange(Engine.user);
  EXPECT_FALSE(HostFileExists(testbase::BasePath(fake, "users.bbs")));
  EXPECT_TRUE(fake.userWrites.empty());
}

TEST_F(GlobalChangeTest, WhileAPackHoldsTheBaseNothingIsWrittenAndTheMenusStay) {
  Config.GlobalNewLevel = 99;
  WriteUsers({User("First User"), User("Second User")});
  const std::string before = Bytes();
  fake.outputIsTerminal = true;
  // Letters repeat after 26 cells and colours after 7, so neighbouring cells differ and a box that
  // does not put back what it covered is noticed.
  for (int i = 0; i < kScreenColumns * kScreenMaxRows; ++i)
    Screen[i] = os::Cell{static_cast<uint8_t>('A' + i % 26), static_cast<uint8_t>(1 + i % 7)};
  // Only the 24 rows above the help line are kept, since that line may change during the run.
  std::vector<os::Cell> screenBefore(Screen, Screen + 24 * kScreenColumns);
  DosFile pack;
  // The lock is taken through a handle of its own, as a pack would, and has to be held until the
  // run has returned.
  ASSERT_TRUE(LockUserBase(pack, true));

  // The box is gone again when the run returns, so its text can only be found in the screens
  // recorded while it waited for a key.
  fake.RecordScreenAtKeys();
  RunGlobalChange(Engine.user);

  ReleaseLock(pack);
  EXPECT_EQ(Bytes(), before);
  EXPECT_TRUE(fake.userWrites.empty());
  EXPECT_NE(fake.screenAtKeys.find("gesperrt - kein User"), std::string::npos) << "a box that waits for a key";
  for (int i = 0; i < 24 * kScreenColumns; ++i)
    ASSERT_TRUE(Screen[i].character == screenBefore[i].character && Screen[i].attribute == screenBefore[i].attribute)
        << "cell " << i << " above the help row";
}

// ---- The screen ----

struct GlobalChangeScreenTest : GlobalChangeTest {
  bool Type(std::initializer_list<os::KeyPress> keys) { return engine_test::Type(fake, keys); }
  // Puts the bar of the open menu on item n.
  void Select(int header, int n) { engine_test::Select(header, n); }
};

// Looked up by menu and item kind, so the tests do not depend on where these entries stand in the
// menu table.
const int kGlobalHeader = engine_test::HeaderOf(4), kFirstTriState = engine_test::EntryOfKind(4, kTriStateBox),
          kChangeNow = engine_test::EntryOfKind(4, kGlobalChange);

TEST_F(GlobalChangeScreenTest, ScreenShowsTheSettingsAndRunsTheChange) {
  // Both users are deleted and have A1, so only the level separates them: 10 is within the limit
  // of 20, 30 is not.
  Config.GlobalMaxLevel = 20;
  Config.GlobalSelectFlags.mustBeSet[0] = 0x01;
  Config.GlobalSelectFlags.mustBeClear[0] = 0x80;
  WriteUsers({testbase::Deleted(WithFlags(User("Low Deleted", 10), 0x01)),
              testbase::Deleted(WithFlags(User("High Deleted", 30), 0x01))});
  StartMenuEngine(0);
  Select(engine_test::HeaderOf(2), engine_test::EntryLabelled(2, "User Global"));
  ASSERT_TRUE(Type({kEnter, kSpace}));
  ASSERT_EQ(Engine.stack[Engine.depth], AnchorOf(4));
  EXPECT_EQ(RowText(2, 12, 1), "┌");
  EXPECT_EQ(RowText(23, 57, 1), "┘");
  EXPECT_NE(RowText(2, 12, 46).find("Global Usereditor"), std::string::npos) << RowText(2, 12, 46);
  EXPECT_EQ(RowText(4, 15, 10), "from level");
  EXPECT_EQ(RowText(4, 26, 5), "0    ");
  EXPECT_EQ(RowText(4, 46, 5), "20   ");
  // A1 must be set and A8 must be clear, which gives X in the first place and O in the last.
  EXPECT_EQ(RowText(5, 17, 8), "X------O");
  EXPECT_EQ(RowText(10, 25, 5), "-    ") << "new level 0 shows as -";
  EXPECT_EQ(RowText(9, 37, 9), "- Deleted");
  EXPECT_EQ(RowText(21, 37, 15), "- Page Priority");
  EXPECT_EQ(RowText(24, 0, 32), "Minimum level of users to change");

  // "-", "X", "O" on Deleted: the mark follows in column 37.
  Select(kGlobalHeader, kFirstTriState);
  ASSERT_TRUE(Type({kSpace}));
  EXPECT_EQ(RowText(9, 37, 1), "X");
  ASSERT_TRUE(Type({kSpace}));
  EXPECT_EQ(RowText(9, 37, 1), "O");
  // O is stored as mask bit set and value bit clear. These are the settings the run below works
  // with, and they undelete the first user.
  EXPECT_EQ(Config.GlobalAttributeChange.mask, 0x0001);
  EXPECT_EQ(Config.GlobalAttributeChange.values, 0x0000);

  Select(kGlobalHeader, kChangeNow);
  ASSERT_TRUE(Type({kEnter, kSpace}));
  EXPECT_EQ(Engine.stack[Engine.depth], AnchorOf(4)) << "the menu stays open";
  // The row read back from the screen can be compared with the umlauts in place, unlike the raw
  // notice. One user is counted because the second lies above the range.
  EXPECT_NE(RowText(24, 0, 80).find("1 User ausgewählt, 1 geändert"), std::string::npos) << RowText(24, 0, 80);
  const std::string after = Bytes();
  EXPECT_FALSE(IsDeletedUser(RecordAt(after, 0)));
  EXPECT_TRUE(IsDeletedUser(RecordAt(after, 1))) << "above the range";
  ASSERT_TRUE(Type({kEsc}));
  EXPECT_EQ(Engine.depth, 4);
}

}  // namespace
