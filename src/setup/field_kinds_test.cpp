/*
 * Drives the field kinds through queued key presses and checks the stored value, the value text
 * and, for marks and the password, the cells on the screen. Items are built by hand on a test bar,
 * except the two choice buttons, which come from the real menu table. An item carries only a
 * binding, so what an edit or toggle changes lies in the globals Config and CurrentUser. Steps
 * within a test build on each other: the value one edit leaves is the start of the next.
 */
#include "setup/field_kinds.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/cp437.h"
#include "core/helpers.h"
#include "core/setup_config.h"
#include "setup/engine_test_support.h"
#include "setup/menu_engine.h"
#include "setup/menu_table_parts.h"
#include "support/fake_os.h"
#include "support/screen_cells.h"
#include "ui/screen.h"
#include "userbase/user_record.h"

namespace {

using namespace screentest;

using namespace menu;

// StartMenuEngine and ClearScreen run before each test, so the marks and stars read back from the
// screen come from the test itself. CurrentUser is zeroed here; a test sets the Config fields it
// depends on.
struct FieldKindsTest : ::testing::Test {
  ScopedFakeOs fake;
  void SetUp() override {
    ScreenLayoutDefaults();
    std::memset(&CurrentUser, 0, sizeof CurrentUser);
    StartMenuEngine(0);
    ClearScreen(0);
  }
  // The whole queue must be filled before EditField starts, because the edit loop reads its keys
  // from there until one ends it. `then` must therefore close the edit, with Enter unless the
  // caller says otherwise. The empty queue afterwards proves that the edit did not end before its
  // last key.
  void Edit(const MenuItem& item, std::string_view typed, std::initializer_list<os::KeyPress> then = {kEnter}) {
    for (char c : typed) fake->keys.push_back({static_cast<uint8_t>(c), 1});
    for (const os::KeyPress& k : then) fake->keys.push_back(k);
    EditField(item);
    EXPECT_TRUE(fake->keys.empty());
  }
};

// Column 2, row 5, 10 wide: the bar ends before column 12, and one blank column puts the value at
// 13.
constexpr Bar kBar{2, 5, 10};  // values from column 13

TEST_F(FieldKindsTest, NumbersArePulledIntoTheirRange) {
  // With `range = 2` a typed 31 becomes 30 and a 1 becomes 3. A typed 0 stays 0 only with
  // `dashForZero`, otherwise it also becomes 3. Words stop at 65535, and the third key argument of
  // the word items is the array element they edit.
  struct Case {
    MenuItem item;
    uint32_t start;
    const char* typed;
    uint32_t stored;
    const char* shown;
  } cases[] = {
      {NumberField(kByteField, kBar, Bind(&SetupConfig::RecentDays), 0, {.digits = 2, .range = 2, .dashForZero = true}, 0), 7, "31", 30, "30"},
      {NumberField(kByteField, kBar, Bind(&SetupConfig::RecentDays), 0, {.digits = 2, .range = 2, .dashForZero = true}, 0), 7, "1", 3, "3 "},
      {NumberField(kByteField, kBar, Bind(&SetupConfig::RecentDays), 0, {.digits = 2, .range = 2, .dashForZero = true}, 0), 7, "0", 0, "- "},
      {NumberField(kByteField, kBar, Bind(&SetupConfig::RecentDays), 0, {.digits = 2, .range = 2}, 0), 7, "0", 3, "3 "},
      {NumberField(kWordField, kBar, Bind(&SetupConfig::GroupLevels), 1, {.digits = 5}, 0), 10, "70000", 65535, "65535"},
      {NumberField(kWordField, kBar, Bind(&SetupConfig::MessageAreas), 2, {.digits = 4, .range = 1}, 0), 5, "0", 1, "1   "},
      {NumberField(kWordField, kBar, Bind(&SetupConfig::MessageAreas), 2, {.digits = 4, .range = 1}, 0), 5, "250", 250, "250 "},
      // A letter as first key empties the field and is not taken.
      {NumberField(kWordField, kBar, Bind(&SetupConfig::GroupLevels), 0, {.digits = 5}, 0), 123, "a5", 5, "5    "},
      // Past the last position of a full field the cursor wraps to the first.
      {NumberField(kWordField, kBar, Bind(&SetupConfig::GroupLevels), 0, {.digits = 3}, 0), 1, "4567", 756, "756"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    uint8_t* target = nullptr;
    // The binding is no pointer, so the test finds the storage behind it itself. A case on another
    // binding needs its own branch here.
    if (c.item.param == Bind(&SetupConfig::RecentDays)) target = &Config.RecentDays;
    if (c.item.kind == kWordField)
      target = reinterpret_cast<uint8_t*>(c.item.param == Bind(&SetupConfig::GroupLevels) ? Config.GroupLevels : Config.MessageAreas);
    if (c.item.kind == kByteField)
      *target = static_cast<uint8_t>(c.start);
    else
      SetWordElement(target, c.item.arg, static_cast<uint16_t>(c.start));
    Edit(c.item, c.typed);
    uint32_t stored = c.item.kind == kByteField ? *target : GetWordElement(target, c.item.arg);
    EXPECT_EQ(stored, c.stored);
    // The value text may come without trailing blanks, so it is padded to the width of `shown`,
    // which must not be the shorter of the two.
    EXPECT_EQ(FieldValueText(c.item) + std::string(std::strlen(c.shown) - FieldValueText(c.item).size(), ' '), c.shown);
  }
  // Esc keeps the value.
  MenuItem word = NumberField(kWordField, kBar, Bind(&SetupConfig::GroupLevels), 0, {.digits = 5}, 0);
  Config.GroupLevels[0] = 42;
  Edit(word, "99", {kEsc});
  EXPECT_EQ(Config.GroupLevels[0], 42);
}

TEST_F(FieldKindsTest, TextsPathsAndTheirLimits) {
  MenuItem text = TextLike(kTextField, kBar, Bind(&SetupConfig::LocalConnectText), 0, 8, 0);
  Config.LocalConnectText = "Local";
  Edit(text, "  Lokal  ");
  EXPECT_EQ(Config.LocalConnectText.str(), "Lokal");
  // Texts insert where numbers overwrite: after 12345678 the 9 goes in at the front, pushes the
  // rest right and drops the 8. Overwriting would give 92345678.
  Edit(text, "123456789");
  EXPECT_EQ(Config.LocalConnectText.str(), "91234567") << "full: the cursor wraps, the end falls off";

  MenuItem path = TextLike(kPathField, kBar, Bind(&SetupConfig::SystemPaths), 1, 66, 0);
  Config.SystemPaths[1] = "C:\\OLD\\";
  // The first typed character empties the old path, and small letters are stored as capitals.
  Edit(path, "c:\\ra\\txt\\");
  EXPECT_EQ(Config.SystemPaths[1].str(), "C:\\RA\\TXT\\");
  EXPECT_EQ(Config.SystemPaths[0].str(), "") << "the neighbour element is untouched";
  Config.SystemPaths[1] = "C:\\OLD";
  Edit(path, "", {kRight, kEnter});  // a first key that moves keeps the text
  EXPECT_EQ(Config.SystemPaths[1].str(), "C:\\OLD");
}

TEST_F(FieldKindsTest, FlagsAndConditionsTakeSpace) {
  MenuItem flags = TextLike(kFlagsField, kBar, kBindSampleUser, 2, 8, 0);
  Config.SampleUserFlags[2] = 0x80;
  // Bit 0 is the leftmost place. Space switches it on (0x01), x sets the next one (0x02), and the
  // 0x80 from before stays: 0x83.
  Edit(flags, "", {kSpace, kRight, {'x', 1}, kEnter});
  EXPECT_EQ(Config.SampleUserFlags[2], 0x83);
  EXPECT_EQ(FieldValueText(flags), "XX-----X");

  MenuItem conditions = TextLike(kFlagFilterField, kBar, kBindFlagConditions, 16, 8, 0);
  // Space steps a place from "-" to X to O. Two presses make the first place O, one makes the
  // second X, and the letter o sets the third directly. X goes to `mustBeSet` (0x02), O to
  // `mustBeClear` (0x01 + 0x04).
  Edit(conditions, "", {kSpace, kSpace, kRight, kSpace, kRight, {'o', 1}, kEnter});
  EXPECT_EQ(Config.StatsFlagFilter.mustBeSet[0], 0x02);
  EXPECT_EQ(Config.StatsFlagFilter.mustBeClear[0], 0x05);
  EXPECT_EQ(FieldValueText(conditions), "OXO-----");
  EXPECT_EQ(Config.GlobalSelectFlags.mustBeSet[0], 0) << "other conditions untouched";
}

TEST_F(FieldKindsTest, DatesAndTimesKeepTheirSeparators) {
  MenuItem date = TextLike(kDateField, kBar, Bind(&UserRecord::birthDate), 0, 8, 0);
  CurrentUser.birthDate = "12-25-95";
  // Unlike in a text, the first key does not empty the field. The 3 takes the first place, Del
  // removes the old digit after it, and the month is left with one digit.
  Edit(date, "3", {kDel, kEnter});
  EXPECT_EQ(CurrentUser.birthDate.str(), "03-25-95") << "a lone digit gets its zero";
  Edit(date, "0704", {kEnter});
  EXPECT_EQ(CurrentUser.birthDate.str(), "07-04-95") << "the cursor skips the separators";
  // Insert mode: a digit pushes within its group only.
  Edit(date, "", {kIns, {'1', 1}, kEnter});
  // The 1 turns 07 into 10; the 7 falls out at the separator instead of moving into the day.
  EXPECT_EQ(CurrentUser.birthDate.str(), "10-04-95");
  SetBit(Config.OptionBits, kOptDateFormatDMY, 1);
  EXPECT_EQ(FieldValueText(date), "04.10.95");
  Edit(date, "2512");
  EXPECT_EQ(CurrentUser.birthDate.str(), "12-25-95") << "typed as DD.MM.YY, stored as MM-DD-YY";
  CurrentUser.birthDate = "13-45-95";
  EXPECT_EQ(FieldValueText(date), "Invalid ");

  MenuItem time = TextLike(kTimeField, kBar, kBindUserLastTime, 0, 5, 0);
  CurrentUser.lastTime = "12:30";
  Edit(time, "0945");
  EXPECT_EQ(CurrentUser.lastTime.str(), "09:45");
}

TEST_F(FieldKindsTest, PasswordIsNeverShown) {
  MenuItem password = TextLike(kPasswordField, kBar, kBindUserPassword, 0, 15, 0);
  Edit(password, "Geheim");
  EXPECT_EQ(CurrentUser.passwordCrc, NameCrc32("Geheim"));
  // One star for each of the six typed characters. Only the checksum is stored, so the value text
  // has nothing to show.
  EXPECT_EQ(RowText(5, 13, 6), "******");
  EXPECT_EQ(FieldValueText(password), "");
}

TEST_F(FieldKindsTest, TogglesChoicesAndCycles) {
  MenuItem check = CheckBox({4, 6, 10}, Bind(&SetupConfig::OptionBits), 22, 0);
  ToggleField(check, 0);
  EXPECT_TRUE(Option(22));
  EXPECT_EQ(RowText(6, 4, 1), "√");
  ToggleField(check, 0);
  EXPECT_EQ(RowText(6, 4, 1), "·");

  MenuItem tri = TriStateBox({4, 7, 10}, kBindGlobalAttributes, 3, 0);
  std::string seen;
  // Starting from "-", three steps go once round, so the last one must also take the bit out of
  // the mask again.
  for (int i = 0; i < 3; ++i) {
    ToggleField(tri, 0);
    seen += RowText(7, 4, 1);
  }
  EXPECT_EQ(seen, "XO-");
  EXPECT_EQ(Config.GlobalAttributeChange.mask, 0) << "back at \"-\": the bit is not changed";

  // The Messages screen's two buttons: exactly one mark after either is chosen.
  int header = engine_test::HeaderOf(14);
  // Handle stores 2 and puts the mark in row 4, Name stores 1 and puts it in row 3. The real
  // header is passed because the button not chosen must be redrawn too.
  for (int chosen : {1, 0}) {
    ToggleField(MenuTable()[static_cast<size_t>(engine_test::EntryLabelled(14, chosen ? "Handle" : "Name"))], header);
    EXPECT_EQ(Config.MessageAddressing, chosen + 1);
    EXPECT_EQ(RowText(3, 3, 1), chosen == 0 ? "√" : "·");
    EXPECT_EQ(RowText(4, 3, 1), chosen == 1 ? "√" : "·");
  }

  MenuItem sex = CycleField(kSexField, kBar, Bind(&UserRecord::sex), 0, 0, 2, 0);
  // Starting at the upper limit shows the wrap to the lower one: 2 goes to 0 here, while the date
  // format below goes from 4 to 1 and never reaches 0.
  CurrentUser.sex = 2;
  ToggleField(sex, 0);
  EXPECT_EQ(CurrentUser.sex, 0);
  EXPECT_EQ(FieldValueText(sex), "Unknown");
  MenuItem format = CycleField(kDateFormatField, kBar, Bind(&UserRecord::dateFormat), 0, 1, 4, 0);
  CurrentUser.dateFormat = 4;
  ToggleField(format, 0);
  EXPECT_EQ(CurrentUser.dateFormat, 1);
  EXPECT_EQ(FieldValueText(format), "DD-MM-YY ");
}

TEST_F(FieldKindsTest, AFieldBeyondItsBindingDoesNothing) {
  MenuItem tooFar = TextLike(kPathField, kBar, Bind(&SetupConfig::SystemPaths), 6, 66, 0);  // there are six paths
  EXPECT_FALSE(FieldFits(tooFar));
  SetupConfig before = Config;
  // No keys at all, not even a closing one: the edit has to return before it reads any. Comparing
  // the whole of Config also shows a write that lands in a neighbouring field.
  Edit(tooFar, "", {});
  EXPECT_EQ(std::memcmp(&before, &Config, sizeof Config), 0);
  EXPECT_FALSE(FieldFits(CheckBox(kBar, static_cast<Binding>(26), 0, 0)));  // binds nothing
}

}  // namespace
