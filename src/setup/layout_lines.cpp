/*
 * Changes the twelve 160-byte lines of the layout in place. A key pressed on a field is first
 * resolved to a line number, and a field that belongs to no line ends the operation there. Lines
 * then move as raw bytes, text and colours together, through a clipboard the caller owns. A BIN
 * file fills the same lines from the top once its name has been typed; Esc or a failed open leaves
 * them as they were.
 */
#include "setup/layout_lines.h"

#include <cstring>
#include <string>

#include "core/file_access.h"
#include "setup/field_bindings.h"
#include "setup/field_kinds.h"
#include "ui/screen.h"

namespace {

constexpr int kLines = 12;
constexpr size_t kLineBytes = 160;
constexpr int kLineLength = 79;
constexpr uint8_t kScanIns = 0x52, kScanDel = 0x53, kScanCtrlIns = 0x92;

constexpr uint8_t kEnter = 13, kEsc = 27;

uint8_t* LayoutLine(int n) { return TargetOf(kBindLayoutLines).data + kLineBytes * static_cast<size_t>(n); }

// The layout line a field edits, or -1 when it is not one.
int LayoutLineOf(const MenuItem& item) {
  if (item.kind != kColourLineField || item.param != kBindLayoutLines || !FieldFits(item)) return -1;
  int n = item.arg / 2;
  return n < kLines ? n : -1;
}

static_assert(sizeof(LineClipboard::bytes) == kLineBytes);

void InsertLine(int n, const LineClipboard& clipboard) {
  std::memmove(LayoutLine(n + 1), LayoutLine(n), kLineBytes * static_cast<size_t>(kLines - 1 - n));
  std::memcpy(LayoutLine(n), clipboard.bytes, kLineBytes);
}

void DeleteLine(int n, LineClipboard& clipboard) {
  // Saved first, because the move below overwrites this line.
  std::memcpy(clipboard.bytes, LayoutLine(n), kLineBytes);
  std::memmove(LayoutLine(n), LayoutLine(n + 1), kLineBytes * static_cast<size_t>(kLines - 1 - n));
  std::memset(LayoutLine(kLines - 1), 0, kLineBytes);
}

// A BIN screen row: 80 cells of character and attribute.
struct BinCell {
  uint8_t character, attribute;
};
static_assert(sizeof(BinCell[80]) == kLineBytes);

void TakeBinRow(int n, const BinCell (&row)[80]) {
  std::string chars, attrs;
  for (int i = 0; i < kLineLength; ++i) {
    // A zero character becomes a blank. The 80th cell is dropped, since a line's string holds 79.
    chars += static_cast<char>(row[i].character ? row[i].character : ' ');
    attrs += static_cast<char>(row[i].attribute);
  }
  uint8_t* line = LayoutLine(n);
  SetStringElement(line, 0, kLineLength, chars);
  SetStringElement(line, 1, kLineLength, attrs);
}

// The name typed into the field of `item`; false on Esc.
bool AskFileName(const MenuItem& item, std::string& name) {
  int length = item.size < 1 ? 1 : item.size > 80 ? 80 : item.size;
  // Cut at the right screen edge: x = 70 with size 66 leaves 10 columns.
  if (item.x + length > kScreenColumns) length = kScreenColumns - item.x;
  if (length < 1 || item.y >= kScreenMaxRows) return false;
  PaintBar(item.x, item.y, length, item.editColour);
  uint8_t flags = kClassAboveBlank | kFlagReplaceFirst | kFlagInsert;
  int cursor = 0;
  KeyEvent key;
  do {
    EditStep(name, length, item.x, item.y, cursor, key, flags);
  } while (key.character != kEnter && key.character != kEsc);
  SetCursorShape(0);
  return key.character == kEnter;
}

}  // namespace

void RunLineOperation(const MenuItem& item, uint8_t scan, LineClipboard& clipboard) {
  int n = LayoutLineOf(item);
  if (n < 0) return;
  switch (scan) {
    case kScanCtrlIns: std::memcpy(clipboard.bytes, LayoutLine(n), kLineBytes); break;
    case kScanIns: InsertLine(n, clipboard); break;
    case kScanDel: DeleteLine(n, clipboard); break;
    default: break;
  }
}

void LoadBin(const MenuItem& item) {
  std::string name;
  if (!AskFileName(item, name)) return;
  if (name.find('.') == std::string::npos) name += ".bin";
  DosFile file;
  if (!OpenFileOrReport(file, name, kLineBytes, os::kModeReadOnlyDenyNone, kOpenExisting)) return;
  uint32_t records = FileSizeRecords(file);
  BinCell rows[kLines][80];
  // Whole rows only: 420 bytes give 2, and 13 rows give 12. Lines from `got` on keep their
  // content.
  size_t got = ReadRecords(file, rows, records < kLines ? records : kLines);
  CloseFile(file);
  for (size_t r = 0; r < got; ++r) TakeBinRow(static_cast<int>(r), rows[r]);
}
