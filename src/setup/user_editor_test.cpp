// The user edit screen, the password dialog and the save question, run by
// the menu engine from the main menu through the user list.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "core/helpers.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "setup/field_bindings.h"
#include "setup/engine_test_support.h"
#include "setup/field_kinds.h"
#include "setup/menu_engine.h"
#include "setup/user_list_index.h"
#include "setup/user_list.h"
#include "support/fake_os.h"
#include "support/screen_cells.h"
#include "ui/screen.h"
#include "userbase/test_base.h"

namespace {

using namespace screentest;

using testbase::User;


const int kEditHeader = engine_test::HeaderOf(20);
// The edit screen's entry whose bar starts at (x, y).
int EditEntryAt(int x, int y) { return engine_test::EntryAt(20, x, y); }
// A header's entries follow it directly in the table: with a size of 61 they are the items header
// + 1 to header + 61.
int FirstEditEntry() { return kEditHeader + 1; }
int LastEditEntry() { return kEditHeader + MenuTable()[static_cast<size_t>(kEditHeader)].size; }
// The new password's field (menu 22 is a field without a header).
int PasswordItem() {
  // Starts at the anchor of menu 22 and takes the first password field from there on; 0 is
  // returned if there is none.
  for (int n = engine_test::AnchorIn(22); n < static_cast<int>(MenuTable().size()); ++n)
    if (MenuTable()[static_cast<size_t>(n)].kind == kPasswordField) return n;
  return 0;
}
const int kPasswordItem = PasswordItem();

// The memory behind the global WorkBuffer while a test runs: SetUp points it here, TearDown sets
// it back to null.
uint8_t Work[kWorkBufferSize];

// `width` counts cells, while the result is UTF-8 and may have more bytes than cells. Cells past
// column 79 are left out, so a range running over the edge comes back shorter instead of reading
// on into the next row.
std::string Cells(int row, int column, int width) {
  std::string out;
  for (int c = column; c < column + width && c < 80; ++c) out += static_cast<char>(Screen[row * 80 + c].character);
  return cp437::ToUtf8(out);
}
std::string Trimmed(std::string s) {
  // For a string of blanks alone find_last_not_of gives npos, npos + 1 wraps to 0, and the whole
  // string is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}
// Each row ends in a newline, so a search cannot match text that runs from the end of one row into
// the next.
std::string WholeScreen() {
  std::string out;
  for (int row = 0; row < 25; ++row) out += Cells(row, 0, 80) + "\n";
  return out;
}

// Splits UTF-8 so that one element stands for one screen cell: the three bytes of "√" become a
// single element. In the text of WholeScreen element i is then row i / 81, column i % 81, column
// 80 being the newline.
std::vector<std::string> CodePointsOf(std::string_view text) {
  std::vector<std::string> out;
  // A byte of the form 10xxxxxx continues the character before it. The test for an empty list
  // keeps a text that begins with such a byte from calling back() on nothing.
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80 || out.empty()) out.emplace_back(1, static_cast<char>(c));
    else out.back() += static_cast<char>(c);
  return out;
}

// Gives each test a base of three users and the engine at the main menu. Keys are queued in the
// fake system and nothing happens until Type runs the engine over them; a false result means that
// the program has ended. The tests then look at the active header, CurrentUser, the screen and the
// bytes of users.bbs.
struct UserEditorTest : ::testing::Test {
  ScopedFakeOs fake;
  std::vector<UserRecord> users;
  std::span<const MenuItem> table = MenuTable();
  void SetUp() override {
    fake->SetClock(2026, 12, 24);
    testbase::UseMessageBase(fake.fake);
    ScreenLayoutDefaults();
    SetBit(Config.OptionBits, kOptDateFormatDMY, false);
    Config.EditorListLine.text.assign("%P   %N");
    ProgramBasePath = "C:\\TAVIK\\TAVIK!RA.";
    fake->MakeDirectories("TAVIK");
    WorkBuffer = Work;
    SetWorkBufferIndexLimit(0);
    ForgetUserListPlace(Engine.user);
    users = {User("Anna Alt", 10), User("Bert Berg", 20), User("Carl Cron", 30)};
    WriteBase();
    StartMenuEngine(0);
  }
  void TearDown() override { WorkBuffer = nullptr; }
  // Writes the users and their index from the same list in the same order, so a record number
  // means the same user in both files.
  void WriteBase() {
    testbase::WriteRecordsTo(fake.fake, "users.bbs", users);
    std::vector<UserIndexRecord> index;
    for (const UserRecord& u : users) index.push_back(MakeUserIndexRecord(u));
    testbase::WriteRecordsTo(fake.fake, "usersidx.bbs", index);
  }
  std::string UsersFile() { return ReadHostBytes(testbase::BasePath(fake.fake, "users.bbs")); }
  bool Type(std::initializer_list<os::KeyPress> keys) { return engine_test::Type(fake.fake, keys); }
  void TypeText(std::string_view text) {
    for (char c : text) fake->keys.push_back(Char(c));
  }
  int ActiveHeader() { return engine_test::ActiveHeader(); }
  // The base as written first, the engine at the main menu, the list at its top.
  void StartAnew() {
    // An earlier case may have saved a user, so the file is put back first; with indexValid
    // cleared the list does not go on showing the base as that case left it.
    WriteBase();
    Engine.user.indexValid = false;
    StartMenuEngine(0);
    ForgetUserListPlace(Engine.user);
  }
  // From the main menu into the list, Enter on its first row.
  void OpenFirstUser() {
    // The first Enter opens the list, the second takes the user under its bar. Records count from
    // 0, so the list's first row is record 0.
    engine_test::Select(engine_test::HeaderOf(2), engine_test::EntryLabelled(2, "User Editor"));
    ASSERT_TRUE(Type({kEnter, kEnter}));
    ASSERT_EQ(ActiveHeader(), kEditHeader);
    ASSERT_EQ(Engine.user.record, 0);
  }
  // Enter on the selected field, the text, Enter.
  void Edit(std::string_view text) {
    // Only queues the keys, with the bar already on the field; the caller's next Type runs them.
    // The text replaces the old value: "77" typed over level 10 gives 77.
    fake->keys.push_back(kEnter);
    TypeText(text);
    fake->keys.push_back(kEnter);
  }
  // Moves the edit screen's bar to entry `n`.
  void Select(int n) { engine_test::Select(kEditHeader, n); }
};

// What the engine does after the screen's entries, found by what the items do.
TEST_F(UserEditorTest, EscChecksForChangesAndTheSaveQuestionGoesOnToNo) {
  EXPECT_EQ(table[kEditHeader].size, 61);
  // The header's jump is an index into the table. The item there names menu 23, the save question,
  // in its param; the step behind it, kBack, is the way out for an unchanged user.
  const MenuItem& check = table[table[kEditHeader].jump];
  EXPECT_EQ(table[kEditHeader].text, kSkip);
  EXPECT_EQ(check.kind, kIfChanged) << "Esc skips to the change check";
  EXPECT_EQ(check.param, 23);
  EXPECT_EQ(table[table[kEditHeader].jump + 1].kind, kBack);
  EXPECT_EQ(table[table[kEditHeader].jump + 1].arg, 1);
  EXPECT_EQ(table[kPasswordItem + 1].kind, kGotoMenu);
  const int question = engine_test::HeaderOf(23);
  EXPECT_EQ(table[engine_test::AnchorIn(23)].text, 29) << "the exit dialog's box";
  EXPECT_EQ(table[question].width, 1) << "a pending PgUp/PgDn waits for the answer";
  const int yes = engine_test::EntryOfKind(23, kStoreUser);
  EXPECT_EQ(table[table[yes].jump].kind, kBack) << "after storing, NO's step";
  for (int n = FirstEditEntry(); n <= LastEditEntry(); ++n)
    if (IsFieldKind(table[n].kind)) {
      EXPECT_EQ(table[n].editColour, 0x1F) << "entry " << n;
    }
}

// The password is never shown: its row says so.
TEST_F(UserEditorTest, PasswordRowSaysItIsNotVisible) {
  // The box is drawn without ShowMenuValues, so the words checked here belong to the box text
  // itself and not to a field's value.
  ClearScreen(0);
  DrawBox(BoxStyleOf(Config), table[engine_test::AnchorIn(20)].text, 0, 0, 81, 25);
  EXPECT_EQ(Trimmed(Cells(3, 0, 24)), "Password : Not visible");
}

// A distinct value in every field of the record; each shows in its own cell.
TEST_F(UserEditorTest, EveryFieldShowsItsOwnPartOfTheRecord) {
  UserRecord u = User("Karl Name", 1234);
  u.handle.assign("Kalle");
  u.location.assign("Bremen");
  u.voicePhone.assign("0421-111");
  u.dataPhone.assign("0421-222");
  // Bit 0 is the leftmost cell: 0x01 shows as "X-------", 0x02 as "-X------" and 0x80 as
  // "-------X".
  u.flags[0] = 0x01;
  u.flags[1] = 0x02;
  u.flags[2] = 0x80;
  u.flags[3] = 0xFF;
  u.credit = 5000;
  u.pending = 77;
  u.group = 12;
  u.sex = 2;
  u.defaultProtocol = 'X';
  u.language = 3;
  u.dateFormat = 3;
  u.forwardTo.assign("Fwd Man");
  u.organisation.assign("Orga");
  u.address1.assign("Street 1");
  u.address2.assign("Town 2");
  u.address3.assign("Land 3");
  u.comment.assign("A comment");
  u.lastTime.assign("10:30");
  u.lastDate.assign("12-20-26");
  u.firstDate.assign("01-02-20");
  u.subDate.assign("03-04-27");
  u.birthDate.assign("05-06-70");
  u.elapsed = 45;
  u.noCalls = 321;
  u.screenLength = 24;
  u.lastPwdChange = 7;
  u.lastDobCheck = 8;
  u.uploads = 11;
  u.downloads = 12;
  u.uploadsK = 13;
  u.downloadsK = 14;
  u.todayK = 15;
  u.msgsPosted = 99;
  u.lastRead = 4444;
  // The screen shows the low byte of these four words. Their high bytes are filled as well, so a
  // field reading the whole word would show 261 for 0x0105 instead of 5.
  u.fileArea = 0x0105;
  u.msgArea = 0x0206;
  u.fileGroup = 0x0307;
  u.msgGroup = 0x0408;
  // A real checksum, so that the search at the end has a number to look for that must not be on
  // the screen.
  u.passwordCrc = NameCrc32("SECRET");
  // The fields of menu 20 read CurrentUser, so filling it and calling ShowMenuValues is enough;
  // neither the list nor the base is involved.
  CurrentUser = u;
  ClearScreen(0);
  DrawBox(BoxStyleOf(Config), table[engine_test::AnchorIn(20)].text, 0, 0, 81, 25);
  ShowMenuValues(kEditHeader);
  struct Cell {
    int row, column;
    const char* shown;
  } cells[] = {
      {0, 11, "Karl Name"}, {1, 11, "Kalle"}, {2, 11, "Bremen"}, {3, 11, "Not visible"}, {4, 11, "1234"},
      {5, 11, "0421-111"}, {6, 11, "0421-222"},
      {7, 11, "X-------"}, {8, 11, "-X------"}, {9, 11, "-------X"}, {10, 11, "XXXXXXXX"},
      {11, 11, "5000"}, {12, 11, "77"}, {13, 11, "12"}, {14, 11, "Female"}, {15, 11, "X"}, {16, 11, "3"},
      {17, 11, "YY-MM-DD"}, {18, 6, "Fwd Man"}, {19, 6, "Orga"}, {20, 6, "Street 1"}, {21, 6, "Town 2"},
      {22, 6, "Land 3"}, {23, 6, "A comment"},
      {3, 44, "10:30"}, {4, 44, "12-20-26"}, {5, 44, "01-02-20"}, {6, 44, "03-04-27"}, {7, 44, "05-06-70"},
      {8, 44, "45"}, {9, 44, "321"}, {10, 44, "24"}, {11, 44, "7"}, {12, 44, "8"},
      {13, 44, "11"}, {14, 44, "12"}, {15, 44, "13"}, {16, 44, "14"}, {17, 44, "15"},
      {0, 72, "99"}, {1, 72, "4444"}, {2, 72, "5"}, {3, 72, "6"}, {4, 72, "7"}, {5, 72, "8"},
  };
  for (const Cell& c : cells) {
    // The value ends at the next label or the screen's edge.
    int width = c.column == 11 ? 15 : c.column == 44 ? 10 : c.column == 72 ? 8 : c.row == 23 ? 74 : 50;
    EXPECT_EQ(Trimmed(Cells(c.row, c.column, width)), c.shown) << "row " << c.row << " column " << c.column;
  }
  EXPECT_EQ(WholeScreen().find(std::to_string(u.passwordCrc)), std::string::npos);

  // One attribute bit at a time: only its own box shows the mark.
  struct Box {
    int row;
    // True if the bit belongs to attribute2, false if it belongs to attribute.
    bool second;
    uint8_t bit;
  } boxes[] = {
      {7, false, kUserDeleted}, {8, false, kUserClearScreen}, {9, false, kUserPagePausing}, {10, false, kUserAnsi},
      {11, true, kUserAvatar}, {12, false, kUserNoKill}, {13, false, kUserFullScreenEditor},
      {14, true, kUserFullScreenViewer}, {15, false, kUserQuietMode}, {16, true, kUserHotKeys},
      {17, true, kUserHidden}, {18, false, kUserXferPriority}, {19, true, kUserPagePriority},
      {20, true, kUserNoNewEchomail}, {21, true, kUserGuest}, {22, true, kUserPostBill},
  };
  for (const Box& b : boxes) {
    // Both bytes are written whole, so the bit of the case before is gone and just one of the
    // sixteen is on. The rows 7 to 22 are then all checked, which also catches a box bound to
    // another box's bit.
    CurrentUser.attribute = b.second ? 0 : b.bit;
    CurrentUser.attribute2 = b.second ? b.bit : 0;
    ShowMenuValues(kEditHeader);
    for (int row = 7; row <= 22; ++row)
      EXPECT_EQ(Cells(row, 60, 1), row == b.row ? "√" : "·") << "bit of row " << b.row << ", row " << row;
  }
}

// Every text at its full length and every number at its widest: the labels
// all stay readable.
TEST_F(UserEditorTest, NoValueCoversALabel) {
  ClearScreen(0);
  DrawBox(BoxStyleOf(Config), table[engine_test::AnchorIn(20)].text, 0, 0, 81, 25);
  // Taken before the values are drawn: whatever is not blank here is a label or a part of the
  // frame.
  std::string labels = WholeScreen();
  // Each byte becomes 0x57, so a two-byte number reads 22359 and a four-byte one 1465341783. The
  // text, time and date fields are set again below, as strings of exactly the length the item
  // allows.
  std::memset(&CurrentUser, 'W', sizeof CurrentUser);
  for (int n = FirstEditEntry(); n <= LastEditEntry(); ++n) {
    const MenuItem& item = table[n];
    if (item.kind == kTextField || item.kind == kTimeField || item.kind == kDateField)
      SetStringElement(TargetOf(item.param).data, item.arg, item.size, std::string(item.size, 'W'));
  }
  ShowMenuValues(kEditHeader);
  std::string shown = WholeScreen();
  std::vector<std::string> before = CodePointsOf(labels), after = CodePointsOf(shown);
  // The loop below uses one index for both lists, so their lengths have to agree first.
  ASSERT_EQ(before.size(), after.size());
  // Cells that were blank may take a value; the others have to look as before.
  for (size_t i = 0; i < before.size(); ++i)
    if (before[i] != " " && before[i] != "\n") {
      ASSERT_EQ(after[i], before[i]) << "cell " << i << "\n" << shown;
    }
}

TEST_F(UserEditorTest, ByteFieldsOfWordsChangeTheLowByteOnly) {
  OpenFirstUser();
  // The 3 in the high byte must survive the edit. The typed 300 is pulled down to 255, so the word
  // goes from 0x0305 to 0x03FF.
  CurrentUser.fileArea = 0x0305;
  Select(EditEntryAt(54, 2));  // "Last file area :"
  Edit("300");
  ASSERT_TRUE(Type({}));
  EXPECT_EQ(CurrentUser.fileArea, 0x03FF);
  EXPECT_EQ(Trimmed(Cells(2, 72, 8)), "255");
}

TEST_F(UserEditorTest, UnchangedUserLeavesWithoutAQuestion) {
  std::string before = UsersFile();
  OpenFirstUser();
  ASSERT_TRUE(Type({kEsc, kEnter}));  // the list comes back and takes the Enter
  ASSERT_EQ(ActiveHeader(), kEditHeader);
  EXPECT_EQ(UsersFile(), before);
  // Changed and changed back counts as unchanged.
  Select(engine_test::EntryOfKind(20, kSexField));  // "Sex :"
  // Three Enters take the sex field once around to its first value. The first Esc then leaves the
  // edit screen without a question and the second leaves the list; had the question come up, the
  // second would only have closed that.
  ASSERT_TRUE(Type({kEnter, kEnter, kEnter, kEsc, kEsc}));
  EXPECT_EQ(Engine.depth, 4) << "out of the list, in the main menu";
  EXPECT_EQ(UsersFile(), before);
}

TEST_F(UserEditorTest, ChangedUserIsSavedOnYesAndNotOnNo) {
  struct Case {
    const char* answer;
    std::vector<os::KeyPress> keys;
    bool saved;
  } cases[] = {
      {"YES", {kEnter}, true},
      {"NO", {kRight, kEnter}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    StartAnew();
    std::string before = UsersFile();
    OpenFirstUser();
    Edit("Anna Neu");  // "Name :"
    ASSERT_TRUE(Type({kEsc}));
    EXPECT_EQ(ActiveHeader(), engine_test::HeaderOf(23)) << "the save question";
    EXPECT_NE(Cells(2, 9, 26).find("Save"), std::string::npos) << Cells(2, 9, 26);
    EXPECT_EQ(Cells(4, 12, 3) + Cells(4, 26, 2), "YESNO");
    // The answer and the Esc for the list run in one go: after YES as after NO the list is back
    // and takes the next key.
    for (const os::KeyPress& k : c.keys) fake->keys.push_back(k);
    fake->keys.push_back(kEsc);  // leaves the list
    ASSERT_TRUE(Type({}));
    EXPECT_EQ(Engine.depth, 4);
    std::vector<UserRecord> stored = testbase::ReadRecordsFrom<UserRecord>(fake.fake, "users.bbs");
    if (c.saved) {
      EXPECT_EQ(stored[0].name.str(), "Anna Neu");
      // The expected record is the written one with the name alone replaced; comparing the whole
      // record shows that saving changes no other field.
      UserRecord expected = users[0];
      expected.name.assign("Anna Neu");
      EXPECT_EQ(std::memcmp(&stored[0], &expected, sizeof expected), 0);
      // From the second record on, the file has to be byte for byte what it was.
      EXPECT_EQ(UsersFile().substr(sizeof(UserRecord)), before.substr(sizeof(UserRecord)));
    } else {
      EXPECT_EQ(UsersFile(), before);
    }
  }
}

TEST_F(UserEditorTest, EscInTheSaveQuestionReturnsToTheEditScreen) {
  OpenFirstUser();
  Select(EditEntryAt(0, 4));  // "Level :"
  Edit("77");
  ASSERT_TRUE(Type({kEsc}));
  ASSERT_EQ(ActiveHeader(), engine_test::HeaderOf(23));
  // The Esc closes the question. The Space gives the engine one more key to wait for, by which
  // time the edit screen is drawn with its values.
  ASSERT_TRUE(Type({kEsc, kSpace}));  // Space on a number field does nothing
  EXPECT_EQ(ActiveHeader(), kEditHeader);
  EXPECT_EQ(CurrentUser.security, 77);
  EXPECT_EQ(Trimmed(Cells(4, 11, 12)), "77") << "the screen drawn anew";
  EXPECT_EQ(Trimmed(Cells(0, 11, 12)), "Anna Alt");
}

TEST_F(UserEditorTest, AltXAsksForTheChangedUserBeforeTheExitDialog) {
  struct Case {
    const char* answer;
    std::vector<os::KeyPress> keys;
    // Whether the answer ends the program, in which case Type returns false.
    bool ends;
    int level;  // stored
  } cases[] = {
      {"YES", {kEnter}, true, 77},
      {"NO", {kRight, kEnter}, true, 10},
      // Back on the edit screen with the edit kept; Alt+X asks again.
      {"Esc", {kEsc}, false, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    StartAnew();
    OpenFirstUser();
    Select(EditEntryAt(0, 4));  // "Level :"
    Edit("77");
    ASSERT_TRUE(Type({kAltX}));
    ASSERT_EQ(ActiveHeader(), engine_test::HeaderOf(23)) << "the user's save question first";
    for (const os::KeyPress& k : c.keys) fake->keys.push_back(k);
    // The configuration is unchanged: the exit dialog ends the program at once.
    EXPECT_EQ(Type({}), !c.ends);
    // Read from the file, not from CurrentUser: after Esc the edit still holds 77 while the base
    // has 10.
    EXPECT_EQ(testbase::ReadRecordsFrom<UserRecord>(fake.fake, "users.bbs")[0].security, c.level);
    if (c.ends) continue;
    EXPECT_EQ(ActiveHeader(), kEditHeader);
    EXPECT_EQ(CurrentUser.security, 77);
    // Esc took back the wish to leave as well; a new Alt+X starts over with the user's question.
    ASSERT_TRUE(Type({kAltX}));
    EXPECT_EQ(ActiveHeader(), engine_test::HeaderOf(23));
  }
  // Unchanged, Alt+X goes straight to the exit dialog.
  StartMenuEngine(0);
  OpenFirstUser();
  // Neither the user nor the configuration has changed, so no dialog waits for a key and the
  // program ends.
  EXPECT_FALSE(Type({kAltX}));
}

TEST_F(UserEditorTest, AltXInTheListOpensTheExitDialogWhoseEscComesBack) {
  Config.GlobalMinLevel += 1;  // a changed configuration: the exit dialog asks
  engine_test::Select(engine_test::HeaderOf(2), engine_test::EntryLabelled(2, "User Editor"));
  const int question = engine_test::HeaderOf(29);
  // Enter opens the list and Alt+X is pressed there, with no user being edited; the question is
  // thus the one about the configuration.
  ASSERT_TRUE(Type({kEnter, kAltX}));
  ASSERT_EQ(ActiveHeader(), question) << "Save changes ?";
  EXPECT_NE(WholeScreen().find("Save changes"), std::string::npos);
  // Esc: the list again, which takes the next key.
  ASSERT_TRUE(Type({kEsc, kEnter}));
  EXPECT_EQ(ActiveHeader(), kEditHeader);
  EXPECT_EQ(Engine.user.record, 0);
  // Alt+X in the list, NO: the program ends, nothing saved.
  ASSERT_TRUE(Type({kEsc, kAltX}));
  ASSERT_EQ(ActiveHeader(), question);
  // Right moves the bar from YES to NO, and Enter there ends the program.
  EXPECT_FALSE(Type({kRight, kEnter}));
}

TEST_F(UserEditorTest, PgDnAsksFirstAndThenOpensTheNextUser) {
  OpenFirstUser();
  Select(EditEntryAt(0, 4));
  Edit("77");
  ASSERT_TRUE(Type({kPgDn}));
  ASSERT_EQ(ActiveHeader(), engine_test::HeaderOf(23)) << "the question is not answered by the step";
  // YES stores record 0 and then carries out the step that was waiting: record 1 is opened without
  // another PgDn.
  ASSERT_TRUE(Type({kEnter}));
  EXPECT_EQ(ActiveHeader(), kEditHeader);
  EXPECT_EQ(Engine.user.record, 1);
  EXPECT_EQ(CurrentUser.name.str(), "Bert Berg");
  EXPECT_EQ(testbase::ReadRecordsFrom<UserRecord>(fake.fake, "users.bbs")[0].security, 77);
}

TEST_F(UserEditorTest, NewPasswordIsStoredAsItsChecksumOnly) {
  OpenFirstUser();
  uint32_t old = CurrentUser.passwordCrc = 0x12345678;
  // The checksum is taken again after the password was set by hand; otherwise that assignment
  // would itself count as a change to the user.
  Engine.user.entryCrc = Crc32Block(&CurrentUser, sizeof CurrentUser);
  Select(EditEntryAt(0, 3));  // "Password :"
  ASSERT_TRUE(Type({kEnter}));
  ASSERT_EQ(ActiveHeader(), engine_test::HeaderOf(21)) << "the question";
  EXPECT_NE(Cells(2, 9, 31).find("Enter"), std::string::npos) << Cells(2, 9, 31);

  // "NO" and Esc leave the password as it was.
  ASSERT_TRUE(Type({kRight, kEnter}));
  EXPECT_EQ(ActiveHeader(), kEditHeader);
  ASSERT_TRUE(Type({kEnter, kEsc}));
  EXPECT_EQ(ActiveHeader(), kEditHeader);
  EXPECT_EQ(CurrentUser.passwordCrc, old);

  // "YES": the new password's field; Esc there keeps the old one.
  engine_test::Select(engine_test::HeaderOf(21), engine_test::EntryLabelled(21, "YES"));
  ASSERT_TRUE(Type({kEnter, kEnter, Char('x'), kEsc}));
  EXPECT_EQ(ActiveHeader(), kEditHeader);
  EXPECT_EQ(CurrentUser.passwordCrc, old);

  // The field itself, at column 11 of its box: typed characters are masked.
  DrawBox(BoxStyleOf(Config), MenuTable()[static_cast<size_t>(engine_test::AnchorIn(22))].text, 10, 3, 25, 5);
  TypeText("geheim");
  fake->keys.push_back(kEnter);
  // Called directly, without the engine, so the finished field stays on the screen and its mask
  // can be read.
  EditField(table[kPasswordItem]);
  // Column 10 is the blank before the field, followed by one star for each of the six letters.
  EXPECT_EQ(Cells(4, 10, 7), " ******");
  EXPECT_EQ(WholeScreen().find("geheim"), std::string::npos);
  EXPECT_EQ(CurrentUser.passwordCrc, NameCrc32("geheim"));
}

TEST_F(UserEditorTest, PasswordDialogRunsThroughTheEngine) {
  OpenFirstUser();
  Select(EditEntryAt(0, 3));
  fake->keys.push_back(kEnter);  // "Password :"
  fake->keys.push_back(kEnter);  // "YES"
  TypeText("Neu1");
  // This Enter ends the password field, and the run goes on from there to the edit screen. The
  // checks below find the checksum in CurrentUser and the typed text nowhere on the screen.
  ASSERT_TRUE(Type({kEnter}));
  EXPECT_EQ(ActiveHeader(), kEditHeader) << "menu 20 drawn again";
  EXPECT_EQ(CurrentUser.passwordCrc, NameCrc32("Neu1"));
  EXPECT_EQ(WholeScreen().find("Neu1"), std::string::npos);
  EXPECT_EQ(Trimmed(Cells(3, 0, 24)), "Password : Not visible");
}

}  // namespace
