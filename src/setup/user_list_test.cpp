/*
 * Drives the user editor's list and its index on a fake disk, keyboard and clock, and checks the
 * rows drawn, the record opened and the bytes of users.bbs. A list test writes its users and
 * template, then makes visits: each queues keys, brings the index up to date and runs the list
 * until it ends. Engine.user carries the list's place and column from one visit to the next, so a
 * test that needs the top again has to forget them. Tests of the index alone skip the visits and
 * read columns, orders and searches directly.
 */
#include "setup/user_list.h"

#include <gtest/gtest.h>

#include "setup/engine_test_support.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "core/helpers.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "setup/menu_engine.h"
#include "setup/user_list_index.h"
#include "support/fake_os.h"
#include "support/screen_cells.h"
#include "ui/screen.h"
#include "userbase/test_base.h"
#include "userbase/userbase_lock.h"

namespace {

using namespace screentest;

using testbase::User;



uint8_t Work[kWorkBufferSize];

// A row as the list shows it, without the spaces at its end.
std::string ListRow(int row) {
  std::string out = RowText(row);
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is
  // erased and the row compares equal to "".
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

struct UserListTest : ::testing::Test {
  ScopedFakeOs fake;
  void SetUp() override {
    // Computed columns are checked against this day: a birth on 03-10-70 makes 56 years, a first
    // call on 12-24-25 makes 365 days.
    fake->SetClock(2026, 12, 24);
    testbase::UseMessageBase(fake.fake);
    ScreenLayoutDefaults();
    ProgramBasePath = "C:\\TAVIK\\TAVIK!RA.";
    fake->MakeDirectories("TAVIK");
    // Small bases keep their order tables behind this pointer, so it has to be set before a test
    // builds an index.
    WorkBuffer = Work;
    SetWorkBufferIndexLimit(0);
    ForgetUserListPlace(Engine.user);
    StartMenuEngine(0);
  }
  void TearDown() override {
    WorkBuffer = nullptr;
    SetWorkBufferIndexLimit(0);
  }
  void Template(std::string_view text) { Config.EditorListLine.text.assign(text); }
  void Users(const std::vector<UserRecord>& users) {
    testbase::WriteRecordsTo(fake.fake, "users.bbs", users);
  }
  std::string UsersFile() { return ReadHostBytes(testbase::BasePath(fake.fake, "users.bbs")); }
  // One visit of the list: the index step of menu 3, then the list on the keys
  // (Esc once they run out).
  void Visit(std::initializer_list<os::KeyPress> keys) {
    // Keys are appended, so those a test has queued before the call are read first.
    for (const os::KeyPress& k : keys) fake->keys.push_back(k);
    // Has to run before the list, which works on the columns and orders this step leaves.
    BuildUserIndexStep(Engine.user);
    ended = RunUserList(Engine.user);
  }
  // The user Enter opens from where the list stands.
  int32_t Highlighted() {
    // Not a mere query: the Enter makes this a whole visit that works off the queued keys and
    // loads the user. The list's place survives it.
    Visit({kEnter});
    return Engine.user.record;
  }
  bool OpenedEditScreen() { return ended == UserListEnd::kEdit; }
  bool Escaped() { return ended == UserListEnd::kLeave; }
  UserListEnd ended = UserListEnd::kLeave;
};

// The level equals the record number, while the names differ just in digits, which the name key
// ignores. So the name order of these users is their file order and the level order its reverse.
std::vector<UserRecord> Numbered(int n) {
  std::vector<UserRecord> users;
  for (int i = 0; i < n; ++i) users.push_back(User("User " + std::to_string(i), static_cast<uint16_t>(i)));
  return users;
}

// Positions count template characters from 1, two for a placeholder: in the template without gaps
// %P is the nineteenth and stands at 1 + 18 * 2 = 37. Its slot 8 is the file order, which needs no
// table, so it still gets a column once the eight slots are used up.
TEST_F(UserListTest, ColumnsFollowTheTemplateAndItsSlotLimit) {
  struct Case {
    const char* templateText;
    std::vector<int> positions, slots, kinds;
  } cases[] = {
      // Left to right; the date placeholders share the slot of their date.
      {"%B %A %F %T %m %L %N %P",
       {1, 4, 7, 10, 13, 16, 19, 22},
       {0, 0, 1, 1, 1, 2, 3, 8},
       {12, 12, 13, 13, 13, 14, 1, 0}},
      // All of them: eight slots, then no further column ("%P" needs none).
      {"%N%H%G%l%C%u%U%d%D%M%c%A%B%T%m%F%L%E%P",
       {1, 3, 5, 7, 9, 11, 13, 15, 37},
       {0, 1, 2, 3, 4, 5, 6, 7, 8},
       {1, 2, 3, 4, 5, 6, 7, 8, 0}},
      // A second occurrence stays text.
      {"%N   %N", {1}, {0}, {1}},
  };
  for (const Case& c : cases) {
    Template(c.templateText);
    Users(Numbered(3));
    ASSERT_EQ(BuildUserListIndex(), IndexBuild::kBuilt) << c.templateText;
    std::vector<int> positions, slots, kinds;
    for (int i = 0; i < IndexColumnCount(); ++i) {
      positions.push_back(IndexColumn(i).position);
      slots.push_back(IndexColumn(i).slot);
      kinds.push_back(IndexColumn(i).keyKind);
    }
    EXPECT_EQ(positions, c.positions) << c.templateText;
    EXPECT_EQ(slots, c.slots) << c.templateText;
    EXPECT_EQ(kinds, c.kinds) << c.templateText;
  }
  // The columns start at 1, 8 and 11, with bars at 7 and 10; the last one has 80 - 11 + 1 = 70
  // places.
  Template("%N    |%l|%P");
  ASSERT_EQ(BuildUserListIndex(), IndexBuild::kBuilt);
  EXPECT_EQ(IndexColumn(0).width, 6);   // up to the "|"
  EXPECT_EQ(IndexColumn(1).width, 2);   // at least the placeholder
  EXPECT_EQ(IndexColumn(2).width, 70);  // to the end of the line
  EXPECT_EQ(IndexColumn(0).search, kSearchText);
  EXPECT_EQ(IndexColumn(1).search, kSearchNumber);
}

TEST_F(UserListTest, OrderIsLargestKeyFirstAndEqualKeysKeepFileOrder) {
  // The two spellings of Anna and the two Berts tie in the name key; they show whether ties stay
  // in file order.
  std::vector<UserRecord> users = {User("Bert", 20), User("anna", 50), User("Carl", 20), User("ANNA", 5),
                                   User("Bert2", 20)};
  Users(users);
  Template("%N         %l    %P");
  ASSERT_EQ(BuildUserListIndex(), IndexBuild::kBuilt);
  EXPECT_TRUE(IndexInWorkBuffer());
  auto order = [](int column) {
    std::vector<uint32_t> records;
    for (uint32_t p = 0; p < IndexedUsers(); ++p) records.push_back(RecordAtPosition(column, p));
    return records;
  };
  // "Bert" and "Bert2" pack to the same key: digits do not count.
  EXPECT_EQ(order(0), (std::vector<uint32_t>{1, 3, 0, 4, 2}));
  // Level, then the secondary key (name) within a level.
  EXPECT_EQ(order(1), (std::vector<uint32_t>{1, 0, 4, 2, 3}));
  // %P sorts by nothing, so position and record number are the same.
  EXPECT_EQ(order(2), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
}

TEST_F(UserListTest, TemplateWithoutPlaceholdersShowsNoListAndTheMainMenuReturns) {
  Users(Numbered(3));
  // %X is no placeholder, so this template yields no column.
  Template("Name   Level   %X");
  engine_test::Select(engine_test::HeaderOf(2), engine_test::EntryLabelled(2, "User Editor"));
  fake->keys.push_back(kEnter);
  // Turns go on until the Enter has been taken and the menu waits again; the bound keeps a menu
  // that never settles from hanging the test.
  for (int guard = 0; guard < 1000 && !(fake->keys.empty() && MenuEngineWaitsForKey()); ++guard)
    ASSERT_TRUE(RunMenuTurn());
  EXPECT_EQ(Engine.depth, static_cast<int>(StartItems().size()));
  EXPECT_EQ(Engine.current, engine_test::HeaderOf(2));  // the main menu waits for a key
  EXPECT_NE(ListRow(6).find("User Editor"), std::string::npos) << ListRow(6);
}

// A value is cut to the width of its column, so 1234567 shows as 12345 and Bremen as Br. A missing
// date shows as dashes and counts as 0 years or days, while a date text that cannot be read is
// printed as it stands.
TEST_F(UserListTest, RowsShowEachValueCutAtTheNextText) {
  SetBit(Config.OptionBits, kOptDateFormatDMY, false);
  UserRecord a = User("Karl-Heinz Oberschachtsiek", 100);
  a.location.assign("Bremen");
  a.noCalls = 1234567;  // wider than its five places
  a.credit = -20;
  a.birthDate.assign("03-10-70");
  a.firstDate.assign("12-24-25");
  a.lastDate.assign("12-23-26");
  a.uploadsK = 4096;
  UserRecord b = testbase::Deleted(User("Eva", 5));
  b.lastDate.assign("not-date");
  Users({a, b});
  Template("%P  |%N        |%G|%l   %C   |%A %B       %T  %m  %F       %L       %E");
  Visit({});
  EXPECT_EQ(ListRow(2), "   0|Karl-Heinz|Br|  10012345|56 03-10-70 365  12 12-24-25 12-23-26");
  EXPECT_EQ(ListRow(3), "   1|Eva       |  |    5    0|" + std::string(" 0") + " " + "  -  -  " + " " +
                            "  0" + " " + "  0" + " " + "  -  -  " + " " + "not-date" + " " + "■");
  // Dates are stored month first; with this option 03-10-70 shows with its day in front.
  SetBit(Config.OptionBits, kOptDateFormatDMY, true);
  Visit({});
  EXPECT_NE(ListRow(2).find("10.03.70"), std::string::npos) << ListRow(2);
}

// The screen has 23 rows for these 30 users, so the top can go no further than record 30 - 23 = 7,
// the first row after End.
TEST_F(UserListTest, KeysMoveTheHighlightInsideTheList) {
  Users(Numbered(30));
  Template("%P   %N");
  struct Case {
    std::vector<os::KeyPress> keys;
    int32_t highlighted;
    int topRecord;  // record shown on the first row
  } cases[] = {
      {{kEnd}, 29, 7},
      {{kEnd, kHome}, 0, 0},
      {{kDown, kDown}, 2, 0},
      {{kUp}, 0, 0},            // never above the list
      {{kPgDn}, 22, 0},         // to the last row first
      {{kPgDn, kPgDn}, 29, 7},  // then scrolls, but not past the end
      {{kEnd, kPgUp}, 7, 7},
      {{kEnd, kPgUp, kPgUp}, 0, 0},
      {{kPgDn, kDown, kDown}, 24, 2},  // below the last row scrolls
      {{kEnd, kDown}, 29, 7},
  };
  for (const Case& c : cases) {
    ForgetUserListPlace(Engine.user);
    for (const os::KeyPress& k : c.keys) {
      fake->keys.push_back(k);
      Visit({});  // one key a visit: no type-ahead, and the place survives the visits
    }
    // The top row is read before Highlighted, whose own visit draws the list again.
    EXPECT_EQ(ListRow(2).substr(0, 4), FormatNumber(c.topRecord, 4)) << c.highlighted;
    EXPECT_EQ(Highlighted(), c.highlighted);
  }
}

// Many runs share the fuzz target's process: each starts at the top.
TEST_F(UserListTest, TheListKeepsItsPlaceForTheRunAndANewRunStartsAtTheTop) {
  Users(Numbered(30));
  Template("%P   %N");
  // Right moves on to the name column, where these names tie, so record 2 is at position 2 in
  // either order.
  Visit({kDown, kDown, kRight});
  EXPECT_EQ(Highlighted(), 2);
  StartMenuEngine(0);
  EXPECT_EQ(Highlighted(), 0);
}

TEST_F(UserListTest, UpAndDownTypedAheadCountAndOtherKeysAreDropped) {
  Users(Numbered(30));
  Template("%P   %N");
  // Four times Down and once Up give 4 - 1 = 3; the 'x' between them starts no search, which would
  // have moved the highlight.
  Visit({kDown, kDown, Char('x'), kDown, kRight, kDown, kUp});
  EXPECT_EQ(Highlighted(), 3);
}

TEST_F(UserListTest, ShortBasesShowAllTheirUsers) {
  for (bool tall : {false, true}) {
    ForgetUserListPlace(Engine.user);
    TallScreen = tall;
    Users(Numbered(tall ? 60 : 5));
    Template("%P   %N");
    Visit({kEnd});
    // The list begins on screen row 2, so its last row is rows + 1. The tall screen has 48 rows
    // for 60 users and must scroll; five users fill five rows.
    int rows = tall ? 48 : 5;
    EXPECT_EQ(ListRow(rows + 1).substr(0, 4), FormatNumber(tall ? 59 : 4, 4));
    if (!tall) {
      EXPECT_EQ(ListRow(rows + 2), "") << "nothing below the list";
    }
    EXPECT_EQ(Highlighted(), tall ? 59 : 4);
  }
  TallScreen = false;
}

// Names are packed so that A gives the largest key; a search therefore lands on the first user at
// or behind the text in the shown order. By name that is Adam, Bauer, Meier, Menzel, Mueller,
// Zorn, so "MEN" passes over Meier and stops at Menzel, record 2.
TEST_F(UserListTest, SearchFindsTheFirstEntryNotGreaterThanTheText) {
  std::vector<UserRecord> users;
  const char* names[] = {"Zorn", "Adam", "Menzel", "Meier", "Mueller", "Bauer"};
  const uint16_t levels[] = {10, 100, 50, 50, 20, 5};
  const char* births[] = {"01-01-60", "06-15-90", "12-24-00", "03-03-70", "05-05-96", "  -  -  "};
  for (int i = 0; i < 6; ++i) {
    UserRecord u = User(names[i], levels[i]);
    u.birthDate.assign(births[i]);
    users.push_back(u);
  }
  Users(users);
  Template("%N        %l    %A %P");
  struct Case {
    int rights;  // column: 0 name, 1 level, 2 age, 3 file order
    std::string typed;
    int32_t found;
  } cases[] = {
      {0, "ME", 3},                                  // Meier before Menzel
      {0, "MEN", 2}, {0, "Mu", 4},  {0, "ZZZZ", 0},  // past every name: the last
      {1, "50", 3},                                  // levels 100, 50 (Meier before Menzel by name), ...
      {1, "30", 4},  {1, "abc", 5},                  // not a number: 0, the last level
      {2, "40", 1},  // oldest first; 40 * 365 + 365 days back reach late 1985: born 1990
      {2, "0", 5},   {3, "4", 4},   {3, "77", 5},  // at most the last user
  };
  for (const Case& c : cases) {
    ForgetUserListPlace(Engine.user);
    // The column outlasts a visit, so the Rights can be spent in visits of their own before the
    // text is typed.
    for (int i = 0; i < c.rights; ++i) Visit({kRight});
    for (char ch : c.typed) fake->keys.push_back(Char(ch));
    EXPECT_EQ(Highlighted(), c.found) << c.rights << " " << c.typed;
  }
  // Backspace refines back; to an empty text it leaves the list where it is.
  ForgetUserListPlace(Engine.user);
  // "MU" stands on Mueller; taking back the U searches for "M" again, and the first such name is
  // Meier, record 3.
  Visit({Char('M'), Char('U'), kBackspace});
  EXPECT_EQ(Highlighted(), 3);
  Visit({Char('Z'), Char('O'), kBackspace, kBackspace});
  EXPECT_EQ(Highlighted(), 0);
  // An extended key empties the text: the next letter starts a new search.
  // ("MEB" alone would stay on Meier.)
  Visit({Char('M'), Char('E'), kRight, kLeft, Char('B')});
  EXPECT_EQ(Highlighted(), 5);
}

TEST_F(UserListTest, ColumnChangeKeepsTheUserAndItsRowWherePossible) {
  std::vector<UserRecord> users;
  // The letters start over after Z, so A to N occur twice. With the digits ignored, the users with
  // A, B and C take positions 0 to 5, and record 3 comes before record 29 among the Ds.
  for (int i = 0; i < 40; ++i)
    users.push_back(User(std::string(1, static_cast<char>('A' + i % 26)) + "x" + std::to_string(i),
                         static_cast<uint16_t>(i)));
  Users(users);
  Template("%P   %N           %l");
  Visit({kDown, kDown, kDown});  // record 3 on row 4
  Visit({kRight});               // name order: record 3 ("Dx3") is at position 6
  EXPECT_EQ(ListRow(5).substr(0, 4), FormatNumber(3, 4)) << "the same row";
  EXPECT_EQ(Highlighted(), 3);
  // Levels run down from 39, so record 3 is at 39 - 3 = 36. The last possible top is 17, where
  // record 39 - 17 = 22 stands, and the highlight has to move down to 36 - 17 = 19 rows below it.
  Visit({kRight});  // level, larger first: position 36 keeps row 4 (top 33)
  EXPECT_EQ(ListRow(2).substr(0, 4), FormatNumber(22, 4));  // top was clipped to 40 - 23 = 17
  EXPECT_EQ(Highlighted(), 3);
  // Right wraps from the last column to the first. Keeping the highlight 19 rows down would put
  // the top at 3 - 19, below 0, so it becomes 0.
  Visit({kRight, kLeft, kRight});  // cyclic, back to file order
  EXPECT_EQ(Highlighted(), 3);
  EXPECT_EQ(ListRow(2).substr(0, 4), FormatNumber(0, 4)) << "position 3 fits without scrolling";
}

TEST_F(UserListTest, EnterOpensTheHighlightedUserForTheEditScreen) {
  // Name order is the reverse of file order.
  std::vector<UserRecord> users = {User("Dora"), User("Carl"), User("Bert"), User("Anna")};
  users[1].comment.assign("the second");
  Users(users);
  Template("%N           %P");
  EXPECT_EQ(Highlighted(), 3) << "by name from the start";
  // By name the records come as 3, 2, 1, 0, so two steps down from Anna reach Carl, record 1.
  Visit({kDown, kDown});
  Visit({kEnter});
  EXPECT_TRUE(OpenedEditScreen());
  EXPECT_EQ(Engine.user.record, 1);
  // CurrentUser and the loaded copy must both hold the record's bytes, and entryCrc their
  // checksum, so that all three describe the same state.
  EXPECT_EQ(std::memcmp(&CurrentUser, &users[1], sizeof CurrentUser), 0);
  EXPECT_EQ(std::memcmp(&Engine.user.loaded, &users[1], sizeof CurrentUser), 0);
  EXPECT_EQ(Engine.user.entryCrc, Crc32Block(&users[1], sizeof users[1]));

  // Back with PgDn or PgUp: the neighbour opens without a key; at the end the same one.
  struct Case {
    int direction;
    int32_t opened;
  } steps[] = {{1, 0}, {1, 0}, {-1, 1}};
  for (const Case& s : steps) {
    MenuStepDirection = s.direction;
    BuildUserIndexStep(Engine.user);
    ended = RunUserList(Engine.user);
    // No key is queued, and a list that waited for one would get Esc and end in kLeave; so this
    // also proves that the step alone opened the user.
    EXPECT_TRUE(OpenedEditScreen());
    EXPECT_EQ(Engine.user.record, s.opened);
    // The direction is used up by the visit; left standing, it would make the next one step again.
    EXPECT_EQ(MenuStepDirection, 0);
  }
  EXPECT_TRUE(fake->keys.empty());
}

TEST_F(UserListTest, InsAndAnEmptyBaseStartANewUser) {
  Users(Numbered(3));
  Template("%N");
  for (bool empty : {false, true}) {
    if (empty) Users({});
    Engine.user.indexValid = false;
    std::string before = UsersFile();
    if (empty) {
      // With no user to highlight, the visit goes to a new one without a key.
      Visit({});
    } else {
      Visit({kDown});
      Visit({kIns});
    }
    EXPECT_TRUE(OpenedEditScreen()) << empty;
    EXPECT_EQ(Engine.user.record, -1);
    // Record -1 marks a user not yet in the file. Preparing it sets the loaded copy and the
    // checksum along with CurrentUser, so an untouched new user compares as unchanged.
    PrepareNewUser();
    UserRecord fresh = CurrentUser;
    EXPECT_EQ(std::memcmp(&Engine.user.loaded, &fresh, sizeof fresh), 0);
    EXPECT_EQ(Engine.user.entryCrc, Crc32Block(&fresh, sizeof fresh));
    EXPECT_TRUE(UsersFile() == before) << "nothing written";
  }
}

TEST_F(UserListTest, EscLeavesByTheMenusEscapeStep) {
  Users(Numbered(3));
  Template("%N");
  Visit({kDown, kEsc});
  EXPECT_TRUE(Escaped());
  // Without users.bbs the index cannot be built: the file error, then out.
  fake->RemoveFile("MSG/users.bbs");
  Engine.user.indexValid = false;
  // The visit has to end without creating the file it could not open.
  Visit({});
  EXPECT_TRUE(Escaped());
  EXPECT_FALSE(fake->FileExists("MSG/users.bbs"));
}

TEST_F(UserListTest, DelFlipsTheDeletedBitOfThatRecordOnly) {
  std::vector<UserRecord> users = Numbered(5);
  Users(users);
  Template("%N         %E");
  const std::string before = UsersFile();
  Visit({kDown, kDown});
  Visit({kDel});
  std::string after = UsersFile();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    // The one byte that may differ is the attribute of the third record: two whole records, then
    // the field's offset.
    if (i != 2 * sizeof(UserRecord) + offsetof(UserRecord, attribute)) {
      ASSERT_EQ(after[i], before[i]) << "byte " << i;
    }
  }
  EXPECT_EQ(static_cast<uint8_t>(after[2 * sizeof(UserRecord) + offsetof(UserRecord, attribute)]),
            kUserDeleted);
  EXPECT_EQ(ListRow(4), "User 2     ■");
  EXPECT_EQ(ListRow(3), "User 1");
  Visit({kDel});  // and back
  EXPECT_TRUE(UsersFile() == before);
  EXPECT_EQ(ListRow(4), "User 2");
}

TEST_F(UserListTest, DelThatMayNotWriteLeavesTheBaseAndListsItAnew) {
  Users(Numbered(5));
  Template("%N         %E");
  const std::string before = UsersFile();
  Visit({kDown});
  DosFile pack;
  ASSERT_TRUE(LockUserBase(pack, true));  // a pack holds the user base
  // The third key is the first to reach the list again, and by opening the user it shows that the
  // refusal did not end the list.
  Visit({kDel, kEnter, kEnter});  // the second key answers the box that says so
  ReleaseLock(pack);
  EXPECT_TRUE(UsersFile() == before);
  EXPECT_EQ(ListRow(3), "User 1");
  EXPECT_TRUE(OpenedEditScreen());
  EXPECT_EQ(Engine.user.record, 1) << "the list goes on where it stood";
}

TEST_F(UserListTest, ShortLastRecordAndOversizedLengthBytesAreShownSafely) {
  std::vector<UserRecord> users = Numbered(3);
  // This length byte and the date's below claim more than their fields hold; a reader that
  // followed them would run past the field.
  users[1].name.length = 255;  // beyond its 35 characters
  std::memset(users[1].name.chars, 'W', sizeof users[1].name.chars);
  users[2].lastDate.length = 200;
  Users(users);
  // The extra bytes make no whole record, so they must not count as a user: End stops on record 2
  // and row 5 stays empty.
  std::string bytes = UsersFile() + std::string(500, 'x');
  WriteHostBytes(testbase::BasePath(fake.fake, "users.bbs"), bytes);
  Template("%P   %N                                      %L");
  Visit({kEnd});
  // %N has 40 places, 35 from the field and five blanks. The dashes of the empty date lose their
  // last blanks in ListRow.
  EXPECT_EQ(ListRow(3), "   1 " + std::string(35, 'W') + std::string(5, ' ') + "  -  -");
  EXPECT_EQ(ListRow(4).substr(0, 11), "   2 User 2");
  EXPECT_EQ(ListRow(5), "");
  EXPECT_EQ(Highlighted(), 2);
  EXPECT_TRUE(UsersFile() == bytes);
}

TEST_F(UserListTest, UsersAddedAndTemplateChangedMeanwhileAreFollowed) {
  Users(Numbered(3));
  Template("%P   %N");
  Visit({});
  // indexValid is left alone, so the index step itself has to notice the larger file; with the old
  // index End would stop on record 2.
  Users(Numbered(4));  // a node has added a user
  Visit({kEnd});
  EXPECT_EQ(Highlighted(), 3);
  Template("%N        %P");
  Visit({});
  EXPECT_EQ(ListRow(5), "User 3       3");
}

TEST_F(UserListTest, AboveTheLimitNothingOpens) {
  Users({});
  // Growing the file is enough, since the refusal depends on the number of records: 65,537, one
  // above the limit.
  std::filesystem::resize_file(testbase::BasePath(fake.fake, "users.bbs"),
                               static_cast<uintmax_t>(kMaxListedUsers + 1) * sizeof(UserRecord));
  Template("%N");
  fake->RecordScreenAtKeys();
  Visit({});
  EXPECT_TRUE(Escaped());
  EXPECT_NE(fake->screenAtKeys.find("Mehr als 65536 User"), std::string::npos) << "a box that waits for a key";
}

TEST_F(UserListTest, InsAtTheCeilingSaysSoAndMakesNoUser) {
  // Takes both sides of the ceiling: one record below it Ins still opens a new user, at it a box
  // refuses.
  for (uint32_t records : {kMaxSortableUsers - 1, kMaxSortableUsers}) {
    SCOPED_TRACE(records);
    Users({User("Anna Alt")});
    std::filesystem::resize_file(testbase::BasePath(fake.fake, "users.bbs"),
                                 static_cast<uintmax_t>(records) * sizeof(UserRecord));
    Template("%N");
    Engine.user.indexValid = false;
    fake->screenAtKeys.clear();
    fake->RecordScreenAtKeys();
    Visit({kIns});
    bool full = records == kMaxSortableUsers;
    EXPECT_EQ(OpenedEditScreen(), !full) << "a new user's edit screen";
    EXPECT_EQ(fake->screenAtKeys.find("65536 User, mehr nimmt sie nicht auf") != std::string::npos, full);
    if (full) EXPECT_TRUE(Escaped()) << "the list goes on after the box, until its Esc";
    // Ins by itself adds no record in either case.
    EXPECT_EQ(UsersFile().size(), static_cast<size_t>(records) * sizeof(UserRecord));
  }
}

// Users whose keys collide often, so that file order among equal keys counts.
std::vector<UserRecord> MixedUsers(int n) {
  std::vector<UserRecord> users;
  // The fixed seed gives the same users on each run, so a failure can be repeated.
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    // Takes the upper bits, because the low bits of such a generator repeat after short periods.
    return (seed >> 16) % range;
  };
  for (int i = 0; i < n; ++i) {
    // Six by four letters make at most 24 name keys, as the number behind them does not count;
    // 3,000 users average at least 125 to a key.
    std::string name = std::string(1, static_cast<char>('A' + next(6))) +
                       std::string(1, static_cast<char>('a' + next(4))) + " " + std::to_string(i);
    UserRecord u = User(name, static_cast<uint16_t>(next(8) * 10));
    u.location.assign(std::string(1, static_cast<char>('K' + next(3))));
    u.noCalls = static_cast<int32_t>(next(70000));  // above 16 bits too
    u.uploadsK = static_cast<int32_t>(next(5));
    char date[9];
    // Days stop at 28, so the date exists in whatever month is drawn.
    std::snprintf(date, sizeof date, "%02u-%02u-%02u", 1 + next(12), 1 + next(28), next(100));
    u.birthDate.assign(date);
    u.firstDate.assign(next(10) == 0 ? "garbage!" : date);
    users.push_back(u);
  }
  return users;
}

// Holds copies of the answers, so it stays usable after the index is built again.
struct IndexSnapshot {
  std::vector<std::vector<uint32_t>> orders;
  std::vector<uint32_t> found;
  bool operator==(const IndexSnapshot&) const = default;
};

// Asks in a fixed order, so two snapshots compare entry by entry. The base needs at least eight
// users, as record 7 is looked up.
IndexSnapshot Snapshot() {
  IndexSnapshot s;
  const char* texts[] = {"", "B", "Ca", "ZZ", "40", "3", "65000", "x"};
  for (int c = 0; c < IndexColumnCount(); ++c) {
    std::vector<uint32_t> order;
    for (uint32_t p = 0; p < IndexedUsers(); ++p) order.push_back(RecordAtPosition(c, p));
    s.orders.push_back(order);
    for (const char* t : texts) s.found.push_back(SearchPosition(c, t));
    for (uint32_t r : {0u, 7u, IndexedUsers() - 1}) s.found.push_back(PositionOfRecord(c, r));
  }
  return s;
}

TEST_F(UserListTest, LargerBasesGiveTheSameOrderAndSearchesOutsideTheWorkBuffer) {
  // %N to %T take the eight slots, so %L gets no column; %P adds the file order.
  Template("%N %H %G %l %C %U %A %T %L %P");
  Users(MixedUsers(1024));
  ASSERT_EQ(BuildUserListIndex(), IndexBuild::kBuilt);
  ASSERT_TRUE(IndexInWorkBuffer());
  IndexSnapshot inside = Snapshot();
  // The same 1,024 users now exceed the limit and are ordered outside the buffer, so a difference
  // can come from the place of the tables alone.
  SetWorkBufferIndexLimit(1000);
  ASSERT_EQ(BuildUserListIndex(), IndexBuild::kBuilt);
  ASSERT_FALSE(IndexInWorkBuffer());
  EXPECT_TRUE(Snapshot() == inside);

  // Above the work buffer's size: the order of a plain stable sort by key.
  SetWorkBufferIndexLimit(0);
  std::vector<UserRecord> users = MixedUsers(3000);
  Users(users);
  ASSERT_EQ(BuildUserListIndex(), IndexBuild::kBuilt);
  ASSERT_FALSE(IndexInWorkBuffer());
  for (int c = 0; c < IndexColumnCount(); ++c) {
    // The file order has no sort key to compare with.
    if (IndexColumn(c).slot == kFileOrderSlot) continue;
    std::vector<uint32_t> expected(users.size());
    for (uint32_t i = 0; i < expected.size(); ++i) expected[i] = i;
    auto key = [&](uint32_t r) {
      return SortKeyValue(MakeSortKey(users[r], IndexColumn(c).keyKind, Config.SecondarySortOrder).bytes);
    };
    // Strictly greater puts large keys first and calls equal ones equivalent, which the stable
    // sort then leaves in file order.
    std::stable_sort(expected.begin(), expected.end(),
                     [&](uint32_t a, uint32_t b) { return key(a) > key(b); });
    for (uint32_t p = 0; p < expected.size(); ++p)
      ASSERT_EQ(RecordAtPosition(c, p), expected[p]) << "column " << c << " position " << p;
  }
}

}  // namespace
