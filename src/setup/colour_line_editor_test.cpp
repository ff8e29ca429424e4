// The coloured-line editor on scripted keys: typing, the character sets, the
// colour keys and gradients, the legend, and what is stored on leaving.
#include "setup/colour_line_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "core/setup_config.h"
#include "setup/field_bindings.h"
#include "setup/menu_engine.h"
#include "support/fake_os.h"
#include "support/screen_cells.h"
#include "ui/screen.h"

namespace {

using namespace screentest;

using namespace menu;
using Bytes = std::vector<uint8_t>;

const os::KeyPress kAltA = Extended(0x1E), kAltF = Extended(0x21), kAltB = Extended(0x30), kAltU = Extended(0x16),
    kCtrlUp = Extended(0x8D), kCtrlDown = Extended(0x91), kCtrlLeft = Extended(0x73), kCtrlRight = Extended(0x74);
// Alt+1 is 0x78 and Alt+8 is 0x7F. The range of n is not checked.
os::KeyPress AltDigit(int n) { return Extended(static_cast<uint8_t>(0x77 + n)); }
os::KeyPress AltF(int n) { return Extended(static_cast<uint8_t>(0x67 + n)); }
// F1 to F10 follow each other from 0x3B to 0x44, but F11 lies apart at 0x85 and needs a case of
// its own.
os::KeyPress F(int n) { return Extended(n == 11 ? 0x85 : static_cast<uint8_t>(0x3A + n)); }

// Layout line n sits on screen row n and starts in column 1, so its 79 characters end at the right
// edge. Its text is element 2n, and the editor finds the colours in 2n + 1.
MenuItem LayoutLine(int n) { return TextLike(kColourLineField, {1, n, 79}, kBindLayoutLines, 2 * n, 79, 0); }

std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }
Bytes AsBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Fills the same pair of elements that the editor loads. The two lengths may differ on purpose, to
// test how colours are cut to the text.
void SetLine(int n, std::string_view chars, const Bytes& attrs) {
  SetStringElement(LayoutBuffer, 2 * n, 79, chars);
  SetStringElement(LayoutBuffer, 2 * n + 1, 79, Text(attrs));
}
std::string CharsOf(int n) { return GetStringElement(LayoutBuffer, 2 * n, 79); }
Bytes AttrsOf(int n) { return AsBytes(GetStringElement(LayoutBuffer, 2 * n + 1, 79)); }

// Runs a hook before every key is read, to look at the screen mid-edit.
struct PeekingOs : FakeOs {
  std::function<void()> beforeKey;
  os::KeyPress ReadKey() override {
    if (beforeKey) beforeKey();
    return FakeOs::ReadKey();
  }
};

struct ColourLineEditorTest : ::testing::Test {
  ScopedFakeOs fake;
  void SetUp() override {
    ScreenLayoutDefaults();
    StartMenuEngine(0);
    ClearScreen(0);
    std::memset(LayoutBuffer, 0, sizeof LayoutBuffer);
    Engine.drawing = DrawingState{};
  }
  // Adds the keys behind those already queued and runs the editor once. The list must end with a
  // key that leaves the editor, and the check for an empty queue catches an editor that left too
  // early.
  void Edit(const MenuItem& item, std::initializer_list<os::KeyPress> keys) {
    for (const os::KeyPress& k : keys) fake->keys.push_back(k);
    EditColourLine(item, Engine.drawing);
    EXPECT_TRUE(fake->keys.empty());
  }
};

// Each case starts from stored characters and colours and compares both after Enter. Foreground 14
// on background 1 gives 0x1E, and -1 keeps that half of the old colour: 0x9A with foreground 3 and
// no background becomes 0x93, still blinking.
TEST_F(ColourLineEditorTest, TypedCharactersTakeTheCurrentColours) {
  struct Case {
    const char* what;
    std::string chars;
    Bytes attrs;
    int cursor;
    bool insert;
    int foreground, background;
    std::vector<os::KeyPress> keys;
    std::string storedChars;
    Bytes storedAttrs;
  } cases[] = {
      {"overwrite", "abc", {1, 2, 3}, 2, false, 14, 1, {Char('X')}, "aXc", {1, 0x1E, 3}},
      {"insert moves the colours along", "abc", {1, 2, 3}, 3, true, 14, 1, {Char('X')}, "abXc", {1, 2, 0x1E, 3}},
      {"foreground kept", "abc", {0x1A, 0x2B, 0x3C}, 2, false, -1, 4, {Char('X')}, "aXc", {0x1A, 0x4B, 0x3C}},
      {"background and blink kept", "abc", {1, 0x9A, 3}, 2, false, 3, -1, {Char('X')}, "aXc", {1, 0x93, 3}},
      {"a background clears blink", "abc", {1, 0x9A, 3}, 2, false, -1, 2, {Char('X')}, "aXc", {1, 0x2A, 3}},
      {"appended to an empty line", "", {}, 1, false, 15, 0, {Char('h'), Char('i')}, "hi", {0x0F, 0x0F}},
      {"a full line in insert mode drops its end", std::string(79, 'z'), Bytes(79, 5), 1, true, 15, 0,
       {Char('A')}, "A" + std::string(78, 'z'), [] { Bytes b(79, 5); b[0] = 0x0F; return b; }()},
      {"Del takes the colour with it", "abc", {1, 2, 3}, 2, false, 15, 0, {kDel}, "ac", {1, 3}},
      {"Backspace too", "abc", {1, 2, 3}, 3, false, 15, 0, {kBackspace}, "ac", {1, 3}},
      {"the colours follow the text's length", "abcd", {1, 2, 3, 4, 5, 6}, 1, false, 15, 0, {}, "abcd", {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetLine(4, c.chars, c.attrs);
    // The next line's elements follow directly in the buffer, so a write past the edited line
    // would damage this text.
    SetLine(5, "next", {9, 9, 9, 9});
    Engine.drawing = DrawingState{0, c.foreground, c.background, c.cursor, c.insert};
    for (const os::KeyPress& k : c.keys) fake->keys.push_back(k);
    Edit(LayoutLine(4), {kEnter});
    EXPECT_EQ(CharsOf(4), c.storedChars);
    EXPECT_EQ(AttrsOf(4), c.storedAttrs);
    EXPECT_EQ(CharsOf(5), "next") << "the next line is untouched";
  }
}

TEST_F(ColourLineEditorTest, EscStoresNothingAndUpDownStoreAndStep) {
  SetLine(0, "abc", {1, 2, 3});
  Edit(LayoutLine(0), {Char('X'), kEsc});
  EXPECT_EQ(CharsOf(0), "abc");
  EXPECT_EQ(AttrsOf(0), (Bytes{1, 2, 3}));

  // The cursor and the insert mode carry over to the next line.
  SetLine(1, "wxyz", {7, 7, 7, 7});
  // The 'X' typed before Esc has moved the cursor, and leaving does not put it back, so it is set
  // to the start here.
  Engine.drawing.cursor = 1;
  MenuStepDirection = 0;
  // Two steps right lead from 1 to 3, where Q is inserted, and the cursor ends at 4. Down must
  // both store the line and ask for a step forwards.
  Edit(LayoutLine(0), {kRight, kRight, kIns, Char('Q'), kDown});
  EXPECT_EQ(CharsOf(0), "abQc");
  EXPECT_EQ(MenuStepDirection, 1);
  EXPECT_EQ(Engine.drawing.cursor, 4);
  EXPECT_TRUE(Engine.drawing.insert);
  // Nothing is set up in between: R goes in at position 4 only because cursor and insert mode
  // survived. Its 0x0F shows the default foreground 15, and the colour behind it has moved along.
  Edit(LayoutLine(1), {Char('R'), kUp});
  EXPECT_EQ(CharsOf(1), "wxyRz");
  EXPECT_EQ(AttrsOf(1), (Bytes{7, 7, 7, 0x0F, 7}));
  EXPECT_EQ(MenuStepDirection, -1);
}

// The keypad keys are laid out like the pieces they draw: 7 is the upper left corner (number 1), 8
// the junction at the top (10) and 5 the cross (11). The same digit with a top-row scan code must
// stay a digit.
TEST_F(ColourLineEditorTest, FunctionAndKeypadKeysPlaceTheSetCharacters) {
  struct Case {
    int set;
    std::vector<os::KeyPress> keys;
    const char* stored;  // UTF-8
    int setAfter;
  } cases[] = {
      {0, {F(1)}, "┌", 0},
      {1, {F(11)}, "╬", 1},
      {0, {AltF(3), F(1)}, "╒", 2},
      {2, {AltF(5), F(9)}, "■", 4},
      {3, {AltF(1), F(5)}, "─", 0},
      {4, {{'7', 0x47}}, "░", 4},
      {2, {{'5', 0x4C}}, "╪", 2},
      {3, {{'+', 0x4E}}, "║", 3},
      {1, {{'0', 0x52}, {'8', 0x48}}, "═╦", 1},
      {1, {{'7', 0x08}}, "7", 1},   // the top row types digits
      {1, {{0xB3, 0}}, "│", 1},     // typed as Alt + keypad number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    SetLine(2, "", {});
    // Foreground 12 on background 1 is the 0x1C expected below, once for each stored character,
    // whether it came from a set or was typed.
    Engine.drawing = DrawingState{c.set, 12, 1, 1, false};
    for (const os::KeyPress& k : c.keys) fake->keys.push_back(k);
    Edit(LayoutLine(2), {kEnter});
    EXPECT_EQ(cp437::ToUtf8(CharsOf(2)), c.stored);
    EXPECT_EQ(AttrsOf(2), Bytes(CharsOf(2).size(), 0x1C));
    EXPECT_EQ(Engine.drawing.characterSet, c.setAfter);
  }
}

// The key acts on the middle one of three characters, so a colour written one place off would show
// in 0x11 or 0x33. Keys that paint move the cursor on to 3; those that only pick or step a colour
// leave it at 2. Blink has to survive Alt+B, as in 0x9A with background 5 giving 0xDA.
TEST_F(ColourLineEditorTest, ColourKeys) {
  struct Case {
    const char* what;
    os::KeyPress key;
    uint8_t old;
    int foreground, background;
    uint8_t stored;
    int foregroundAfter, backgroundAfter, cursorAfter;
  } cases[] = {
      {"Alt+A", kAltA, 0x12, 14, 3, 0x3E, 14, 3, 3},
      {"Alt+A keeps blink", kAltA, 0x92, 14, 3, 0xBE, 14, 3, 3},
      {"Alt+A with keep", kAltA, 0x12, -1, 0, 0x7F, -1, 0, 3},
      {"Alt+F", kAltF, 0x9A, 3, 5, 0x93, 3, 5, 3},
      {"Alt+F with keep", kAltF, 0x1A, -1, 5, 0x0F, -1, 5, 3},
      {"Alt+B keeps blink", kAltB, 0x9A, 3, 5, 0xDA, 3, 5, 3},
      {"Alt+B", kAltB, 0x1A, 3, 0, 0x0A, 3, 0, 3},
      {"Alt+U picks up", kAltU, 0x9C, 3, 5, 0x9C, 12, 1, 2},
      {"Ctrl+Up", kCtrlUp, 0x22, 4, 5, 0x22, 5, 5, 2},
      {"Ctrl+Up past 15", kCtrlUp, 0x22, 15, 5, 0x22, -1, 5, 2},
      {"Ctrl+Up from keep", kCtrlUp, 0x22, -1, 5, 0x22, 0, 5, 2},
      {"Ctrl+Down to keep", kCtrlDown, 0x22, 0, 5, 0x22, -1, 5, 2},
      {"Ctrl+Down from keep", kCtrlDown, 0x22, -1, 5, 0x22, 15, 5, 2},
      {"Ctrl+Right past 7", kCtrlRight, 0x22, 4, 7, 0x22, 4, -1, 2},
      {"Ctrl+Right from keep", kCtrlRight, 0x22, 4, -1, 0x22, 4, 0, 2},
      {"Ctrl+Left from keep", kCtrlLeft, 0x22, 4, -1, 0x22, 4, 7, 2},
      {"Ctrl+Left", kCtrlLeft, 0x22, 4, 3, 0x22, 4, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetLine(3, "abc", {0x11, c.old, 0x33});
    Engine.drawing = DrawingState{0, c.foreground, c.background, 2, false};
    Edit(LayoutLine(3), {c.key, kEnter});
    EXPECT_EQ(AttrsOf(3), (Bytes{0x11, c.stored, 0x33}));
    EXPECT_EQ(CharsOf(3), "abc");
    EXPECT_EQ(Engine.drawing.foreground, c.foregroundAfter);
    EXPECT_EQ(Engine.drawing.background, c.backgroundAfter);
    EXPECT_EQ(Engine.drawing.cursor, c.cursorAfter);
  }
}

// The two spaces take the third and fourth colour of "ab", and c starts again with the first. In
// gradient 1 the word "cdefghi" is longer than the six steps, so i and the space after it repeat
// the last colour, 8.
TEST_F(ColourLineEditorTest, GradientsStartAgainAtEveryWord) {
  struct Case {
    int key;
    Bytes stored;
  } cases[] = {
      // a  b  _  _  c  d  e  f  g  h  i  _  j
      {1, {15, 15, 7, 7, 15, 15, 7, 7, 8, 8, 8, 8, 15}},
      {3, {15, 11, 11, 3, 15, 11, 11, 3, 3, 3, 3, 3, 15}},
      {7, {12, 12, 12, 4, 12, 12, 12, 4, 4, 4, 4, 4, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    SetLine(6, "ab  cdefghi j", Bytes(13, 0x70));
    Edit(LayoutLine(6), {AltDigit(c.key), kEnter});
    EXPECT_EQ(AttrsOf(6), c.stored);
  }

  SetLine(6, std::string(79, 'x'), Bytes(79, 0x70));
  Edit(LayoutLine(6), {AltDigit(8), kEnter});
  Bytes attrs = AttrsOf(6);
  ASSERT_EQ(attrs.size(), 79u);
  // Checks the first and last position of each colour band, so a limit that is off by one is
  // caught at 10/11, 35/36 or 68/69.
  for (auto [position, colour] : {std::pair{1, 12}, {10, 12}, {11, 4}, {35, 4}, {36, 6}, {68, 6}, {69, 8}, {79, 8}})
    EXPECT_EQ(attrs[static_cast<size_t>(position - 1)], colour) << position;
}

TEST_F(ColourLineEditorTest, LegendShowsColoursAndSetWhileEditing) {
  PeekingOs peeking;
  // Replaces the fixture's fake for this test. Edit can't be used meanwhile, because it puts its
  // keys in the other queue.
  os::Install(peeking.AsSeam());
  // Fills the legend rows with 'x', so that cells the editor leaves alone can be told from those
  // it blanks.
  for (int row : {20, 21, 22})
    for (int c = 0; c < 80; ++c) Screen[row * 80 + c] = os::Cell{'x', 3};
  std::vector<std::vector<os::Cell>> seen;
  // Copies rows 20 to 22 just before a key is read, when the drawing for that round is complete.
  // Two keys give two pictures, with the cursor on the first and then the second character.
  peeking.beforeKey = [&] { seen.emplace_back(Screen + 20 * 80, Screen + 23 * 80); };
  SetLine(0, "abc", {0x35, 0x9C, 0x07});
  // Foreground 9 puts the current marker in column 3 * 9 + 33 = 60; background -1 puts it in
  // column 30, at the word "old".
  Engine.drawing = DrawingState{1, 9, -1, 1, false};
  peeking.keys = {kRight, kEsc};
  EditColourLine(LayoutLine(0), Engine.drawing);
  // Put back before the first ASSERT, which could leave the test early while the seam still points
  // at the local `peeking`.
  os::Install(fake.fake.AsSeam());
  ASSERT_EQ(seen.size(), 2u);

  auto cell = [](const std::vector<os::Cell>& rows, int row, int column) { return rows[(row - 20) * 80 + column]; };
  // Marker columns: under the cursor (attribute 8) and current (15) on rows 20 and 22.
  struct Marks {
    // The first character's 0x35 has foreground 5 and background 3, columns 48 and 42. The
    // second's 0x9C has foreground 12 and, without blink, background 1, columns 69 and 36.
    int foregroundUnder, backgroundUnder;
  } marks[] = {{48, 42}, {69, 36}};
  for (size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    for (int c = 30; c < 80; ++c) {
      os::Cell top = cell(seen[k], 20, c), bottom = cell(seen[k], 22, c);
      uint8_t wantTop = c == 60 || c == marks[k].foregroundUnder ? 0x1F : ' ';
      uint8_t wantBottom = c == 30 || c == marks[k].backgroundUnder ? 0x1E : ' ';
      EXPECT_EQ(top.character, wantTop) << c;
      EXPECT_EQ(bottom.character, wantBottom) << c;
      if (c == marks[k].foregroundUnder) {
        EXPECT_EQ(top.attribute, 8);
      }
      if (c == 60) {
        EXPECT_EQ(top.attribute, 15);
      }
      if (c == marks[k].backgroundUnder) {
        EXPECT_EQ(bottom.attribute, 8);
      }
      if (c == 30) {
        EXPECT_EQ(bottom.attribute, 15);
      }
    }
    // Column 29 is just left of the markers, and clearing the row must not reach it. Column 5 of
    // the set's row is checked below because only every second column there belongs to the editor.
    EXPECT_EQ(cell(seen[k], 20, 29).character, 'x');
    std::string set;
    for (int n = 0; n < 11; ++n) set += static_cast<char>(cell(seen[k], 21, 4 + 2 * n).character);
    EXPECT_EQ(cp437::ToUtf8(set), "╔╗╚╝═║╠╣╩╦╬");
    EXPECT_EQ(cell(seen[k], 21, 5).character, 'x');
  }
  // The line in its colours, the rest of the field in the field colour.
  EXPECT_EQ(Screen[1].attribute, 0x35);
  // The field starts in column 1, so column 3 is the third and last character and the field colour
  // begins at 4.
  EXPECT_EQ(Screen[3].attribute, 0x07);
  for (int c = 4; c < 80; ++c) EXPECT_EQ(Screen[c].attribute, kEditColour) << c;

  // Afterwards the markers and the set are gone.
  for (int c = 30; c < 80; ++c) {
    EXPECT_EQ(Screen[20 * 80 + c].character, ' ') << c;
    EXPECT_EQ(Screen[22 * 80 + c].character, ' ') << c;
  }
  for (int n = 0; n < 11; ++n) EXPECT_EQ(Screen[21 * 80 + 4 + 2 * n].character, ' ');
}

// Typing into a colour field only paints: x gives position 2 the colour 0x1E and moves on, and
// Alt+A does the same at 3. The three stored colours grow to eight, since the blocks fill the
// whole width and the padding in the field's colour is saved with them.
TEST_F(ColourLineEditorTest, ColourStringsEditOnlyTheirColours) {
  uint8_t* patterns = TargetOf(kBindColourPatterns).data;
  // The elements on either side get values of their own, to show that storing eight bytes stays
  // within element 1.
  SetStringElement(patterns, 0, 8, "\x01\x01");
  SetStringElement(patterns, 1, 8, "\x01\x02\x03");
  SetStringElement(patterns, 2, 8, "\x05");
  MenuItem pattern = TextLike(kColourField, {25, 9, 7}, kBindColourPatterns, 1, 8, 3);
  Engine.drawing = DrawingState{0, 14, 1, 2, false};
  Edit(pattern, {Char('x'), kAltA, kEnter});
  EXPECT_EQ(AsBytes(GetStringElement(patterns, 1, 8)), (Bytes{1, 0x1E, 0x1E, 0x4F, 0x4F, 0x4F, 0x4F, 0x4F}));
  EXPECT_EQ(GetStringElement(patterns, 0, 8), "\x01\x01");
  EXPECT_EQ(GetStringElement(patterns, 2, 8), "\x05");
  for (int c = 33; c < 41; ++c) EXPECT_EQ(Screen[9 * 80 + c].character, 0xFE) << c;
}

TEST_F(ColourLineEditorTest, EachFieldEditsAtItsValueColumn) {
  struct Case {
    const char* what;
    MenuItem item;
    int column;
    uint8_t shown;
  } cases[] = {
      {"layout line", LayoutLine(7), 1, 'Q'},
      {"user list line", TextLike(kColourLineField, {0, 5, 80}, kBindEditorLines, 2, 80, 0), 0, 'Q'},
      {"title marker", TextLike(kColourLineField, {25, 3, 14}, kBindTitleMarkers, 0, 2, 2, kEditColour, true), 40, 'Q'},
      {"bar colour", TextLike(kColourField, {0, 10, 6}, kBindBarColours, 1, 1, 3), 7, 0xFE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Leftovers of the case before could otherwise pass for what this one should draw.
    ClearScreen(0);
    Engine.drawing = DrawingState{0, 14, 1, 1, false};
    // The typed character is drawn at the start of the round that reads Esc, so it stays visible
    // although nothing is stored. A colour field shows its block, 0xFE, in place of the Q.
    Edit(c.item, {Char('Q'), kEsc});
    const os::Cell& cell = Screen[c.item.y * 80 + c.column];
    EXPECT_EQ(cell.character, c.shown);
    EXPECT_EQ(cell.attribute, 0x1E);
  }
  // A field reaching past its binding edits nothing and reads no key.
  fake->keys = {Char('Q'), kEnter};
  // Called directly, because Edit expects an empty queue and here both keys must still be waiting:
  // the editor has to return before it reads any.
  EditColourLine(TextLike(kColourField, {0, 10, 6}, kBindBarColours, 3, 1, 3), Engine.drawing);
  EditColourLine(LayoutLine(12), Engine.drawing);
  EXPECT_EQ(fake->keys.size(), 2u);
}

}  // namespace
