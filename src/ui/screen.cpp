#include "ui/screen.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/state.h"

// Stored row by row. The array always has room for the tallest screen, even while ScreenRows
// reports 25.
os::Cell Screen[kScreenColumns * kScreenMaxRows];
// Set to -1 or 1 when EditStep turns cursor up or down into Enter. EditStep does not set it back
// to 0.
int MenuStepDirection = 0;

namespace {

constexpr int kCells = kScreenColumns * kScreenMaxRows;
// Next also returns this at the end of the data, so a text without its end byte finishes the same
// way.
constexpr uint8_t kTextEnd = 28;

int cursorRow = 0, cursorColumn = 0;
int cursorShape = 2;

// Writes one cell by linear index, as the video buffer takes it: a run past
// column 79 continues on the next row; nothing lands outside the buffer.
void PutCell(int index, uint8_t character, uint8_t attribute) {
  if (index >= 0 && index < kCells) Screen[index] = os::Cell{character, attribute};
}

// Does no range check: column 80 of row 0 is the first cell of row 1. Callers check the column
// first where a line must not run on.
int IndexOf(int column, int row) { return row * kScreenColumns + column; }

}  // namespace

int ScreenRows() { return TallScreen ? 50 : 25; }

namespace {

// What the terminal shows now. The drawing primitives only fill the cell
// buffer; the terminal gets the cells that changed when the program waits (for
// a key, a lock, a report line to be read), so a screen drawn over and over
// before a wait costs one write, and an unchanged one none.
struct Presented {
  os::Console* on = nullptr;
  os::Cell cells[kCells];
  int row = -1, column = -1, shape = -1, rows = -1;
} presented;

}  // namespace

namespace {
// After the setup's screen is left, the terminal shows plain text again and
// nothing may paint the cell buffer over it.
bool screenLeft = false;
}  // namespace

void EnterFullScreen() {
  screenLeft = false;
  presented.on = nullptr;  // the alternate screen starts blank: draw it whole
  os::CurrentConsole().EnterFullScreen();
}

void LeaveFullScreen() {
  os::CurrentConsole().LeaveFullScreen();
  screenLeft = true;
}

bool ScreenWasLeft() { return screenLeft; }

void PresentScreen() {
  os::Console& sys = os::CurrentConsole();
  if (!sys.OutputIsTerminal() || screenLeft) return;
  if (presented.on == &sys && presented.rows == ScreenRows() && presented.row == cursorRow &&
      presented.column == cursorColumn && presented.shape == cursorShape &&
      std::memcmp(presented.cells, Screen, sizeof Screen) == 0)
    return;
  presented.on = &sys;
  std::memcpy(presented.cells, Screen, sizeof Screen);
  presented.row = cursorRow;
  presented.column = cursorColumn;
  presented.shape = cursorShape;
  presented.rows = ScreenRows();
  sys.PresentScreen(Screen, presented.rows, cursorRow, cursorColumn, cursorShape);
}

void ClearScreen(uint8_t attribute) {
  // Doubling copies: the screen is cleared under every menu repaint.
  Screen[0] = os::Cell{' ', attribute};
  for (int filled = 1; filled < kCells; filled *= 2)
    std::memcpy(Screen + filled, Screen, static_cast<size_t>(filled < kCells - filled ? filled : kCells - filled) * sizeof(os::Cell));
}

// ---------------------------------------------------------------- boxes

namespace {

// Attribute at position p of a colour pattern: 0 is its length byte.
uint8_t PatternAttribute(const BoxStyle& style, int pattern, int p) {
  const String<8>& colours = style.colourPatterns[pattern];
  return p == 0 ? colours.length : static_cast<uint8_t>(colours.chars[p - 1]);
}

struct BoxTextReader {
  const BoxStyle& style;
  std::string_view text;
  size_t at = 0;
  bool ended = false;
  int pattern = 2;    // "Text" until a text picks its pattern
  int gradient = 0;   // d: cells of the current word drawn so far
  int marker = 0;     // next title-marker character, 0..3
  int runLeft = 0;    // cells still due from a run
  bool runShowsBox = true;
  uint8_t runCharacter = ' ';
  bool skipRow = false;
  int resumeAfter = 3;  // box cells before the text goes on after an end of line

  // The attribute of the next cell in text colour.
  uint8_t TextAttribute() {
    int length = style.colourPatterns[pattern].length;
    if (length > 8) length = 8;
    if (gradient < length) ++gradient;
    return PatternAttribute(style, pattern, gradient);
  }

  int Next() {
    if (at >= text.size()) return kTextEnd;  // a text without its end byte ends here
    return static_cast<uint8_t>(text[at++]);
  }

  void StartRun(int cells, bool showsBox, uint8_t character) {
    runLeft = cells;
    runShowsBox = showsBox;
    runCharacter = character;
  }

  // Decides one cell; false leaves the box's own cell.
  bool Cell(uint8_t* character, uint8_t* attribute) {
    if (runLeft > 0) {
      --runLeft;
      if (runShowsBox) return false;
      *character = runCharacter;
      *attribute = TextAttribute();
      return true;
    }
    for (;;) {
      int b = Next();
      switch (b) {
        case 12: case 13: case 14: case 15:
          pattern = b - 12;
          gradient = 0;
          continue;
        case 24:
          skipRow = true;
          StartRun(resumeAfter, true, ' ');
          gradient = 0;
          return false;
        case 25:
          StartRun(Next(), true, ' ');
          gradient = 0;
          return false;
        case 26: {
          int n = Next();
          *character = static_cast<uint8_t>(Next());
          StartRun(n, false, *character);
          *attribute = TextAttribute();
          return true;
        }
        case kTextEnd:
          ended = true;
          return false;
        case 29: {
          const TitleMarker& m = style.titleMarkers[marker / 2];
          *character = static_cast<uint8_t>(m.text.chars[marker % 2]);
          *attribute = static_cast<uint8_t>(m.colours.chars[marker % 2]);
          marker = (marker + 1) % 4;
          return true;
        }
        case 30:
          *character = ' ';
          *attribute = TextAttribute();
          return true;
        case 32:
          gradient = 0;
          return false;
        default:
          if (b < 32) continue;  // no meaning in a box text
          *character = static_cast<uint8_t>(b);
          *attribute = TextAttribute();
          return true;
      }
    }
  }
};

// A box or a picture is a pure function of its text, its place and (for a
// box) the frame, marker and colour settings. The screens under a menu are
// painted again and again from the same few, so the last ones drawn are kept
// as the cells they wrote, found again by everything they were drawn from.
struct KeptDrawing {
  struct Span {
    int first, count;
  };
  std::string from;
  std::vector<Span> spans;
  std::vector<os::Cell> cells;  // the spans' cells, one after the other

  void Put(int index, os::Cell cell) {
    if (index < 0 || index >= kCells) return;
    if (spans.empty() || spans.back().first + spans.back().count != index) spans.push_back(Span{index, 0});
    ++spans.back().count;
    cells.push_back(cell);
  }
  // Room for `count` cells from `index` on, to be written in place.
  os::Cell* Row(int index, int count) {
    spans.push_back(Span{index, count});
    cells.resize(cells.size() + static_cast<size_t>(count));
    return cells.data() + cells.size() - count;
  }
  void Show() const {
    size_t at = 0;
    for (const Span& span : spans) {
      std::memcpy(&Screen[span.first], &cells[at], static_cast<size_t>(span.count) * sizeof(os::Cell));
      at += static_cast<size_t>(span.count);
    }
  }
};

constexpr int kKeptDrawings = 16;
KeptDrawing keptDrawings[kKeptDrawings];
int nextKept = 0;

void AppendBytes(std::string& to, const void* bytes, size_t size) {
  to.append(static_cast<const char*>(bytes), size);
}

// Draws what `from` names, from the kept cells when it was drawn lately.
template <class Render>
void DrawKept(const std::string& from, Render render) {
  for (const KeptDrawing& kept : keptDrawings)
    if (kept.from == from) return kept.Show();
  KeptDrawing& kept = keptDrawings[nextKept];
  nextKept = (nextKept + 1) % kKeptDrawings;
  kept.from.assign(from);  // into the room it had: no allocation once warm
  kept.spans.clear();
  kept.cells.clear();
  render(kept);
  kept.Show();
}

void RenderBox(const BoxStyle& style, std::string_view text, int x, int y, int width, int height,
               KeptDrawing& out) {
  BoxTextReader reader{style, text};
  reader.resumeAfter = x == 0 ? 1 : 3;
  reader.StartRun(2, true, ' ');
  // The cells k of a row that land on the screen, at 1-based column x + k.
  const int firstK = x < 1 ? 1 - x : 0;
  const int lastK = x + width > kScreenColumns ? kScreenColumns - x : width;
  // The frame's cells of a row, stretched from the template's ten; the same
  // for all the rows of one template row.
  static std::vector<os::Cell> frame, cells;  // kept for their room
  frame.resize(static_cast<size_t>(width + 1));
  cells.resize(static_cast<size_t>(width + 1));
  int frameOf = -1;
  for (int j = 0; j <= height; ++j) {
    int m = j == 0 ? 0 : 4 * j / height + 1;
    if (m != frameOf) {
      const ColouredLine<10>& templateRow = style.frame[m];
      for (int k = 0; k <= width; ++k) {
        int o = k == 0 ? 1 : 8 * k / width + 2;
        frame[static_cast<size_t>(k)] = os::Cell{static_cast<uint8_t>(templateRow.text.chars[o - 1]),
                                                 static_cast<uint8_t>(templateRow.colours.chars[o - 1])};
      }
      frameOf = m;
    }
    // The text's cells until its line or the text ends; the frame after that.
    int k = 0;
    for (; k <= width && !reader.skipRow && !reader.ended; ++k) {
      os::Cell cell = frame[static_cast<size_t>(k)];
      reader.Cell(&cell.character, &cell.attribute);
      cells[static_cast<size_t>(k)] = cell;
    }
    if (k <= width)
      std::memcpy(&cells[static_cast<size_t>(k)], &frame[static_cast<size_t>(k)],
                  static_cast<size_t>(width + 1 - k) * sizeof(os::Cell));
    reader.skipRow = false;
    const int row = y + j;
    if (row >= 1 && row <= kScreenMaxRows && firstK <= lastK)
      std::memcpy(out.Row(IndexOf(x + firstK - 1, row - 1), lastK - firstK + 1), &cells[static_cast<size_t>(firstK)],
                  static_cast<size_t>(lastK - firstK + 1) * sizeof(os::Cell));
  }
}

}  // namespace

void DrawBoxText(const BoxStyle& style, std::string_view text, int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return;
  const int place[4] = {x, y, width, height};
  static std::string from;  // kept for its room: a box is drawn at every key
  from.assign("box");
  AppendBytes(from, place, sizeof place);
  AppendBytes(from, &style, sizeof style);
  from += text;
  DrawKept(from, [&](KeptDrawing& out) { RenderBox(style, text, x, y, width, height, out); });
}

void DrawBox(const BoxStyle& style, int textIndex, int x, int y, int width, int height) {
  DrawBoxText(style, ScreenText(textIndex), x, y, width, height);
}

// ---------------------------------------------------------------- pictures

namespace {

void RenderPicture(std::string_view picture, int column, int row, KeptDrawing& out) {
  uint8_t attribute = 0;
  int c = column, r = row;
  auto put = [&](uint8_t character) {
    if (c >= 0 && c < kScreenColumns && r >= 0 && r < kScreenMaxRows)
      out.Put(IndexOf(c, r), os::Cell{character, attribute});
    ++c;
  };
  for (size_t i = 0; i < picture.size();) {
    uint8_t b = static_cast<uint8_t>(picture[i++]);
    if (b <= 15) {
      attribute = static_cast<uint8_t>((attribute & 0xF0) | b);
    } else if (b <= 23) {
      attribute = static_cast<uint8_t>((attribute & 0x8F) | ((b - 16) << 4));
    } else if (b == 24) {
      c = column;
      ++r;
    } else if (b == 25 || b == 26) {
      if (i >= picture.size()) break;
      int n = static_cast<uint8_t>(picture[i++]) + 1;
      uint8_t character = ' ';
      if (b == 26) {
        if (i >= picture.size()) break;
        character = static_cast<uint8_t>(picture[i++]);
      }
      while (n-- > 0) put(character);
    } else if (b == 27) {
      attribute ^= 0x80;
    } else if (b <= 31) {
      break;
    } else {
      put(b);
    }
  }
}

}  // namespace

void DrawPictureText(std::string_view picture, int column, int row) {
  const int place[2] = {column, row};
  static std::string from;
  from.assign("picture");
  AppendBytes(from, place, sizeof place);
  from += picture;
  DrawKept(from, [&](KeptDrawing& out) { RenderPicture(picture, column, row, out); });
}

void DrawPicture(int textIndex, int column, int row) {
  DrawPictureText(ScreenText(textIndex), column, row);
}

// ---------------------------------------------------------------- writers

namespace {

// One byte a cell, into the characters or the attributes, from (column, row)
// on, at most 80 cells: bytes[i] for i in [from, to), `fill` after them up to
// `width`. A run past column 79 goes on in the next row; nothing lands
// outside the buffer.
void WriteCellBytes(std::string_view bytes, int column, int row, uint8_t os::Cell::*part, int width = -1,
                    uint8_t fill = 0) {
  const int start = IndexOf(column, row);
  const int given = bytes.size() < 80 ? static_cast<int>(bytes.size()) : 80;
  const int count = width < 0 ? given : width < 80 ? width : 80;
  const int written = given < count ? given : count;
  const int first = start < 0 ? -start : 0;
  const int end = kCells - start < count ? kCells - start : count;
  const int textEnd = written < end ? written : end;
  for (int i = first; i < textEnd; ++i) Screen[start + i].*part = static_cast<uint8_t>(bytes[static_cast<size_t>(i)]);
  for (int i = written > first ? written : first; i < end; ++i) Screen[start + i].*part = fill;
}

}  // namespace

void WriteChars(std::string_view text, int column, int row) {
  WriteCellBytes(text, column, row, &os::Cell::character);
}

void WriteField(std::string_view text, int column, int row, int width) {
  if (width > 0) WriteCellBytes(text, column, row, &os::Cell::character, width, ' ');
}

void WriteColours(std::string_view colours, int column, int row) {
  WriteCellBytes(colours, column, row, &os::Cell::attribute);
}

void WriteColoursPadded(std::string_view colours, int column, int row, int width) {
  if (width > 0) WriteCellBytes(colours, column, row, &os::Cell::attribute, width, 15);
}

void PaintBar(int column, int row, int width, uint8_t attribute) {
  if (width > 0) WriteCellBytes("", column, row, &os::Cell::attribute, width, attribute);
}

// ---------------------------------------------------------------- save stack

namespace {

constexpr int kSaveRectangles = 4;
// Exactly one screen of 80 by 25.
constexpr int kSaveCells = 2000;
// Saves beyond the capacity are still stacked, unsaved, so that every
// RestoreArea still pops its own SaveArea.
constexpr int kStackDepth = 64;

// Width and height are one less than the number of columns and rows: 79 and 24 stand for a full
// screen of 2000 cells.
struct SavedArea {
  int column, row, width, height;
  int firstCell;  // in the store; -1 when it did not fit
};

SavedArea saveStack[kStackDepth];
int saveDepth = 0;
int savedRectangles = 0;
os::Cell saveStore[kSaveCells];
int storeUsed = 0;

}  // namespace

void SaveArea(int column, int row, int width, int height) {
  if (saveDepth == kStackDepth) return;
  SavedArea& area = saveStack[saveDepth++];
  // The entry is pushed before the checks, so a refused save still has something for its
  // RestoreArea to pop.
  area = SavedArea{column, row, width, height, -1};
  int cells = (width + 1) * (height + 1);
  if (width < 0 || height < 0 || savedRectangles == kSaveRectangles || storeUsed + cells > kSaveCells)
    return;
  area.firstCell = storeUsed;
  ++savedRectangles;
  for (int r = row; r <= row + height; ++r)
    for (int c = column; c <= column + width; ++c) {
      int index = IndexOf(c, r);
      // Cells outside the buffer are stored as empty ones, so that the number put in matches the
      // number RestoreArea takes out.
      saveStore[storeUsed++] = index >= 0 && index < kCells ? Screen[index] : os::Cell{};
    }
}

void RestoreArea() {
  if (saveDepth == 0) return;
  SavedArea& area = saveStack[--saveDepth];
  if (area.firstCell < 0) return;
  for (int r = area.row + area.height; r >= area.row; --r)
    for (int c = area.column + area.width; c >= area.column; --c) {
      const os::Cell& cell = saveStore[--storeUsed];
      PutCell(IndexOf(c, r), cell.character, cell.attribute);
    }
  --savedRectangles;
}

// ---------------------------------------------------------------- keyboard

void SetCursorShape(int n) {
  cursorShape = n < 0 ? 0 : n > 8 ? 8 : n;
}

void PlaceCursor(int column, int row) {
  cursorColumn = column;
  cursorRow = row;
}

namespace {
void (*stopCheck)() = nullptr;
}  // namespace

void SetStopCheck(void (*check)()) { stopCheck = check; }

KeyEvent ReadKeyEvent() {
  PresentScreen();
  os::KeyPress key;
  do {
    key = os::CurrentConsole().ReadKey();
    // A stop signal ends the program while it waits for the sysop.
    if (stopCheck) stopCheck();
  } while (key.character == 0 && key.scan == 0);
  KeyEvent event{key.character, key.scan, 0};
  if (event.scan == 0) return event;  // typed as Alt + keypad number
  uint8_t c = event.character;
  if ((c >= '0' && c <= '9') || c == '+') {
    // Keypad numbers by scan code 0x47..0x52 (7 8 9 - 4 5 6 + 1 2 3 0).
    static constexpr uint8_t kKeypadNumber[12] = {1, 10, 2, 0, 7, 11, 8, 6, 3, 9, 4, 5};
    if (event.scan >= 0x47 && event.scan <= 0x52) event.code = kKeypadNumber[event.scan - 0x47];
    event.scan = 0;
  } else if (c == 0) {
    if (event.scan >= 0x3B && event.scan <= 0x44) event.code = static_cast<uint8_t>(event.scan - 38);
    if (event.scan == 0x85) event.code = 31;
  } else if (c == 0xE0) {
    event.character = 0;  // the enhanced keyboard's own cursor block
  } else {
    event.scan = 1;
  }
  return event;
}

KeyEvent ReadKeyUnderBar(int column, int row, int width, uint8_t attribute) {
  if (row < 0 || row >= kScreenMaxRows) return ReadKeyEvent();
  os::Cell* line = &Screen[row * kScreenColumns];
  uint8_t saved[kScreenColumns];
  for (int c = 0; c < kScreenColumns; ++c) saved[c] = line[c].attribute;
  if (column + width > kScreenColumns) width = kScreenColumns - column;
  PaintBar(column, row, width, attribute);
  KeyEvent key = ReadKeyEvent();
  for (int c = 0; c < kScreenColumns; ++c) line[c].attribute = saved[c];
  return key;
}

bool PollKey() {
  PresentScreen();
  os::Console& sys = os::CurrentConsole();
  if (stopCheck) stopCheck();
  if (!sys.KeyWaiting()) return false;
  sys.ReadKey();
  return true;
}

// ---------------------------------------------------------------- field editor

void ShowFieldText(std::string_view text, int column, int row, int maxLength) {
  if (maxLength > 0) WriteCellBytes(text, column, row, &os::Cell::character, maxLength, 0xB0);
}

namespace {

bool AcceptedByClass(int characterClass, const KeyEvent& key) {
  uint8_t c = key.character;
  // A control character counts as text only with scan 0, as when it is typed by its number. Enter,
  // Escape and Backspace from their own keys carry scan 1 and are refused.
  bool plain = c != 0 && !(c < 32 && key.scan != 0);
  switch (characterClass) {
    case 0: return plain;
    case 1: return c > 32;
    case 2: return c >= '0' && c <= '9';
    case 3: return c == 'X' || c == 'x' || c == '-';
    case 4: return c == 'X' || c == 'x' || c == 'O' || c == 'o' || c == '-';
    case 5: return plain || (c < 32 && key.code >= 21 && key.code <= 32);
    default: return false;
  }
}

// Brings a cursor back into the field: past the end (or the field) to 1, 0 to
// just after the end.
void NormalizeCursor(int& cursor, int length, int maxLength) {
  // With 3 characters in a field of 10, cursor 4 is the place to append, 5 goes to 1 and 0 goes to
  // 4. In a full field 11 goes to 1 and 0 goes to 10.
  if (cursor > length + 1 || cursor > maxLength) cursor = 1;
  if (cursor == 0) cursor = length + 1 < maxLength ? length + 1 : maxLength;
}

}  // namespace

void EditStep(std::string& text, int maxLength, int column, int row, int& cursor, KeyEvent& key,
              uint8_t& flags, uint8_t mask) {
  // Handles a single key per call: show the field, wait, change the text, set the cursor right.
  // Nothing here ends the editing, so Enter and unhandled keys are left in key for the caller. The
  // limit of 80 matches what WriteCellBytes draws.
  if (maxLength > 80) maxLength = 80;
  if (maxLength < 1) maxLength = 1;
  if (text.size() > static_cast<size_t>(maxLength)) text.resize(static_cast<size_t>(maxLength));
  // These two flags describe the key of this call, so those of the call before must go.
  flags &= static_cast<uint8_t>(~(kFlagEmptied | kFlagDeleted));
  NormalizeCursor(cursor, static_cast<int>(text.size()), maxLength);

  ShowFieldText(mask ? std::string(text.size(), static_cast<char>(mask)) : text, column, row, maxLength);
  PlaceCursor(column + cursor - 1, row);
  SetCursorShape(flags & kFlagInsert ? 2 : 8);

  key = ReadKeyEvent();
  int length = static_cast<int>(text.size());
  if (key.character == 0) {
    switch (key.scan) {
      case 0x47: cursor = 1; break;
      // NormalizeCursor turns 0 into the place after the text. Cursor left from position 1 gets
      // there the same way.
      case 0x4F: cursor = 0; break;
      case 0x4B: --cursor; break;
      case 0x4D: ++cursor; break;
      case 0x52: flags ^= kFlagInsert; break;
      case 0x53:
        if (cursor <= length) {
          text.erase(static_cast<size_t>(cursor - 1), 1);
          flags |= kFlagDeleted;
        }
        break;
      case 0x48:
      case 0x50:
        MenuStepDirection = key.scan == 0x48 ? -1 : 1;
        // Up and down leave the field as Enter does, with the direction kept aside. Scan 1 is
        // needed: with 0, class 0 would take character 13 as text.
        key.character = 13;
        key.scan = 1;
        break;
      default: break;
    }
  } else if (key.character == 8 && cursor > 1) {
    text.erase(static_cast<size_t>(cursor - 2), 1);
    --cursor;
    flags |= kFlagDeleted;
  }

  bool accepted = AcceptedByClass(flags & 7, key);
  // Moving, deleting or leaving keeps the old text. The first key of another kind clears it,
  // whether or not the class accepts that key.
  if (key.character == 0 || key.character == 8 || key.character == 13) flags &= static_cast<uint8_t>(~kFlagReplaceFirst);
  if (flags & kFlagReplaceFirst) {
    text.clear();
    cursor = 1;
    flags = static_cast<uint8_t>((flags & ~kFlagReplaceFirst) | kFlagEmptied);
  }
  flags = static_cast<uint8_t>(accepted ? flags | kFlagAccepted : flags & ~kFlagAccepted);
  if (accepted) {
    char c = static_cast<char>(key.character);
    size_t at = static_cast<size_t>(cursor - 1);
    if (at >= text.size())
      text += c;
    else if (flags & kFlagInsert)
      text.insert(at, 1, c);
    else
      text[at] = c;
    ++cursor;
  }
  // Inserting into a full field pushes its last character out: x typed before abc in a field of 3
  // gives xab.
  if (text.size() > static_cast<size_t>(maxLength)) text.resize(static_cast<size_t>(maxLength));
  // Typing in the last place of the field moves the cursor beyond it, and this brings it back to
  // 1.
  NormalizeCursor(cursor, static_cast<int>(text.size()), maxLength);
}

// ---------------------------------------------------------------- packed arrays

bool ToggleBit(uint8_t* bits, int n) {
  // Bits count from the lowest of each byte: n = 10 is bit 2 of byte 1. The result is the new
  // state.
  bits[n / 8] ^= static_cast<uint8_t>(1u << (n % 8));
  return (bits[n / 8] >> (n % 8)) & 1;
}

namespace {

uint32_t GetLittleEndian(const uint8_t* p, int bytes) {
  uint32_t value = 0;
  // Working byte by byte keeps the stored order the same on any processor and asks for no
  // alignment.
  for (int b = bytes - 1; b >= 0; --b) value = (value << 8) | p[b];
  return value;
}

void SetLittleEndian(uint8_t* p, int bytes, uint32_t value) {
  for (int b = 0; b < bytes; ++b, value >>= 8) p[b] = static_cast<uint8_t>(value);
}

}  // namespace

uint8_t GetByteElement(const uint8_t* array, int i) { return array[i]; }
void SetByteElement(uint8_t* array, int i, uint8_t value) { array[i] = value; }
uint16_t GetWordElement(const uint8_t* array, int i) {
  return static_cast<uint16_t>(GetLittleEndian(array + 2 * static_cast<size_t>(i), 2));
}
void SetWordElement(uint8_t* array, int i, uint16_t value) {
  SetLittleEndian(array + 2 * static_cast<size_t>(i), 2, value);
}
uint32_t GetLongElement(const uint8_t* array, int i) {
  return GetLittleEndian(array + 4 * static_cast<size_t>(i), 4);
}
void SetLongElement(uint8_t* array, int i, uint32_t value) {
  SetLittleEndian(array + 4 * static_cast<size_t>(i), 4, value);
}

std::string GetStringElement(const uint8_t* array, int i, int size) {
  // Each element is a length byte and room for size characters: with size 8, element 2 starts at
  // byte 18.
  const uint8_t* element = array + static_cast<size_t>(i) * static_cast<size_t>(size + 1);
  // A length byte larger than the element must not make the copy run into the next one.
  int length = element[0] < size ? element[0] : size;
  return std::string(reinterpret_cast<const char*>(element + 1), static_cast<size_t>(length));
}

void SetStringElement(uint8_t* array, int i, int size, std::string_view text) {
  uint8_t* element = array + static_cast<size_t>(i) * static_cast<size_t>(size + 1);
  // Clears the whole element, so nothing of a longer former text stays behind the new one.
  std::memset(element, 0, static_cast<size_t>(size + 1));
  size_t length = text.size() < static_cast<size_t>(size) ? text.size() : static_cast<size_t>(size);
  element[0] = static_cast<uint8_t>(length);
  std::memcpy(element + 1, text.data(), length);
}

// ---------------------------------------------------------------- report window

namespace {

struct Window {
  int left = 1, top = 1, right = 80, bottom = 25;  // 1-based, inclusive
  int column = 1, row = 1;                          // the write position, 1-based
  uint8_t attribute = 7;
} window;

void ScrollWindowUp() {
  // Writes to the array without PutCell's check, which relies on SetOutputWindow keeping the
  // window inside the buffer.
  for (int r = window.top; r < window.bottom; ++r)
    for (int c = window.left; c <= window.right; ++c) Screen[IndexOf(c - 1, r - 1)] = Screen[IndexOf(c - 1, r)];
  for (int c = window.left; c <= window.right; ++c)
    PutCell(IndexOf(c - 1, window.bottom - 1), ' ', window.attribute);
}

void NewLine() {
  window.column = window.left;
  // On the last line the row stays and the content moves up instead.
  if (window.row < window.bottom)
    ++window.row;
  else
    ScrollWindowUp();
}

void FollowWithCursor() {
  cursorRow = window.row - 1;
  // After a full line the write position is one past the right edge; the cursor waits on the edge.
  cursorColumn = (window.column <= window.right ? window.column : window.right) - 1;
}

}  // namespace

void SetOutputWindow(int left, int top, int right, int bottom) {
  auto clamp = [](int v, int low, int high) { return v < low ? low : v > high ? high : v; };
  window.left = clamp(left, 1, kScreenColumns);
  // The right edge is limited by the left one already corrected, and the bottom by the top, so the
  // window keeps at least one cell.
  window.right = clamp(right, window.left, kScreenColumns);
  window.top = clamp(top, 1, kScreenMaxRows);
  window.bottom = clamp(bottom, window.top, kScreenMaxRows);
  window.column = window.left;
  window.row = window.top;
  FollowWithCursor();
}

void ConsoleSetAttribute(uint8_t attribute) { window.attribute = attribute; }

void ConsoleWrite(std::string_view cp437) {
  for (char ch : cp437) {
    uint8_t b = static_cast<uint8_t>(ch);
    if (b == '\n') {
      // A line feed also returns to the left edge; no carriage return is needed.
      NewLine();
    } else if (b == '\r') {
      window.column = window.left;
    } else {
      // A full line wraps only when more follows on it, so a line exactly as
      // wide as the window leaves no empty line behind.
      if (window.column > window.right) NewLine();
      PutCell(IndexOf(window.column - 1, window.row - 1), b, window.attribute);
      ++window.column;
    }
  }
  // Done once for the whole text, so that a long write does not reach the terminal character by
  // character.
  FollowWithCursor();
  PresentScreen();
}

void ResetScreenState() {
  screenLeft = false;
  for (os::Cell& cell : Screen) cell = os::Cell{' ', 7};
  // Setting the counters to 0 is enough, since nothing reads the stack or the store beyond them.
  saveDepth = savedRectangles = storeUsed = 0;
  window = Window{};
  cursorRow = cursorColumn = 0;
  cursorShape = 2;
  MenuStepDirection = 0;
  // Draws nothing itself, but makes the next PresentScreen show the whole screen.
  presented.on = nullptr;
}

void ConsoleClear() {
  for (int r = window.top; r <= window.bottom; ++r)
    for (int c = window.left; c <= window.right; ++c) PutCell(IndexOf(c - 1, r - 1), ' ', window.attribute);
  window.column = window.left;
  window.row = window.top;
  FollowWithCursor();
}
