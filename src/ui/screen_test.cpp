#include "ui/screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "core/cp437.h"
#include "core/setup_config.h"
#include "support/fake_os.h"
#include "support/screen_cells.h"

namespace {

using namespace screentest;

os::Cell& At(int column, int row) { return Screen[row * kScreenColumns + column]; }

struct ScreenTest : ::testing::Test {
  ScopedFakeOs fake;
  void SetUp() override {
    ScreenLayoutDefaults();
    ClearScreen(0x07);
  }
  // A frame whose every template cell is told apart: character "0".."9" by
  // column, attribute 0x10 * row + column.
  void DistinctTemplate() {
    // Row and column can both be read back from one cell: template row 3, column 7 gives character
    // '7' and attribute 0x37.
    for (int m = 0; m < 6; ++m) {
      Config.FrameTemplate[m].text.assign("0123456789");
      Config.FrameTemplate[m].colours.length = 10;
      for (int o = 0; o < 10; ++o) Config.FrameTemplate[m].colours.chars[o] = static_cast<char>(0x10 * m + o);
    }
  }
  void Pattern(int n, std::string_view attributes) {
    Config.ColourPatterns[n].assign(attributes);
  }
};

TEST_F(ScreenTest, BareBoxStretchesTheTemplate) {
  DistinctTemplate();
  DrawBoxText(BoxStyleOf(Config), "\x1c", 3, 2, 16, 8);  // 17 x 9 cells from column 2, row 1 (0-based)
  for (int j = 0; j <= 8; ++j) {
    int m = j == 0 ? 0 : 4 * j / 8 + 1;
    for (int k = 0; k <= 16; ++k) {
      int o = k == 0 ? 1 : 8 * k / 16 + 2;
      const os::Cell& cell = At(2 + k, 1 + j);
      ASSERT_EQ(cell.character, '0' + o - 1) << j << "," << k;
      ASSERT_EQ(cell.attribute, 0x10 * m + o - 1) << j << "," << k;
    }
  }
  EXPECT_EQ(At(19, 1).character, ' ');  // nothing beyond width + 1
  EXPECT_EQ(At(2, 10).character, ' ');  // nor below height + 1
  DrawBoxText(BoxStyleOf(Config), "\x1c", 1, 1, 0, 5);      // width 0: no box at all
  EXPECT_EQ(At(0, 0).character, ' ');
}

TEST_F(ScreenTest, TitleBlankShowsTheEdgeHardBlankShowsABlank) {
  Pattern(0, "\x1a\x1b\x1c");
  // Marker 0 "■ ", marker 1 " ■" by default.
  DrawBoxText(BoxStyleOf(Config), "\x0c\x1d\x1d" "Enter a\x1e" "new\x1d\x1d\x1c", 1, 1, 30, 3);
  std::string top = RowBytes(0, 0, 31);
  EXPECT_EQ(cp437::ToUtf8(top), "┌─■ Enter─a new ■─────────────┐");
  EXPECT_EQ(At(2, 0).attribute, 0x1F);  // marker colour
  // The gradient: 1, 2, 3 and then the last for the rest of a word;
  // the box blank restarts it, the hard blank does not.
  const uint8_t expected[] = {0x1A, 0x1B, 0x1C, 0x1C, 0x1C, 0x1F, 0x1A, 0x1B, 0x1C, 0x1C, 0x1C};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(At(4 + i, 0).attribute, expected[i]) << i;
}

TEST_F(ScreenTest, GradientOfLengthZeroUsesTheLengthByte) {
  Config.ColourPatterns[2].length = 0;
  std::memset(Config.ColourPatterns[2].chars, 0x4E, 8);
  DrawBoxText(BoxStyleOf(Config), "\x0e" "abc\x1c", 1, 1, 10, 2);
  EXPECT_EQ(RowBytes(0, 2, 3), "abc");
  for (int c = 2; c < 5; ++c) EXPECT_EQ(At(c, 0).attribute, 0);
}

TEST_F(ScreenTest, LineEndsRunsAndTheLeftColumn) {
  // From column 1 a new line resumes after three box cells ...
  DrawBoxText(BoxStyleOf(Config), "ab\x18" "cd\x19\x01" "e\x1a\x02" "f\x1c", 1, 1, 20, 3);
  EXPECT_EQ(RowBytes(0, 2, 2), "ab");
  EXPECT_EQ(At(4, 0).character, static_cast<uint8_t>("─"_cp.bytes[0]));  // rest of the row is box
  EXPECT_EQ(RowBytes(1, 3, 9), "cd  efff ");
  // ... from column 0 after one, and the left edge is clipped.
  ClearScreen(0x07);
  DrawBoxText(BoxStyleOf(Config), "ab\x18" "cd\x1c", 0, 1, 20, 3);
  EXPECT_EQ(RowBytes(0, 0, 3), "─ab"_cp.str());
  EXPECT_EQ(RowBytes(1, 0, 3), "cd "_cp.str());
  // The right edge is clipped too: nothing spills onto the next row.
  ClearScreen(0x07);
  DrawBoxText(BoxStyleOf(Config), "\x1c", 76, 1, 10, 2);
  EXPECT_EQ(At(79, 0).character, static_cast<uint8_t>("─"_cp.bytes[0]));
  EXPECT_EQ(At(0, 1).character, ' ');
}

// A box drawn again is drawn as its settings are now: each setting it reads,
// changed between two draws of the same box, shows in the second one.
TEST_F(ScreenTest, ABoxDrawnAgainShowsTheSettingsAsTheyAreNow) {
  const std::string_view text = "\x0c\x1d\x1d" "Title\x1c";
  struct Change {
    const char* what;
    std::function<void()> apply;
    int column, row;  // a cell it shows in (0-based)
  };
  const Change changes[] = {
      {"frame", [] { Config.FrameTemplate[5].text.chars[9] = 'Z'; }, 39, 10},
      {"frame colour", [] { Config.FrameTemplate[0].colours.chars[0] = 0x5A; }, 9, 4},
      {"title marker", [] { Config.TitleMarkers[0].text.chars[0] = 'M'; }, 11, 4},
      {"colour pattern", [] { Config.ColourPatterns[0].chars[0] = 0x3C; }, 13, 4},
  };
  for (const Change& change : changes) {
    ScreenLayoutDefaults();
    ClearScreen(0x07);
    DrawBoxText(BoxStyleOf(Config), text, 10, 5, 30, 6);
    const os::Cell before = At(change.column, change.row);
    change.apply();
    ClearScreen(0x07);
    DrawBoxText(BoxStyleOf(Config), text, 10, 5, 30, 6);
    const os::Cell after = At(change.column, change.row);
    EXPECT_TRUE(before.character != after.character || before.attribute != after.attribute) << change.what;
    // The same box somewhere else, and at column 1, is the same box.
    ClearScreen(0x07);
    DrawBoxText(BoxStyleOf(Config), text, 30, 20, 30, 6);
    EXPECT_EQ(At(change.column + 20, change.row + 15).character, after.character) << change.what;
    EXPECT_EQ(At(change.column + 20, change.row + 15).attribute, after.attribute) << change.what;
  }
  // Column 0 resumes a broken line sooner: not the same cells as column 1.
  ClearScreen(0x07);
  DrawBoxText(BoxStyleOf(Config), "ab\x18" "cd\x1c", 1, 1, 20, 3);
  EXPECT_EQ(RowBytes(1, 3, 2), "cd");
  ClearScreen(0x07);
  DrawBoxText(BoxStyleOf(Config), "ab\x18" "cd\x1c", 0, 1, 20, 3);
  EXPECT_EQ(RowBytes(1, 0, 2), "cd");
}

TEST_F(ScreenTest, DiskAccessBoxCarriesItsTitle) {
  DrawBox(BoxStyleOf(Config), 28, 10, 8, 30, 4);
  EXPECT_EQ(RowText(7, 9, 31), "┌─■ Plattenzugriff ■──────────┐");
  EXPECT_EQ(RowText(8, 9, 31), "│                             │");
}

TEST_F(ScreenTest, PictureDecoding) {
  DrawPictureText("\x0f\x11" "AB\x19\x01" "C\x1a\x02" "D\x18\x1b" "E\x17\x04" "F\x1c" "G", 3, 2);
  EXPECT_EQ(RowBytes(2, 3, 8), "AB  CDDD");
  for (int c = 3; c < 11; ++c) EXPECT_EQ(At(c, 2).attribute, 0x1F);
  EXPECT_EQ(At(3, 3).character, 'E');
  EXPECT_EQ(At(3, 3).attribute, 0x9F);  // blink toggled
  EXPECT_EQ(At(4, 3).attribute, 0xF4);  // new background, then foreground
  EXPECT_EQ(At(5, 3).character, ' ');   // the picture ended before "G"

  ClearScreen(0x07);
  DrawPicture(1, 5, 1);
  const uint8_t block = 0xDB;
  EXPECT_EQ(At(5, 1).character, block);  // the logo's "T"
  EXPECT_EQ(At(5, 1).attribute, 0x0F);
  EXPECT_EQ(At(33, 1).attribute, 0x0E);  // its "!"
  for (int r = 9; r < 25; ++r) EXPECT_EQ(RowBytes(r, 0, 80), std::string(80, ' ')) << r;
  EXPECT_EQ(ScreenText(200), "\x1c");
}

TEST_F(ScreenTest, WritersKeepWhatTheyDoNotWrite) {
  PaintBar(0, 3, 10, 0x30);
  WriteField("Hallo Welt", 0, 3, 5);
  WriteChars("xy", 6, 3);
  EXPECT_EQ(RowBytes(3, 0, 9), "Hallo xy ");
  EXPECT_EQ(At(4, 3).attribute, 0x30);
  WriteColoursPadded("\x01\x02", 0, 3, 4);
  const uint8_t attributes[] = {1, 2, 15, 15, 0x30};
  for (int c = 0; c < 5; ++c) EXPECT_EQ(At(c, 3).attribute, attributes[c]);
  ShowFieldText("ab", 0, 5, 4);
  EXPECT_EQ(RowBytes(5, 0, 5), "ab\xb0\xb0 ");
}

TEST_F(ScreenTest, SaveAndRestoreNestAndSurviveOverflow) {
  for (int i = 0; i < 4000; ++i) Screen[i] = os::Cell{static_cast<uint8_t>(i), static_cast<uint8_t>(i / 256)};
  os::Cell original[4000];
  std::memcpy(original, Screen, sizeof original);
  SaveArea(10, 5, 20, 4);
  DrawBox(BoxStyleOf(Config), 28, 11, 6, 20, 4);
  SaveArea(0, 0, 79, 24);  // 2000 more cells: beyond the store
  ClearScreen(0x70);
  RestoreArea();  // nothing saved, nothing restored
  EXPECT_EQ(At(0, 0).attribute, 0x70);
  RestoreArea();
  EXPECT_EQ(At(10, 5).character, original[5 * 80 + 10].character);
  EXPECT_EQ(At(30, 9).character, original[9 * 80 + 30].character);
  EXPECT_EQ(At(31, 9).attribute, 0x70);  // outside the rectangle
  RestoreArea();                         // empty stack
  ClearScreen(0x07);
  std::memcpy(Screen, original, sizeof original);
  for (int i = 0; i < 5; ++i) SaveArea(2 * i, i, 3, 3);  // the fifth is beyond four rectangles
  ClearScreen(0x07);
  for (int i = 0; i < 5; ++i) RestoreArea();
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 12; ++c) {
      bool covered = false;
      for (int i = 0; i < 4; ++i) covered |= c >= 2 * i && c <= 2 * i + 3 && r >= i && r <= i + 3;
      EXPECT_EQ(At(c, r).character, covered ? original[r * 80 + c].character : ' ') << c << "," << r;
    }
}

TEST_F(ScreenTest, KeyEvents) {
  // Function keys keep their scan code and get codes 21 to 31 for F1 to F11; F12 gets none. The
  // scan code tells the keypad '7' (code 1) from the one in the digit row (code 0). A 0xE0
  // character is turned into 0, so the separate arrow keys look like the keypad ones.
  struct Case {
    os::KeyPress key;
    KeyEvent event;
  } cases[] = {
      {{0, 0x3B}, {0, 0x3B, 21}}, {{0, 0x44}, {0, 0x44, 30}}, {{0, 0x85}, {0, 0x85, 31}},
      {{0, 0x86}, {0, 0x86, 0}},  {{'7', 0x47}, {'7', 0, 1}}, {{'5', 0x4C}, {'5', 0, 11}},
      {{'+', 0x4E}, {'+', 0, 6}}, {{'0', 0x52}, {'0', 0, 5}}, {{'7', 0x08}, {'7', 0, 0}},
      {{'a', 0x1E}, {'a', 1, 0}}, {{13, 0x1C}, {13, 1, 0}},  {{0x84, 0}, {0x84, 0, 0}},
      {{0xE0, 0x48}, {0, 0x48, 0}},
  };
  for (const Case& c : cases) fake->keys.push_back(c.key);
  for (const Case& c : cases) {
    KeyEvent e = ReadKeyEvent();
    EXPECT_EQ(e.character, c.event.character) << int(c.key.character) << "/" << int(c.key.scan);
    EXPECT_EQ(e.scan, c.event.scan) << int(c.key.character) << "/" << int(c.key.scan);
    EXPECT_EQ(e.code, c.event.code) << int(c.key.character) << "/" << int(c.key.scan);
  }
  EXPECT_EQ(ReadKeyEvent().character, 27);  // no keys left
  EXPECT_FALSE(PollKey());
  fake->keys.push_back({'x', 0x2D});
  // PollKey takes the key out of the queue instead of only looking at it.
  EXPECT_TRUE(PollKey());
  EXPECT_TRUE(fake->keys.empty());
}

// One EditStep per key; returns the last event.
KeyEvent Edit(FakeOs& fake, std::string& text, int max, int& cursor, uint8_t& flags,
              std::initializer_list<os::KeyPress> keys) {
  KeyEvent event;
  for (os::KeyPress k : keys) {
    // One key is queued per step because EditStep first shows the text and then reads a key. After
    // the last step the screen therefore still shows the text from before that key.
    fake.keys.push_back(k);
    EditStep(text, max, 5, 5, cursor, event, flags);
  }
  return event;
}


TEST_F(ScreenTest, EditStepTypesInsertsAndDeletes) {
  std::string text = "abc";
  int cursor = 0;
  uint8_t flags = 0x40;  // insert mode
  Edit(fake.fake, text, 10, cursor, flags, {kHome, kRight, Char('X')});
  EXPECT_EQ(text, "aXbc");
  EXPECT_EQ(cursor, 3);
  EXPECT_TRUE(flags & 0x08);
  Edit(fake.fake, text, 10, cursor, flags, {kIns, Char('Y')});  // overwrite now
  EXPECT_EQ(text, "aXYc");
  EXPECT_FALSE(flags & 0x40);
  Edit(fake.fake, text, 10, cursor, flags, {kBackspace});
  EXPECT_EQ(text, "aXc");
  EXPECT_EQ(cursor, 3);
  EXPECT_TRUE(flags & 0x80);
  EXPECT_FALSE(flags & 0x08);
  Edit(fake.fake, text, 10, cursor, flags, {kEnd, kDel});  // nothing at the end to delete
  EXPECT_EQ(text, "aXc");
  EXPECT_FALSE(flags & 0x80);
  Edit(fake.fake, text, 10, cursor, flags, {kHome, kDel, Char('z')});
  EXPECT_EQ(text, "zc");
  EXPECT_EQ(RowBytes(5, 5, 11), "Xc\xb0\xb0\xb0\xb0\xb0\xb0\xb0\xb0 ");  // shown before the last key
  MenuStepDirection = 0;
  KeyEvent last = Edit(fake.fake, text, 10, cursor, flags, {kUp});
  EXPECT_EQ(last.character, 13);
  EXPECT_EQ(MenuStepDirection, -1);
}

TEST_F(ScreenTest, EditStepCursorWrapsAtTheEdges) {
  // The end position is one past the text but at most the field length: 3 for "abc" in a field of
  // 3, and also 3 for "ab" in a field of 5.
  std::string text = "abc";
  int cursor = 3;
  uint8_t flags = 0;
  Edit(fake.fake, text, 3, cursor, flags, {kRight});
  EXPECT_EQ(cursor, 1);  // right at the last position of a full field
  Edit(fake.fake, text, 3, cursor, flags, {kLeft});
  EXPECT_EQ(cursor, 3);  // left at the first goes to the end
  text = "ab";
  cursor = 1;
  Edit(fake.fake, text, 5, cursor, flags, {kLeft});
  EXPECT_EQ(cursor, 3);  // after the end of a shorter text
  flags = 0x40;
  text = "abc";
  cursor = 2;
  Edit(fake.fake, text, 3, cursor, flags, {Char('X')});
  EXPECT_EQ(text, "aXb");  // inserting into a full field cuts its end
}

TEST_F(ScreenTest, EditStepClassesAndReplaceOnFirstKey) {
  struct Case {
    uint8_t characterClass;
    os::KeyPress key;
    bool accepted;
  } cases[] = {
      {0, Char('a'), true},  {0, {1, 0x1E}, false}, {0, {3, 0}, true},    {1, Char(' '), false},
      {1, Char('!'), true},  {2, Char('5'), true},  {2, Char('a'), false}, {3, Char('x'), true},
      {3, Char('O'), false}, {4, Char('o'), true},  {4, Char('-'), true},  {5, {0, 0x3B}, true},
      {5, {0, 0x85}, true},  {5, {0, 0x86}, false}, {0, {0, 0x3B}, false},
  };
  for (const Case& c : cases) {
    std::string text;
    int cursor = 0;
    uint8_t flags = c.characterClass;
    Edit(fake.fake, text, 10, cursor, flags, {c.key});
    EXPECT_EQ((flags & 0x08) != 0, c.accepted) << int(c.characterClass) << " " << int(c.key.character);
    EXPECT_EQ(text.size(), c.accepted ? 1u : 0u) << int(c.characterClass) << " " << int(c.key.character);
  }
  // Class 2 ignores a letter but it still empties the text under bit 4.
  std::string text = "123";
  int cursor = 0;
  // Digits only (2) plus replace on the first key (0x10).
  uint8_t flags = 0x12;
  Edit(fake.fake, text, 5, cursor, flags, {Char('a')});
  EXPECT_EQ(text, "");
  EXPECT_EQ(cursor, 1);
  // 0x38 covers accepted, replace-first and emptied. The refused letter uses up the replace
  // request, so the '4' that follows is simply typed into the empty field.
  EXPECT_EQ(flags & 0x38, 0x20);
  Edit(fake.fake, text, 5, cursor, flags, {Char('4')});
  EXPECT_EQ(text, "4");
  EXPECT_EQ(flags & 0x38, 0x08);
  // Cursor keys, Backspace and Enter keep the text and drop bit 4.
  for (os::KeyPress key : {kLeft, kBackspace, os::KeyPress{13, 0x1C}}) {
    text = "123";
    cursor = 0;
    flags = 0x12;
    Edit(fake.fake, text, 5, cursor, flags, {key});
    EXPECT_EQ(flags & 0x30, 0) << int(key.scan);
    EXPECT_NE(text, "") << int(key.scan);
  }
}

TEST_F(ScreenTest, BitsAndPackedStrings) {
  uint8_t bits[3] = {0, 0, 0};
  // Bit 10 is bit 2 of byte 1, hence 0x04; the result is the bit's new state.
  EXPECT_TRUE(ToggleBit(bits, 10));
  EXPECT_EQ(bits[1], 0x04);
  EXPECT_FALSE(ToggleBit(bits, 10));
  EXPECT_EQ(bits[1], 0);

  // An element of size 4 takes 5 bytes, its length byte first, so element 1 is bytes 5 to 9. The
  // 0xEE filler at bytes 4 and 10 shows that a cut text does not spill into its neighbours.
  uint8_t array[3 * 5];
  std::memset(array, 0xEE, sizeof array);
  SetStringElement(array, 1, 4, "abcdef");
  const uint8_t expected[5] = {4, 'a', 'b', 'c', 'd'};
  EXPECT_EQ(std::memcmp(array + 5, expected, 5), 0);
  EXPECT_EQ(array[4], 0xEE);
  EXPECT_EQ(array[10], 0xEE);
  SetStringElement(array, 2, 4, "x");
  EXPECT_EQ(array[12], 0);  // zero-filled behind the text
  EXPECT_EQ(GetStringElement(array, 1, 4), "abcd");
  array[0] = 200;  // a length beyond the element counts only up to its size
  EXPECT_EQ(GetStringElement(array, 0, 4).size(), 4u);

  uint8_t values[8] = {};
  // The index counts elements, not bytes: word 1 is bytes 2 and 3, long 1 is bytes 4 to 7, so the
  // two do not overlap.
  SetWordElement(values, 1, 0x1234);
  SetLongElement(values, 1, 0xA1B2C3D4);
  EXPECT_EQ(values[2], 0x34);
  EXPECT_EQ(values[4], 0xD4);
  EXPECT_EQ(values[7], 0xA1);
  EXPECT_EQ(GetWordElement(values, 1), 0x1234);
  EXPECT_EQ(GetLongElement(values, 1), 0xA1B2C3D4u);
  SetByteElement(values, 0, 9);
  EXPECT_EQ(GetByteElement(values, 0), 9);
}

TEST_F(ScreenTest, ReportWindowWrapsAndScrolls) {
  SetOutputWindow(3, 2, 7, 3);  // columns 2..6, rows 1..2 (0-based)
  ConsoleSetAttribute(0x0E);
  ConsoleWrite("abcde\nfghijk");
  EXPECT_EQ(RowBytes(1, 0, 8), "  fghij ");
  EXPECT_EQ(RowBytes(2, 0, 8), "  k     ");
  EXPECT_EQ(At(2, 2).attribute, 0x0E);
  EXPECT_EQ(At(3, 2).attribute, 0x0E);  // the blank row scrolled in
  ConsoleWrite("\nl");
  EXPECT_EQ(RowBytes(1, 0, 8), "  k     ");
  EXPECT_EQ(RowBytes(2, 0, 8), "  l     ");
  EXPECT_EQ(RowBytes(0, 0, 8), "        ");
  EXPECT_EQ(RowBytes(3, 0, 8), "        ");
  ConsoleClear();
  ConsoleWrite("m");
  EXPECT_EQ(RowBytes(1, 0, 8), "  m     ");
  EXPECT_EQ(RowBytes(2, 0, 8), "        ");
}

// Keeps what reaches the terminal.
struct TerminalFake : FakeOs {
  int presented = 0;
  int rows = 0;
  std::vector<os::Cell> shown;
  void PresentScreen(const os::Cell* cells, int r, int, int, int) override {
    ++presented;
    rows = r;
    shown.assign(cells, cells + r * kScreenColumns);
  }
  bool ShowsTheScreen() const {
    return std::memcmp(shown.data(), Screen, shown.size() * sizeof(os::Cell)) == 0;
  }
};

// A menu as the engine paints it: a cleared screen, a box, a label, the bar.
void PaintAMenu(uint8_t bar) {
  ClearScreen(0x07);
  DrawBoxText(BoxStyleOf(Config), "\x0c" "Menu\x1c", 10, 5, 30, 8);
  WriteChars("Entry", 12, 6);
  PaintBar(11, 6, 20, bar);
  SetCursorShape(0);
}

TEST(ScreenPresent, DrawingReachesTheTerminalOnceWhenAKeyIsAwaitedAndOnlyWhenChanged) {
  TerminalFake terminal;
  os::Install(terminal.AsSeam());
  ResetScreenState();
  ScreenLayoutDefaults();
  PaintAMenu(0x4F);
  PollKey();
  EXPECT_EQ(terminal.presented, 0);  // not a terminal
  terminal.outputIsTerminal = true;
  PaintAMenu(0x4F);
  PaintAMenu(0x4F);
  EXPECT_EQ(terminal.presented, 0);  // drawing alone sends nothing
  PollKey();
  EXPECT_EQ(terminal.presented, 1);
  EXPECT_TRUE(terminal.ShowsTheScreen());
  EXPECT_EQ(terminal.rows, 25);
  // The screens below repainted to the same cells: nothing to send.
  PaintAMenu(0x1F);
  PaintAMenu(0x4F);
  terminal.keys.push_back(os::KeyPress{'a', 0x1E});
  ReadKeyEvent();
  EXPECT_EQ(terminal.presented, 1);
  // A changed bar goes out at the next wait, as the screen stands then.
  PaintAMenu(0x1F);
  ReadKeyEvent();
  EXPECT_EQ(terminal.presented, 2);
  EXPECT_TRUE(terminal.ShowsTheScreen());
  EXPECT_EQ(terminal.shown[6 * kScreenColumns + 11].attribute, 0x1F);
  // A report line shows as it is written.
  ConsoleWrite("x");
  EXPECT_EQ(terminal.presented, 3);
  EXPECT_TRUE(terminal.ShowsTheScreen());
  os::Install({});
}

}  // namespace
