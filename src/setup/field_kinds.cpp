#include "setup/field_kinds.h"

#include <cstring>

#include "core/cp437.h"
#include "core/dates.h"
#include "core/helpers.h"
#include "core/setup_config.h"
#include "setup/field_bindings.h"
#include "setup/menu_engine.h"
#include "ui/screen.h"

namespace {

constexpr uint8_t kEnter = 13, kEsc = 27;
constexpr uint8_t kScanLeft = 0x4B;
constexpr uint8_t kPasswordMask = '*';

int Digits(const MenuItem& item) { return item.size & 0x0F; }
int RangeClass(const MenuItem& item) { return item.size >> 4; }

struct Range {
  uint32_t minimum, maximum;
};
Range RangeOf(int rangeClass) {
  switch (rangeClass) {
    case 1: return {1, 200};
    case 2: return {3, 30};
    case 5: return {0, 0};
    default: return {0, 255};
  }
}

// Byte offset and length an item touches within its binding.
struct Extent {
  size_t offset, length;
};
Extent ExtentOf(const MenuItem& item) {
  size_t arg = item.arg, size = item.size;
  switch (item.kind) {
    case kByteField: case kCharField: case kFlagsField: case kChoiceButton:
    case kDateFormatField: case kSexField:
      return {arg, 1};
    case kWordField: return {2 * arg, 2};
    case kLongField: case kPasswordField: return {4 * arg, 4};
    case kTextField: case kPathField: case kTimeField: case kDateField: case kColourField:
      return {arg * (size + 1), size + 1};
    case kColourLineField: return {arg * (size + 1), 2 * (size + 1)};
    case kFlagFilterField: return {arg, 5};
    case kCheckBox: return {arg / 8, 1};
    case kTriStateBox: return {arg / 8, (arg + 16) / 8 - arg / 8 + 1};
    default: return {0, 0};
  }
}

uint8_t* Place(const MenuItem& item) {
  BindingTarget target = TargetOf(item.param);
  return target.data + ExtentOf(item).offset;
}

// The byte array that bit numbers count in.
uint8_t* Bits(const MenuItem& item) { return TargetOf(item.param).data; }

std::string StringAt(const MenuItem& item) {
  return GetStringElement(TargetOf(item.param).data, item.arg, item.size);
}
void StoreString(const MenuItem& item, std::string_view text) {
  SetStringElement(TargetOf(item.param).data, item.arg, item.size, text);
}

uint32_t NumberAt(const MenuItem& item) {
  const uint8_t* target = TargetOf(item.param).data;
  switch (item.kind) {
    case kByteField: return GetByteElement(target, item.arg);
    case kWordField: return GetWordElement(target, item.arg);
    default: return GetLongElement(target, item.arg);
  }
}

void StoreNumber(const MenuItem& item, uint64_t value) {
  uint8_t* target = TargetOf(item.param).data;
  Range range = RangeOf(RangeClass(item));
  if (!(value == 0 && item.dashForZero) && value < range.minimum) value = range.minimum;
  switch (item.kind) {
    case kByteField:
      if (value > range.maximum) value = range.maximum;
      SetByteElement(target, item.arg, static_cast<uint8_t>(value));
      break;
    case kWordField:
      if (value > 0xFFFF) value = 0xFFFF;
      SetWordElement(target, item.arg, static_cast<uint16_t>(value));
      break;
    default:
      if (value > 0xFFFFFFFFu) value = 0xFFFFFFFFu;
      SetLongElement(target, item.arg, static_cast<uint32_t>(value));
      break;
  }
}

uint64_t ParseNumber(std::string_view text) {
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > 0xFFFFFFFFFFull) return value;  // far past every range already
  }
  return value;
}

std::string FlagText(uint8_t bits) {
  std::string out;
  for (int i = 0; i < 8; ++i) out += (bits >> i) & 1 ? 'X' : '-';
  return out;
}

std::string ConditionText(const uint8_t* place) {
  std::string out;
  for (int i = 0; i < 8; ++i) {
    bool reset = (place[4] >> i) & 1, set = (place[0] >> i) & 1;
    out += reset ? 'O' : set ? 'X' : '-';
  }
  return out;
}

const auto kTick = "√"_cp;
const auto kDot = "·"_cp;
char Mark(bool on) { return on ? kTick.bytes[0] : kDot.bytes[0]; }

char TriStateMark(const MenuItem& item) {
  const uint8_t* bits = Bits(item);
  bool low = TestBit(bits, item.arg), high = TestBit(bits, item.arg + 16);
  return low && high ? 'X' : low ? 'O' : '-';
}

int DisplayWidth(const MenuItem& item) {
  switch (item.kind) {
    case kByteField: case kWordField: case kLongField: return Digits(item);
    case kDateField: case kFlagsField: case kFlagFilterField: return 8;
    case kCheckBox: case kTriStateBox: case kChoiceButton: return 1;
    case kDateFormatField: return 9;
    case kSexField: return 7;
    default: return item.size;
  }
}

std::string DateFormatName(uint8_t value) {
  switch (value) {
    case 1: return "DD-MM-YY ";
    case 3: return "YY-MM-DD ";
    case 4: return "DD-Mmm-YY";
    default: return "MM-DD-YY ";
  }
}

std::string SexName(uint8_t value) {
  switch (value) {
    case 1: return "Male   ";
    case 2: return "Female ";
    default: return "Unknown";
  }
}

}  // namespace

int ValueColumn(const MenuItem& item) {
  switch (item.kind) {
    case kCheckBox: case kTriStateBox: case kChoiceButton: return item.x;
    case kColourLineField: return item.valueRightOfBar ? item.x + item.width + 1 : item.x;
    default: return item.x + item.width + 1;
  }
}

bool FieldFits(const MenuItem& item) {
  BindingTarget target = TargetOf(item.param);
  if (!target.data) return false;
  Extent extent = ExtentOf(item);
  return extent.length > 0 && extent.offset + extent.length <= target.size;
}

std::string FieldValueText(const MenuItem& item) {
  if (!FieldFits(item)) return {};
  switch (item.kind) {
    case kByteField: case kWordField: case kLongField: {
      uint32_t value = NumberAt(item);
      if (value == 0 && item.dashForZero) return "-";
      return std::to_string(value);
    }
    case kCharField: return std::string(1, static_cast<char>(*Place(item)));
    case kTextField: case kPathField: case kTimeField: return StringAt(item);
    case kDateField: return DisplayDateOrInvalid(StringAt(item));
    case kFlagsField: return FlagText(*Place(item));
    case kFlagFilterField: return ConditionText(Place(item));
    case kCheckBox: return std::string(1, Mark(TestBit(Bits(item), item.arg)));
    case kTriStateBox: return std::string(1, TriStateMark(item));
    case kChoiceButton: return std::string(1, Mark(*Place(item) == item.size));
    case kDateFormatField: return DateFormatName(*Place(item));
    case kSexField: return SexName(*Place(item));
    default: return {};
  }
}

void ShowMenuValues(int header) {
  if (header <= 0 || header >= static_cast<int>(Engine.items.size())) return;
  int shift = TallShiftOf(header);
  int last = header + Engine.items[static_cast<size_t>(header)].size;
  for (int n = header + 1; n <= last && n < static_cast<int>(Engine.items.size()); ++n) {
    MenuItem item = Engine.items[static_cast<size_t>(n)];
    if (!FieldFits(item) || item.kind == kPasswordField) continue;
    int row = item.y + shift;
    if (row >= ScreenRows()) continue;
    int column = ValueColumn(item);
    int width = DisplayWidth(item);
    if (column + width > kScreenColumns) width = kScreenColumns - column;
    if (width <= 0) continue;
    if (item.kind == kColourLineField) {
      uint8_t* target = TargetOf(item.param).data;
      WriteColoursPadded(GetStringElement(target, item.arg + 1, item.size), column, row, width);
      WriteField(GetStringElement(target, item.arg, item.size), column, row, width);
    } else if (item.kind == kColourField) {
      WriteColours(StringAt(item).substr(0, static_cast<size_t>(width)), column, row);
      WriteField(std::string(static_cast<size_t>(width), static_cast<char>(0xFE)), column, row, width);
    } else {
      WriteField(FieldValueText(item), column, row, width);
    }
  }
}

namespace {

// Kinds 23 and 24 keep their separators where they are while digits are
// typed over, inserted or deleted. `before`: the text and cursor before the key.
void KeepSeparators(std::string& text, int& cursor, uint8_t flags, const KeyEvent& key, char separator,
                    const std::string& before, int cursorBefore, int maxLength) {
  if (flags & kFlagDeleted) {
    auto insertAt = [&](size_t at, char c) { text.insert(at < text.size() ? at : text.size(), 1, c); };
    if (cursor <= 2)
      insertAt(1, ' ');
    else if (cursor == 4 || cursor == 5)
      insertAt(4, ' ');
    else if (cursor >= 7)
      text += ' ';
    else
      insertAt(static_cast<size_t>(cursor - 1), separator);
  } else if ((flags & kFlagInsert) && (flags & kFlagAccepted)) {
    // The group takes the digit and gives up its last one; the field's end
    // must not lose a digit of the next group first.
    text = before;
    size_t at = cursorBefore >= 1 ? static_cast<size_t>(cursorBefore - 1) : text.size();
    text.insert(at < text.size() ? at : text.size(), 1, static_cast<char>(key.character));
    if (cursor <= 3 && text.size() > 2) text.erase(2, 1);
    else if (cursor >= 4 && cursor <= 6 && text.size() > 5) text.erase(5, 1);
  }
  if (text.size() > static_cast<size_t>(maxLength)) text.resize(static_cast<size_t>(maxLength));
  bool left = key.character == 0 && key.scan == kScanLeft;
  if (cursor == 3) cursor = left ? 2 : 4;
  if (cursor == 6) cursor = left ? 5 : 7;
}

// "1 -2 -95": a lone digit of a group gets its leading zero.
void PadDateGroups(std::string& text) {
  for (size_t at : {0u, 3u, 6u}) {
    if (at + 1 >= text.size()) continue;
    if (text[at] >= '0' && text[at] <= '9' && text[at + 1] == ' ') {
      text[at + 1] = text[at];
      text[at] = '0';
    }
  }
}

// Display form back to the stored "MM-DD-YY".
std::string StoredDate(std::string text) {
  if (text.size() < 8) text.resize(8, ' ');
  if (Option(kOptDateFormatDMY)) {
    std::swap(text[0], text[3]);
    std::swap(text[1], text[4]);
  }
  text[2] = '-';
  text[5] = '-';
  return text;
}

struct EditSetup {
  std::string text;
  int maxLength;
  int cursor = 0;
  uint8_t flags = 0;
};

EditSetup StartEdit(const MenuItem& item) {
  switch (item.kind) {
    case kByteField: case kWordField: case kLongField:
      return {std::to_string(NumberAt(item)), Digits(item), 0, kClassDigits | kFlagReplaceFirst};
    case kCharField: {
      uint8_t c = *Place(item);
      return {c ? std::string(1, static_cast<char>(c)) : std::string(), item.size, 0,
              kClassAny | kFlagReplaceFirst | kFlagInsert};
    }
    case kTextField: return {StringAt(item), item.size, 0, kClassAny | kFlagReplaceFirst | kFlagInsert};
    case kPathField: return {StringAt(item), item.size, 0, kClassAboveBlank | kFlagReplaceFirst | kFlagInsert};
    case kTimeField: {
      std::string text = StringAt(item);
      text.resize(5, ' ');
      text[2] = ':';
      return {text, 5, 1, kClassDigits};
    }
    case kDateField: {
      std::string text = DisplayDate(StringAt(item));
      text.resize(8, ' ');
      return {text, 8, 1, kClassDigits};
    }
    case kFlagsField: return {FlagText(*Place(item)), 8, 1, kClassFlags};
    case kFlagFilterField: return {ConditionText(Place(item)), 8, 1, kClassConditions};
    case kPasswordField: return {std::string(), item.size, 1, kClassAboveBlank | kFlagInsert};
    default: return {std::string(), 1, 1, kClassAny};
  }
}

void AfterKey(const MenuItem& item, EditSetup& edit, const KeyEvent& key, const std::string& before,
              int cursorBefore) {
  std::string& text = edit.text;
  size_t at = static_cast<size_t>(edit.cursor - 1);
  switch (item.kind) {
    case kPathField: text = UpperCaseGerman(text); break;
    case kTimeField: KeepSeparators(text, edit.cursor, edit.flags, key, ':', before, cursorBefore, 5); break;
    case kDateField: KeepSeparators(text, edit.cursor, edit.flags, key, '-', before, cursorBefore, 8); break;
    case kFlagsField:
      text = UpperCaseGerman(text);
      if (key.character == ' ' && at < text.size()) text[at] = text[at] == 'X' ? '-' : 'X';
      break;
    case kFlagFilterField:
      text = UpperCaseGerman(text);
      if (key.character == ' ' && at < text.size()) text[at] = text[at] == 'X' ? 'O' : text[at] == 'O' ? '-' : 'X';
      break;
    default: break;
  }
  if (text.size() > static_cast<size_t>(edit.maxLength)) text.resize(static_cast<size_t>(edit.maxLength));
}

uint8_t BitsOf(std::string_view text, char wanted) {
  uint8_t bits = 0;
  for (size_t i = 0; i < 8 && i < text.size(); ++i)
    if (text[i] == wanted) bits |= static_cast<uint8_t>(1u << i);
  return bits;
}

void StoreEdit(const MenuItem& item, std::string text) {
  switch (item.kind) {
    case kByteField: case kWordField: case kLongField: StoreNumber(item, ParseNumber(text)); break;
    case kCharField:
      TrimBlanks(text);
      if (!text.empty()) *Place(item) = static_cast<uint8_t>(text[0]);
      break;
    case kTextField:
      TrimBlanks(text);
      StoreString(item, text);
      break;
    case kPathField: StoreString(item, text); break;
    case kTimeField:
      PadDateGroups(text);
      StoreString(item, text);
      break;
    case kDateField:
      PadDateGroups(text);
      StoreString(item, StoredDate(text));
      break;
    case kFlagsField: *Place(item) = BitsOf(text, 'X'); break;
    case kFlagFilterField: {
      uint8_t* place = Place(item);
      place[0] = BitsOf(text, 'X');
      place[4] = BitsOf(text, 'O');
      break;
    }
    case kPasswordField: SetLongElement(TargetOf(item.param).data, item.arg, NameCrc32(text)); break;
    default: break;
  }
}

}  // namespace

void EditField(const MenuItem& item) {
  if (!FieldFits(item) || item.kind > kPasswordField) return;
  int column = ValueColumn(item);
  EditSetup edit = StartEdit(item);
  if (edit.maxLength > 80) edit.maxLength = 80;
  if (edit.maxLength < 1) edit.maxLength = 1;
  if (column + edit.maxLength > kScreenColumns) edit.maxLength = kScreenColumns - column;
  if (edit.maxLength < 1) return;
  PaintBar(column, item.y, edit.maxLength, item.editColour);
  uint8_t mask = item.kind == kPasswordField ? kPasswordMask : 0;
  KeyEvent key;
  do {
    std::string before = edit.text;
    int cursorBefore = edit.cursor;
    EditStep(edit.text, edit.maxLength, column, item.y, edit.cursor, key, edit.flags, mask);
    AfterKey(item, edit, key, before, cursorBefore);
  } while (key.character != kEnter && key.character != kEsc);
  SetCursorShape(0);
  if (key.character == kEnter) StoreEdit(item, edit.text);
}

void ToggleField(const MenuItem& item, int header) {
  if (!FieldFits(item)) return;
  uint8_t* bits = Bits(item);
  switch (item.kind) {
    case kCheckBox: {
      bool on = ToggleBit(bits, item.arg);
      WriteChars(std::string(1, Mark(on)), item.x, item.y);
      break;
    }
    case kTriStateBox:
      if (!TestBit(bits, item.arg)) {
        SetBit(bits, item.arg, 1);
        SetBit(bits, item.arg + 16, 1);
      } else if (ToggleBit(bits, item.arg + 16)) {
        SetBit(bits, item.arg, 0);
      }
      WriteChars(std::string(1, TriStateMark(item)), item.x, item.y);
      break;
    case kChoiceButton:
      *Place(item) = item.size;
      ShowMenuValues(header);
      break;
    case kDateFormatField: case kSexField: {
      uint8_t& value = *Place(item);
      value = static_cast<uint8_t>(value + 1);
      if (value > item.size) value = item.lowest;
      ShowMenuValues(header);
      break;
    }
    default: break;
  }
}
