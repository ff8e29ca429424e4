/*
 * Checks the two directions of the terminal layer: bytes from a terminal turned into key presses,
 * and screen cells turned into bytes for a terminal. The key tests are tables of byte strings that
 * ExpectKeys decodes in one go and compares as hex text, while the tests for split input drive a
 * KeyDecoder with Push followed by Decode. The output tests feed what RenderCells returns to a
 * ModelTerminal, which works out the resulting picture, and ScreenDifference compares that picture
 * with the cells it was made from.
 */
#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace {

using os::KeyPress;
using os::terminal::DecodeKeys;
using os::terminal::KeyDecoder;

// Turns keys into hex pairs so that a failed comparison can be read: {'x', 0x2D} becomes "78/2D ".
// An empty list becomes "(none)", so a missing key still shows up as text in the failure message.
std::string Show(const std::vector<KeyPress>& keys) {
  std::string out;
  for (const KeyPress& k : keys) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02X/%02X ", k.character, k.scan);
    out += buffer;
  }
  return out.empty() ? "(none)" : out;
}

// Spells out control and non-ASCII bytes, so that a failure message does not send live escape
// sequences to the terminal showing the test output. The loop variable is unsigned because a
// signed char such as 0xC3 would be sign-extended by %02x and print as ffffffc3.
std::string Printable(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 27) out += "ESC";
    else if (c < 32 || c >= 127) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
      out += buffer;
    } else out += static_cast<char>(c);
  }
  return out;
}

// One row of a decoding table. The bytes are a std::string, not a C string, so that a NUL can be
// given as input. An empty key list means that the bytes must be swallowed without producing a
// key.
struct KeyCase {
  const char* term;
  std::string bytes;
  std::vector<KeyPress> keys;
};

// Decodes each row as complete input, so an Esc at its end counts as the Esc key and not as the
// start of something longer. EXPECT and not ASSERT: one wrong row must not hide the results of the
// rows after it.
void ExpectKeys(const std::vector<KeyCase>& cases) {
  for (const KeyCase& c : cases)
    EXPECT_EQ(Show(DecodeKeys(c.bytes, c.term)), Show(c.keys)) << c.term << ": " << Printable(c.bytes);
}

constexpr KeyPress X(uint8_t scan) { return KeyPress{0, scan}; }  // an extended key

constexpr const char* kXterm = "xterm-256color";

// Different spellings of one key must meet in one scan code: ESC O H, ESC [ H, ESC [ 1 ~ and ESC [
// 7 ~ all give 0x47. The parameter after the semicolon is one plus a bit mask of Shift 1, Alt 2
// and Ctrl 4, so 5 is Ctrl and 7 is Ctrl+Alt. Shift leaves Up at its plain code 0x48, and
// Ctrl+Alt+Up gives the same 0x98 as Alt+Up.
TEST(TerminalKeys, CursorBlockAndFunctionKeysWithTheirModifiers) {
  ExpectKeys({
      {kXterm, "\x1b[A", {X(0x48)}},        {kXterm, "\x1bOA", {X(0x48)}},
      {kXterm, "\x1bOB", {X(0x50)}},        {kXterm, "\x1b[D", {X(0x4B)}},
      {kXterm, "\x1bOC", {X(0x4D)}},        {kXterm, "\x1b[1;2A", {X(0x48)}},
      {kXterm, "\x1b[1;5A", {X(0x8D)}},     {kXterm, "\x1b[1;5B", {X(0x91)}},
      {kXterm, "\x1b[1;5D", {X(0x73)}},     {kXterm, "\x1b[1;5C", {X(0x74)}},
      {kXterm, "\x1b[1;3A", {X(0x98)}},     {kXterm, "\x1b[1;7A", {X(0x98)}},
      {kXterm, "\x1bOH", {X(0x47)}},        {kXterm, "\x1b[H", {X(0x47)}},
      {kXterm, "\x1b[1~", {X(0x47)}},       {kXterm, "\x1b[7~", {X(0x47)}},
      {kXterm, "\x1bOF", {X(0x4F)}},        {kXterm, "\x1b[4~", {X(0x4F)}},
      {kXterm, "\x1b[1;5H", {X(0x77)}},     {kXterm, "\x1b[1;5F", {X(0x75)}},
      {kXterm, "\x1b[5~", {X(0x49)}},       {kXterm, "\x1b[6~", {X(0x51)}},
      {kXterm, "\x1b[5;5~", {X(0x84)}},     {kXterm, "\x1b[6;5~", {X(0x76)}},
      {kXterm, "\x1b[2~", {X(0x52)}},       {kXterm, "\x1b[3~", {X(0x53)}},
      {kXterm, "\x1b[2;5~", {X(0x92)}},     {kXterm, "\x1b[3;5~", {X(0x93)}},
      {kXterm, "\x1bOP", {X(0x3B)}},        {kXterm, "\x1b[15~", {X(0x3F)}},
      {kXterm, "\x1b[21~", {X(0x44)}},      {kXterm, "\x1b[23~", {X(0x85)}},
      {kXterm, "\x1b[24~", {X(0x86)}},      {kXterm, "\x1b[1;2P", {X(0x54)}},
      {kXterm, "\x1b[15;2~", {X(0x58)}},    {kXterm, "\x1b[1;5P", {X(0x5E)}},
      {kXterm, "\x1b[21;5~", {X(0x67)}},    {kXterm, "\x1b[1;3P", {X(0x68)}},
      {kXterm, "\x1b[21;3~", {X(0x71)}},    {kXterm, "\x1b[23;2~", {X(0x87)}},
      {kXterm, "\x1b[24;5~", {X(0x8A)}},    {kXterm, "\x1b[24;3~", {X(0x8C)}},
      {kXterm, "\x1b[Z", {X(0x0F)}},
      // screen and tmux: the modified F-keys through the generic CSI forms
      // (screen) or their own terminfo numbers (tmux).
      {"screen", "\x1bOA", {X(0x48)}},      {"screen", "\x1b[1~", {X(0x47)}},
      {"screen", "\x1b[4~", {X(0x4F)}},     {"screen", "\x1b[1;3P", {X(0x68)}},
      {"screen", "\x1b[1;2P", {X(0x54)}},   {"screen", "\x1b[15;5~", {X(0x62)}},
      {"tmux-256color", "\x1b[1;3P", {X(0x68)}}, {"tmux-256color", "\x1b[1;5A", {X(0x8D)}},
      {"tmux-256color", "\x1b[23~", {X(0x85)}},
      // The Linux console: F1..F5 of its own, Shift+F3..F10 as F13..F20.
      {"linux", "\x1b[[A", {X(0x3B)}},      {"linux", "\x1b[[E", {X(0x3F)}},
      {"linux", "\x1b[17~", {X(0x40)}},     {"linux", "\x1b[25~", {X(0x56)}},
      {"linux", "\x1b[34~", {X(0x5D)}},     {"linux", "\x1b[1~", {X(0x47)}},
      {"linux", "\x1b[4~", {X(0x4F)}},      {"linux", "\x1b[A", {X(0x48)}},
      // rxvt's Shift and Ctrl forms of the six-key block.
      {"rxvt-unicode", "\x1b[7$", {X(0x47)}}, {"rxvt-unicode", "\x1b[2^", {X(0x92)}},
      {"rxvt-unicode", "\x1b[3$x", {X(0x53), {'x', 0x2D}}},
  });
}

// A typed character carries the scan code of the key it sits on, so 'a' and Ctrl+A (byte 1) share
// 0x1E. Alt drops the character and its case: ESC x and ESC X both give 0 with 0x2D. Characters
// that arrive as UTF-8 get scan code 0. A lead byte without its continuation is dropped alone, so
// the 'x' after \xc3 survives.
TEST(TerminalKeys, CharactersControlKeysAndAlt) {
  // Some literals are split, as in "\x1b" "a", because a hex escape takes in every hex digit that
  // follows; unsplit, the 'a' would become part of the escape's number.
  ExpectKeys({
      {kXterm, "a", {{'a', 0x1E}}},          {kXterm, "Z", {{'Z', 0x2C}}},
      {kXterm, "7", {{'7', 0x08}}},          {kXterm, "!", {{'!', 0x02}}},
      {kXterm, " ", {{' ', 0x39}}},          {kXterm, "\r", {{13, 0x1C}}},
      {kXterm, "\n", {{10, 0x1C}}},          {kXterm, "\x1b[13;5u", {{10, 0x1C}}},
      {kXterm, "\x1b[27;5;13~", {{10, 0x1C}}}, {kXterm, "\x7f", {{8, 0x0E}}},
      {kXterm, "\x08", {{8, 0x0E}}},         {kXterm, "\t", {{9, 0x0F}}},
      {kXterm, "\x01", {{1, 0x1E}}},         {kXterm, "\x18", {{0x18, 0x2D}}},
      {kXterm, std::string(1, '\0'), {X(0x03)}},
      {kXterm, "\x1b", {{27, 0x01}}},        {kXterm, "\x1b\x1b", {{27, 0x01}, {27, 0x01}}},
      {kXterm, "\x1bx", {X(0x2D)}},          {kXterm, "\x1bX", {X(0x2D)}},
      {kXterm, "\x1b" "a", {X(0x1E)}},       {kXterm, "\x1b" "1", {X(0x78)}},
      {kXterm, "\x1b" "0", {X(0x81)}},       {kXterm, "\x1b-", {X(0x82)}},
      {kXterm, "\x1b\r", {X(0x1C)}},
      // Typed UTF-8 becomes code page 437; what it lacks is no key.
      {kXterm, "\xc3\xa4", {{0x84, 0}}},     {kXterm, "\xc3\x9f", {{0xE1, 0}}},
      {kXterm, "\xe2\x82\xac", {}},          {kXterm, "\xff", {}},
      {kXterm, "\xc3", {}},                   {kXterm, "\xc3x\xed\xa0\x80", {{'x', 0x2D}}},
      {kXterm, "\x9b" "1;5Ax", {{'x', 0x2D}}},  // an 8-bit CSI
      {kXterm, "ab\x1b[A\xc3\xa4\r", {{'a', 0x1E}, {'b', 0x30}, X(0x48), {0x84, 0}, {13, 0x1C}}},
  });
}

// The digit keeps its keypad scan code, '7' with 0x47 where the top row gives 0x08. The scan code
// is all that tells the two keys apart, and the coloured-line editor depends on it to choose
// between a drawing character and a plain digit.
TEST(TerminalKeys, KeypadInApplicationModeKeepsItsScanCodes) {
  ExpectKeys({
      {kXterm, "\x1bOw", {{'7', 0x47}}},     {kXterm, "\x1bOx", {{'8', 0x48}}},
      {kXterm, "\x1bOu", {{'5', 0x4C}}},     {kXterm, "\x1bOq", {{'1', 0x4F}}},
      {kXterm, "\x1bOp", {{'0', 0x52}}},     {kXterm, "\x1bOk", {{'+', 0x4E}}},
      {kXterm, "\x1bOm", {{'-', 0x4A}}},     {kXterm, "\x1bOj", {{'*', 0x37}}},
      {kXterm, "\x1bOo", {{'/', 0x35}}},     {kXterm, "\x1bOn", {{'.', 0x53}}},
      {kXterm, "\x1bOM", {{13, 0x1C}}},      {"screen", "\x1bOu", {{'5', 0x4C}}},
      {"screen", "\x1bOk", {{'+', 0x4E}}},   {"tmux-256color", "\x1bOu", {{'5', 0x4C}}},
      // The Linux console has operators of its own.
      {"linux", "\x1bOu", {{'5', 0x4C}}},    {"linux", "\x1bOl", {{'+', 0x4E}}},
      {"linux", "\x1bOS", {{'-', 0x4A}}},    {"linux", "\x1bOR", {{'*', 0x37}}},
      {"linux", "\x1bOQ", {{'/', 0x35}}},    {"linux", "\x1bOM", {{13, 0x1C}}},
  });
}

// A sequence without a meaning must be consumed up to its end; otherwise its tail would arrive as
// typed characters. In x ESC [ 99 ~ y only x and y may come out. An ESC inside an unfinished
// sequence starts a new one, so ESC [ 1 ESC [ A is still a cursor key.
TEST(TerminalKeys, UnknownAndBrokenSequencesGiveNoKey) {
  ExpectKeys({
      {kXterm, "\x1b[99~", {}},
      {kXterm, "\x1b[1;5Y", {}},
      {kXterm, "\x1b[1;5", {}},                        // cut short
      {kXterm, "\x1b]11;rgb:0000/0000/0000\x1b\\", {}},  // a colour report
      {kXterm, "\x1b]0;x\x07", {}},                    // ended by BEL, which libtermkey waits past
      {kXterm, "\x1bP1$r0m\x1b\\", {}},                // a status report
      {kXterm, "\x1b[?1;2c", {}},
      {kXterm, "\x1b[M !!", {}},                       // a mouse click
      {kXterm, "x\x1b[99~y", {{'x', 0x2D}, {'y', 0x15}}},
      {kXterm, "\x1b[1$;5A", {}},                      // what once made libtermkey crash
      {kXterm, "\x1b[<0;1;1M", {}},                    // an SGR mouse click
      {kXterm, "\x1b[u", {}},                          // numbers libtermkey would read unset
      {kXterm, "\x1b[27;5~", {}},
      {kXterm, "\x1b[1\x1b[A", {X(0x48)}},              // cut short by the next key
      {kXterm, "\x1b[" + std::string(40, '1') + "~z", {{'z', 0x2C}}},  // too long for a key
      {"linux", "\x1b[G", {}},                         // keypad 5 without application mode
  });
}

// Decode returns true while it holds bytes that may be the start of a longer sequence, which asks
// the caller to wait for more. Its first argument says whether that wait is over: with false a
// lone ESC is held back, with true it is delivered as the Esc key.
TEST(TerminalKeys, EscWaitsForTheRestOfASequence) {
  KeyDecoder decoder(kXterm);
  std::vector<KeyPress> keys;
  decoder.Push("\x1b");
  EXPECT_TRUE(decoder.Decode(false, &keys));
  decoder.Push("x");
  EXPECT_FALSE(decoder.Decode(false, &keys));
  EXPECT_EQ(Show(keys), Show({X(0x2D)}));  // Alt+X

  // Decode appends to the vector, so it is cleared between the parts of the test. In this part the
  // keys of two calls are meant to add up to Esc followed by x.
  keys.clear();
  decoder.Push("\x1b");
  EXPECT_TRUE(decoder.Decode(false, &keys));
  EXPECT_FALSE(decoder.Decode(true, &keys));  // the wait passed: Esc alone
  decoder.Push("x");
  decoder.Decode(false, &keys);
  EXPECT_EQ(Show(keys), Show({{27, 0x01}, {'x', 0x2D}}));

  // Split where the Linux console's keypad operators are told apart.
  KeyDecoder linux("linux");
  keys.clear();
  // ESC O is a prefix here and must be held as a whole; it may not come out early as Alt+O. The S
  // that follows makes it the keypad minus.
  linux.Push("\x1bO");
  EXPECT_TRUE(linux.Decode(false, &keys));
  linux.Push("S");
  EXPECT_FALSE(linux.Decode(false, &keys));
  EXPECT_EQ(Show(keys), Show({{'-', 0x4A}}));
}

// Each round adds four bytes and two keys, so 1600 bytes must give 800 keys. Cursor sequences run
// through the whole input, so one cut apart or lost at a buffer boundary changes the count or the
// last pair.
TEST(TerminalKeys, InputLongerThanTheDecodersBuffer) {
  std::string typed;
  for (int i = 0; i < 400; ++i) typed += "a\x1b[A";
  std::vector<KeyPress> keys = DecodeKeys(typed, kXterm);
  // This has to stop the test on failure, because the next line reads elements 798 and 799.
  ASSERT_EQ(keys.size(), 800u);
  EXPECT_EQ(Show({keys[798], keys[799]}), Show({{'a', 0x1E}, X(0x48)}));
  // A sequence that never ends does not hang the decoder.
  DecodeKeys("\x1b[" + std::string(1000, '1'), kXterm);
}

// A terminal as far as the screen needs one: it takes what RenderCells sends
// (cursor moves, colours, glyphs, the cursor's shape and visibility, wrap off)
// and holds what it would show, so that tests compare screens, not bytes.
struct ModelTerminal {
  // An attribute of -1 lies outside the range of a byte, so a cell that was never written can't
  // equal one that is wanted, whatever its glyph. Tests also use it to prove that a cell was left
  // alone.
  struct Glyph {
    char32_t glyph = U'?';
    int attribute = -1;  // PC attribute; -1 never written
    bool operator==(const Glyph&) const = default;
  };
  int rows, columns;
  std::vector<Glyph> cells;
  // The position counts from 0, unlike the numbers in the sequences, which count from 1.
  int row = 0, column = 0, attribute = 0x07, shape = 0;
  // Wrap starts out on, as on a real terminal, so that Take can catch a writer that reaches the
  // right edge without having turned it off.
  bool cursorShown = true, wrap = true;
  size_t bytesTaken = 0;

  ModelTerminal(int r, int c) : rows(r), columns(c), cells(static_cast<size_t>(r * c)) {}
  // There is no range check here: Take asserts the position before it calls this, and
  // ScreenDifference must be given no more rows and columns than the terminal has.
  Glyph& At(int r, int c) { return cells[static_cast<size_t>(r * columns + c)]; }

  // Applies the parameters from left to right, each changing only its own bits. From any state
  // 0;93;44 gives 0x07, then 0x0E, then 0x1E. The foreground codes replace all four low bits, so
  // 30 to 37 also take brightness away. The background codes keep bit 7, so blink survives them.
  void Sgr(const std::vector<int>& params) {
    // ANSI and the PC number the colours with the red and blue bits swapped: ANSI 1 (red) is PC 4,
    // and ANSI 3 (yellow) is PC 6.
    static constexpr int kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int p : params) {
      if (p == 0) attribute = 0x07;
      else if (p == 5) attribute |= 0x80;
      else if (p >= 30 && p <= 37) attribute = (attribute & 0xF0) | kPcOfAnsi[p - 30];
      else if (p >= 90 && p <= 97) attribute = (attribute & 0xF0) | 8 | kPcOfAnsi[p - 90];
      else if (p >= 40 && p <= 47) attribute = (attribute & 0x8F) | kPcOfAnsi[p - 40] << 4;
      else ADD_FAILURE() << "colour " << p << " is no PC colour";
    }
  }
  // The body is what follows ESC [ up to and including the final byte, so it is never empty when
  // it comes from Take. A sequence the model has no effect for fails the test, except private
  // modes other than 7 and 25, which are ignored.
  void Csi(std::string_view body) {
    const char final = body.back();
    const bool isPrivate = !body.empty() && body[0] == '?';
    // Starting with one zero makes a missing number read as 0, so ESC [ m is a reset and ESC [ H
    // goes home.
    std::vector<int> params{0};
    // Leaves out the final byte and a leading question mark. Other bytes are passed over, such as
    // the space before the q of a cursor shape.
    for (char ch : body.substr(isPrivate ? 1 : 0, body.size() - (isPrivate ? 2 : 1))) {
      if (ch == ';') params.push_back(0);
      else if (ch >= '0' && ch <= '9') params.back() = params.back() * 10 + (ch - '0');
    }
    if (isPrivate && (final == 'h' || final == 'l')) {
      if (params[0] == 25) cursorShown = final == 'h';
      if (params[0] == 7) wrap = final == 'h';
    } else if (final == 'H') {
      // Rows and columns are sent counting from 1, and 0 or nothing also means 1. ESC [ 2 ; 6 H
      // therefore ends up as row 1, column 5.
      row = (params.size() > 0 && params[0] > 0 ? params[0] : 1) - 1;
      column = (params.size() > 1 && params[1] > 0 ? params[1] : 1) - 1;
    } else if (final == 'm') {
      Sgr(params);
    } else if (final == 'q') {
      shape = params[0];
    } else if (final == 'J' && params[0] == 2) {
      // Cleared cells count as written from here on, so a needless clear shows up in the tests
      // that look for -1.
      for (Glyph& g : cells) g = Glyph{U' ', 0x07};
    } else {
      ADD_FAILURE() << "unexpected sequence ESC[" << body;
    }
  }
  // No partial sequence is kept between calls, so each call must bring whole ones. The ASSERTs
  // leave only this function: the test is marked as failed, but its remaining lines still run.
  void Take(std::string_view bytes) {
    bytesTaken += bytes.size();
    for (size_t i = 0; i < bytes.size();) {
      if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        ASSERT_LT(end, bytes.size()) << "a sequence cut short";
        // The length takes in the final byte. For ESC [ 2 J at i = 0, end is 3 and the two
        // characters "2J" are passed on.
        Csi(bytes.substr(i + 2, end - i - 1));
        i = end + 1;
        continue;
      }
      // DecodeUtf8 also moves i past the character, and this path has no other step forward.
      // Control bytes such as a newline get no treatment of their own and would land in a cell as
      // glyphs.
      char32_t glyph = cp437::DecodeUtf8(bytes.data(), bytes.size(), i);
      ASSERT_TRUE(row >= 0 && row < rows && column >= 0 && column < columns)
          << "a glyph written outside the terminal at " << row << "," << column;
      At(row, column) = Glyph{glyph, attribute};
      // In the last column the position stays put, which matches a real terminal only while wrap
      // is off; with wrap on, the next glyph would go to the following line.
      if (column + 1 < columns) ++column;
      else ASSERT_FALSE(wrap) << "wrap left on at the right edge";
    }
  }
};

// What the cells should look like on the terminal (its top left rows x columns).
std::string ScreenDifference(ModelTerminal& terminal, const os::Cell* cells, int rows, int columns) {
  // Lists every differing cell and stays empty when all match, so a comparison with "" prints the
  // exact cells that are wrong.
  std::string out;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      // The cells are stored 80 to a row however wide the terminal is, while At uses the
      // terminal's own width. The two indexes agree only at 80 columns.
      const os::Cell& cell = cells[r * 80 + c];
      ModelTerminal::Glyph want{cp437::kToUnicode[cell.character], cell.attribute};
      if (!(terminal.At(r, c) == want)) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "(%d,%d) U+%04X/%02X, wanted U+%04X/%02X; ", r, c,
                      static_cast<unsigned>(terminal.At(r, c).glyph), terminal.At(r, c).attribute,
                      static_cast<unsigned>(want.glyph), want.attribute);
        out += buffer;
      }
    }
  return out;
}

struct TwoRows {
  os::Cell cells[80 * 2];
  TwoRows() {
    // Characters run from 0 to 159 and the colours wrap at 256 (cell 37 gets 259, stored as 3), so
    // neighbouring cells differ in both and a shifted cell is noticed.
    for (int i = 0; i < 160; ++i) cells[i] = os::Cell{static_cast<uint8_t>(i), static_cast<uint8_t>(i * 7)};
    cells[0] = os::Cell{0x01, 0x1E};  // smiley, yellow on blue
    cells[1] = os::Cell{0xDB, 0x8C};  // block, blinking light red on black
    cells[2] = os::Cell{0x00, 0x07};  // byte 0, a blank
  }
};

TEST(TerminalOutput, AnUnknownTerminalShowsEveryCellInItsColoursAndTheCursor) {
  TwoRows screen;
  ModelTerminal terminal(40, 100);
  // The null pointer says that nothing is known of what the terminal shows, so all cells must be
  // sent. The numbers are the rows given, the terminal's rows and columns, then the cursor's row,
  // column and shape.
  terminal.Take(os::terminal::RenderCells(screen.cells, nullptr, 2, 40, 100, 1, 5, 2));
  EXPECT_EQ(ScreenDifference(terminal, screen.cells, 2, 80), "");
  EXPECT_EQ(terminal.At(0, 80).attribute, -1);  // nothing beyond the 80 columns
  EXPECT_EQ(terminal.At(2, 0).attribute, -1);   // nor below the rows given
  EXPECT_EQ(terminal.row, 1);
  EXPECT_EQ(terminal.column, 5);
  EXPECT_TRUE(terminal.cursorShown);
  EXPECT_EQ(terminal.shape, 4);  // an underline
  EXPECT_TRUE(terminal.wrap);    // given back as found
  EXPECT_EQ(terminal.attribute, 0x07);
}

TEST(TerminalOutput, AKnownTerminalGetsTheChangedCellsOnly) {
  TwoRows before, after;
  // Cell 81 changes only its character and the next one only its colour, and either must be enough
  // to send it. Cell 159 is the last one of row 1, at the right edge of this 80-column terminal.
  after.cells[81].character = 'x';
  after.cells[82].attribute = 0x4F;
  after.cells[159] = os::Cell{'z', 0x70};
  ModelTerminal terminal(25, 80);
  terminal.Take(os::terminal::RenderCells(before.cells, nullptr, 2, 25, 80, 0, 0, 8));
  // Cells the update does not send keep whatever the terminal shows: mark
  // them all, and only the three changed ones may lose the mark.
  for (auto& glyph : terminal.cells)
    if (glyph.attribute >= 0) glyph.glyph = U'#';
  // The size of the full picture is the yardstick: the update of three cells must later take less
  // than a tenth of it.
  const size_t whole = terminal.bytesTaken;
  terminal.bytesTaken = 0;
  terminal.Take(os::terminal::RenderCells(after.cells, before.cells, 2, 25, 80, 1, 3, 0));
  int sent = 0;
  for (int i = 0; i < 160; ++i) {
    bool changed = i == 81 || i == 82 || i == 159;
    if (!changed) {
      EXPECT_EQ(terminal.cells[static_cast<size_t>(i)].glyph, U'#') << i;
      continue;
    }
    ++sent;
    // The cells marked with '#' make the difference non-empty, so the test looks for this one
    // position in it. The closing parenthesis keeps (1,1) from matching (1,10).
    EXPECT_EQ(ScreenDifference(terminal, after.cells, 2, 80).find("(" + std::to_string(i / 80) + "," +
                                                                 std::to_string(i % 80) + ")"),
              std::string::npos);
  }
  EXPECT_EQ(sent, 3);
  EXPECT_LT(terminal.bytesTaken * 10, whole);
  EXPECT_FALSE(terminal.cursorShown);  // shape 0 hides it
  // Nothing changed: no cell is sent at all.
  ModelTerminal same(25, 80);
  same.Take(os::terminal::RenderCells(after.cells, after.cells, 2, 25, 80, 0, 0, 0));
  for (const auto& glyph : same.cells) EXPECT_EQ(glyph.attribute, -1);
}

// Two rows of 80 cells are offered to a terminal of 1 by 10. A glyph sent outside it would fail
// inside Take, and the tenth one is only accepted with wrap off.
TEST(TerminalOutput, ASmallTerminalGetsWhatFitsAndNothingElse) {
  TwoRows screen;
  ModelTerminal terminal(1, 10);
  terminal.Take(os::terminal::RenderCells(screen.cells, nullptr, 2, 1, 10, 1, 15, 8));
  EXPECT_EQ(ScreenDifference(terminal, screen.cells, 1, 10), "");
  EXPECT_EQ(terminal.row, 0);  // the cursor's cell is not on it: not moved there
  EXPECT_EQ(terminal.shape, 2);  // the tall shapes are a block
  EXPECT_TRUE(terminal.cursorShown);
}

}  // namespace
