/*
 * Edits one line of characters together with a colour byte for each, directly on the screen.
 * EditColourLine works on a copy made by LoadLine and goes round once per key: it draws the legend
 * and the line, lets EditStep read the key and change the text, and then brings the colours into
 * step and runs the keys of its own. StoreLine writes the copy back only when the loop ends with
 * Enter. The caller's DrawingState holds the cursor, colours, character set and insert mode, so
 * they carry over from one line to the next.
 */
#include "setup/colour_line_editor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "core/cp437.h"
#include "setup/field_bindings.h"
#include "setup/field_kinds.h"
#include "ui/screen.h"

namespace {

constexpr uint8_t kEnter = 13, kEsc = 27;
// In an attribute byte the low four bits are the foreground, bits 4 to 6 the background and bit 7
// blink, which is why backgrounds end at 7.
constexpr uint8_t kBlink = 0x80;

// The legend rows, at the same place on a tall screen.
constexpr int kForegroundRow = 20, kSetRow = 21, kBackgroundRow = 22;
constexpr int kMarkerFirstColumn = 30;
constexpr uint8_t kDownArrowhead = 0x1F, kUpArrowhead = 0x1E;
constexpr uint8_t kMarkerUnderCursor = 8, kMarkerCurrent = 15;

constexpr int kSetSize = 11;
// Every set needs kSetSize characters, one byte each once converted to code page 437, because
// SetCharacter limits the number to that size and not to the length of the string.
constexpr std::array kSets{"┌┐└┘─│├┤┴┬┼"_cp, "╔╗╚╝═║╠╣╩╦╬"_cp, "╒╕╘╛═│╞╡╧╤╪"_cp, "╓╖╙╜─║╟╢╨╥╫"_cp,
                           "░▒▓█▀▄▌▐■∙·"_cp};

// One row for each of Alt+1 to Alt+7. The first colour falls on the first letter of a word, and
// the sixth holds for the rest of a longer one.
constexpr uint8_t kGradients[7][6] = {
    {15, 15, 7, 7, 8, 8},  {14, 15, 15, 7, 7, 7}, {15, 11, 11, 3, 3, 3}, {9, 9, 9, 1, 1, 1},
    {10, 10, 2, 2, 2, 2},  {11, 11, 11, 3, 3, 3}, {12, 12, 12, 4, 4, 4},
};

// The codes of Alt+F1 to Alt+F5 and of Alt+1 to Alt+7 are consecutive, and RunExtendedKey relies
// on that when it subtracts the first to get an index.
enum : uint8_t {
  kScanAltU = 0x16, kScanAltA = 0x1E, kScanAltF = 0x21, kScanAltB = 0x30,
  kScanAltF1 = 0x68, kScanAltF5 = 0x6C,
  kScanAlt1 = 0x78, kScanAlt7 = 0x7E, kScanAlt8 = 0x7F,
  kScanCtrlLeft = 0x73, kScanCtrlRight = 0x74, kScanCtrlUp = 0x8D, kScanCtrlDown = 0x91,
};

// Numbers count from 1: set 0, number 5 is the horizontal line. Both values are clamped, so a set
// number out of range in the DrawingState can't index past the table.
uint8_t SetCharacter(int set, int number) {
  std::string_view chars = kSets[static_cast<size_t>(std::clamp(set, 0, 4))];
  return static_cast<uint8_t>(chars[static_cast<size_t>(std::clamp(number, 1, kSetSize) - 1)]);
}

// The line being edited. `attrs` always holds `size` bytes, so that the
// position under any cursor can be read; only the first chars.size() count.
struct Line {
  std::string chars;
  std::string attrs;
  int size = 0;
  uint8_t fill = 0;  // what positions without a stored colour show
};

std::string ColourBlocks(int size) { return std::string(static_cast<size_t>(size), static_cast<char>(0xFE)); }

// A character field keeps its text in element `arg` and its colours in the one after it; a colour
// field has only the colours, and blocks stand in for the text. The final resize works both ways:
// it cuts surplus colours and pads missing ones with the field's colour.
Line LoadLine(const MenuItem& item, int size) {
  const uint8_t* data = TargetOf(item.param).data;
  Line line;
  line.size = size;
  line.fill = item.editColour;
  int attrsElement = item.kind == kColourLineField ? item.arg + 1 : item.arg;
  line.chars = item.kind == kColourLineField ? GetStringElement(data, item.arg, item.size) : ColourBlocks(size);
  if (line.chars.size() > static_cast<size_t>(size)) line.chars.resize(static_cast<size_t>(size));
  line.attrs = GetStringElement(data, attrsElement, item.size);
  line.attrs.resize(static_cast<size_t>(size), static_cast<char>(line.fill));
  return line;
}

// Cuts the colours to the length of the text, so that the padding added on loading is not saved. A
// line of four characters with six stored colours goes back with four.
void StoreLine(const MenuItem& item, const Line& line) {
  uint8_t* data = TargetOf(item.param).data;
  std::string attrs = line.attrs.substr(0, line.chars.size());
  if (item.kind == kColourLineField) {
    SetStringElement(data, item.arg, item.size, line.chars);
    SetStringElement(data, item.arg + 1, item.size, attrs);
  } else {
    SetStringElement(data, item.arg, item.size, attrs);
  }
}

// Positions count from 1 and are clamped, which needs a size of at least 1. The result points into
// `attrs`, so it must not be used after an insert, erase or resize.
uint8_t& AttributeAt(Line& line, int position) {
  return reinterpret_cast<uint8_t&>(line.attrs[static_cast<size_t>(std::clamp(position, 1, line.size) - 1)]);
}

void PutCell(int row, int column, uint8_t character, uint8_t attribute) {
  Screen[row * kScreenColumns + column] = os::Cell{character, attribute};
}

void BlankCharacters(int row, int fromColumn, int toColumn) {
  for (int c = fromColumn; c <= toColumn; ++c) Screen[row * kScreenColumns + c].character = ' ';
}

// The palette of the legend has colour k in columns 3k + 32 to 3k + 34;
// "keep" points at the word "old" in front of it.
int MarkerColumn(int colour) { return colour < 0 ? kMarkerFirstColumn : 3 * colour + 33; }

// The row is cleared first to remove the previous arrowheads. The current colour is drawn last and
// so wins when both markers fall in the same column.
void ShowMarkers(int row, uint8_t arrowhead, int underCursor, int current) {
  BlankCharacters(row, kMarkerFirstColumn, kScreenColumns - 1);
  PutCell(row, MarkerColumn(underCursor), arrowhead, kMarkerUnderCursor);
  PutCell(row, MarkerColumn(current), arrowhead, kMarkerCurrent);
}

// Splits the colour under the cursor for the two marker rows and leaves blink out: 0x9C marks
// foreground 12 in column 69 and background 1 in column 36.
void ShowLegend(uint8_t attribute, const DrawingState& d) {
  ShowMarkers(kForegroundRow, kDownArrowhead, attribute & 0x0F, d.foreground);
  ShowMarkers(kBackgroundRow, kUpArrowhead, (attribute >> 4) & 0x07, d.background);
  for (int n = 1; n <= kSetSize; ++n) Screen[kSetRow * kScreenColumns + 2 + 2 * n].character = SetCharacter(d.characterSet, n);
}

void HideLegend() {
  BlankCharacters(kForegroundRow, kMarkerFirstColumn, kScreenColumns - 1);
  BlankCharacters(kBackgroundRow, kMarkerFirstColumn, kScreenColumns - 1);
  for (int n = 1; n <= kSetSize; ++n) Screen[kSetRow * kScreenColumns + 2 + 2 * n].character = ' ';
}

void ShowColours(const Line& line, int column, int row) {
  int length = static_cast<int>(line.chars.size());
  WriteColours(std::string_view(line.attrs).substr(0, line.chars.size()), column, row);
  if (length < line.size) PaintBar(column + length, row, line.size - length, line.fill);
}

// The cursor EditStep will write at, from the one it is given.
int WritePosition(int cursor, int length, int maxLength) {
  // The caller needs to know where a character went after EditStep has moved the cursor, so the
  // rule is repeated here. With 3 characters in a field of 79, cursor 4 appends, 5 goes back to 1,
  // and 0 becomes 4.
  if (cursor > length + 1 || cursor > maxLength) cursor = 1;
  if (cursor == 0) cursor = std::min(length + 1, maxLength);
  return cursor;
}

// -1 (keep) is used as a number, as the keys always did.
uint8_t LowByte(int value) { return static_cast<uint8_t>(value & 0xFF); }

// A word starts at a character above space that follows a space, a lower code or the start of the
// line. Spaces carry on with the running gradient, so the gap after a short word takes its next
// colours.
void PaintGradient(Line& line, const uint8_t (&gradient)[6]) {
  int index = 0;
  for (size_t i = 0; i < line.chars.size(); ++i) {
    bool wordStart = static_cast<uint8_t>(line.chars[i]) > ' ' &&
                     (i == 0 || static_cast<uint8_t>(line.chars[i - 1]) <= ' ');
    if (wordStart) index = 0;
    line.attrs[i] = static_cast<char>(gradient[index]);
    if (index < 5) ++index;
  }
}

uint8_t ColourByPosition(int position) {
  if (position <= 10) return 12;
  if (position <= 35) return 4;
  if (position <= 68) return 6;
  return 8;
}

// Steps around a ring that includes -1 for "keep": with a highest value of 15, one up from 15
// gives -1 and one down from -1 gives 15.
int Cycle(int value, int step, int highest) {
  value += step;
  if (value > highest) return -1;
  if (value < -1) return highest;
  return value;
}

void RunExtendedKey(uint8_t scan, Line& line, DrawingState& d) {
  // Bound before any case moves the cursor, so the colour goes to the position the cursor is
  // leaving. The cursor may end up past the field; EditColourLine puts it back to 1 on the next
  // round.
  uint8_t& under = AttributeAt(line, d.cursor);
  switch (scan) {
    case kScanAltA:
      // Blink comes from the old colour, the rest from the sum. Foreground 14 on background 3
      // turns 0x92 into 0xBE; with foreground -1 and background 0 the sum is 0xFF and 0x12 becomes
      // 0x7F.
      under = static_cast<uint8_t>((LowByte(d.foreground + 16 * d.background) & ~kBlink) | (under & kBlink));
      ++d.cursor;
      break;
    case kScanAltF:
      // This is an addition, so a foreground of -1 borrows from the background: 0x1A becomes 0x0F.
      under = LowByte((under & 0xF0) + d.foreground);
      ++d.cursor;
      break;
    case kScanAltB:
      under = static_cast<uint8_t>((LowByte((under & 0x0F) + 16 * d.background) & ~kBlink) | (under & kBlink));
      ++d.cursor;
      break;
    case kScanAltU:
      d.foreground = under & 0x0F;
      d.background = (under >> 4) & 0x07;
      break;
    case kScanCtrlUp: d.foreground = Cycle(d.foreground, 1, 15); break;
    case kScanCtrlDown: d.foreground = Cycle(d.foreground, -1, 15); break;
    case kScanCtrlRight: d.background = Cycle(d.background, 1, 7); break;
    case kScanCtrlLeft: d.background = Cycle(d.background, -1, 7); break;
    case kScanAlt8:
      for (size_t i = 0; i < line.chars.size(); ++i)
        line.attrs[i] = static_cast<char>(ColourByPosition(static_cast<int>(i) + 1));
      break;
    default:
      if (scan >= kScanAltF1 && scan <= kScanAltF5) d.characterSet = scan - kScanAltF1;
      if (scan >= kScanAlt1 && scan <= kScanAlt7) PaintGradient(line, kGradients[scan - kScanAlt1]);
      break;
  }
}

// Keypad numbers 1 to 11 and F1 to F11 (codes 21 to 31) type the set's
// characters; 0 for any other key.
int SetNumberOf(const KeyEvent& key) {
  if (key.code >= 1 && key.code <= kSetSize) return key.code;
  if (key.code >= 21 && key.code <= 20 + kSetSize) return key.code - 20;
  return 0;
}

// The character just typed at `position` takes the current colours; in
// insert mode the colours behind it move along with the text.
void ColourTyped(Line& line, int position, bool insert, const DrawingState& d) {
  // A copy and not a reference, because the insert below may move the string's bytes.
  uint8_t attribute = AttributeAt(line, position);
  if (insert) {
    line.attrs.insert(static_cast<size_t>(position - 1), 1, static_cast<char>(attribute));
    line.attrs.resize(static_cast<size_t>(line.size));
  }
  if (d.foreground >= 0) attribute = static_cast<uint8_t>((attribute & 0xF0) | (d.foreground & 0x0F));
  // Setting a background also clears blink: 0x9A with background 2 becomes 0x2A, while -1 leaves
  // the upper half alone.
  if (d.background >= 0) attribute = static_cast<uint8_t>((attribute & 0x0F) | ((d.background & 0x07) << 4));
  AttributeAt(line, position) = attribute;
}

// Closes the gap, then pads at the end to restore the `size` bytes that AttributeAt counts on.
void DeleteColour(Line& line, int position) {
  line.attrs.erase(static_cast<size_t>(std::clamp(position, 1, line.size) - 1), 1);
  line.attrs.resize(static_cast<size_t>(line.size), static_cast<char>(line.fill));
}

}  // namespace

void EditColourLine(const MenuItem& item, DrawingState& d) {
  if ((item.kind != kColourLineField && item.kind != kColourField) || !FieldFits(item)) return;
  int column = ValueColumn(item);
  // The field is limited by its own size, by 80 and by the room up to the right edge of the
  // screen.
  int size = std::min({static_cast<int>(item.size), 80, kScreenColumns - column});
  if (size < 1 || item.y >= kScreenMaxRows) return;
  Line line = LoadLine(item, size);
  uint8_t flags = static_cast<uint8_t>(kClassWithFunctionKeys | (d.insert ? kFlagInsert : 0));
  KeyEvent key;
  do {
    // EditStep may have changed the blocks as if they were text, so they are made anew; the length
    // stays `size` and every colour stays editable.
    if (item.kind == kColourField) line.chars = ColourBlocks(size);
    if (d.cursor < 1 || d.cursor > size) d.cursor = 1;
    ShowLegend(AttributeAt(line, d.cursor), d);
    ShowColours(line, column, item.y);
    // Has to be worked out before EditStep, which moves d.cursor past the character it writes.
    int position = WritePosition(d.cursor, static_cast<int>(line.chars.size()), size);
    EditStep(line.chars, size, column, item.y, d.cursor, key, flags);
    // By now the cursor stands where the character was taken out: Backspace at position 3 has
    // moved it to 2, and Del leaves it in place. The same index therefore serves both.
    if (flags & kFlagDeleted) DeleteColour(line, d.cursor);
    int number = SetNumberOf(key);
    // EditStep has already put something at `position` for the function or keypad key; it is
    // replaced here by the set's character, and ColourTyped then colours it like any other.
    if ((flags & kFlagAccepted) && number && static_cast<size_t>(position) <= line.chars.size())
      line.chars[static_cast<size_t>(position - 1)] = static_cast<char>(SetCharacter(d.characterSet, number));
    if (key.character == 0) RunExtendedKey(key.scan, line, d);
    if (flags & kFlagAccepted) ColourTyped(line, position, flags & kFlagInsert, d);
  } while (key.character != kEnter && key.character != kEsc);
  SetCursorShape(0);
  HideLegend();
  // Kept after Esc as well: leaving that way drops the text and its colours, not the drawing
  // state.
  d.insert = (flags & kFlagInsert) != 0;
  // Up and Down store too, so EditStep has to hand them over with the character of Enter.
  if (key.character == kEnter) StoreLine(item, line);
}
