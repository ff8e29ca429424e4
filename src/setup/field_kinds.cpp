/*
 * Shows, edits and stores the values of menu items, driven by a table with one row of functions
 * per item kind. The public functions look up the row with KindOf and, before they touch a value,
 * let FieldFits compare the bytes the item needs with those its binding offers. ShowMenuValues
 * draws a whole menu; EnterField hands an item to its row, which edits it on its line, toggles it
 * or calls the caller's colour editor. A line edit works on a copy of the text and writes to the
 * bound record only on Enter, while toggles write at once.
 */
#include "setup/field_kinds.h"

#include <cstring>

#include "core/cp437.h"
#include "core/dates.h"
#include "core/helpers.h"
#include "core/setup_config.h"
#include "setup/field_bindings.h"
#include "setup/menu_screen.h"
#include "ui/screen.h"

namespace {

constexpr uint8_t kEnter = 13, kEsc = 27;
constexpr uint8_t kScanLeft = 0x4B;
constexpr uint8_t kPasswordMask = '*';

// For number fields item.size packs two values: 0x13 means 3 digits and range class 1, that is 1
// to 200.
int Digits(const MenuItem& item) { return item.size & 0x0F; }
int RangeClass(const MenuItem& item) { return item.size >> 4; }

struct Range {
  uint32_t minimum, maximum;
};
Range RangeOf(int rangeClass) {
  switch (rangeClass) {
    case 1: return {1, 200};
    case 2: return {3, 30};
    // Both limits are 0, so a byte field of this class stores 0 whatever is typed.
    case 5: return {0, 0};
    default: return {0, 255};
  }
}

// Byte offset and length an item touches within its binding.
struct Extent {
  // Both in bytes, counted from the start of the binding, so that FieldFits can hold them against
  // the target's size.
  size_t offset, length;
};

// Null for a binding that names nothing. The helpers below use it unchecked, so FieldFits has to
// have passed first.
uint8_t* Target(const MenuItem& item) { return TargetOf(item.param).data; }

std::string StringAt(const MenuItem& item) { return GetStringElement(Target(item), item.arg, item.size); }
void StoreString(const MenuItem& item, std::string_view text) {
  SetStringElement(Target(item), item.arg, item.size, text);
}

// One character that is not a digit makes the whole result 0, and so does empty text.
uint64_t ParseNumber(std::string_view text) {
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // Stopping here also keeps the multiplication from overflowing 64 bits, however long the text
    // is. The value returned is still above 0xFFFFFFFF, so StoreNumber clamps it as usual.
    if (value > 0xFFFFFFFFFFull) return value;  // far past every range already
  }
  return value;
}

// The lowest bit comes first: 5 gives "X-X-----". BitsOf reads the same order back.
std::string FlagText(uint8_t bits) {
  std::string out;
  for (int i = 0; i < 8; ++i) out += (bits >> i) & 1 ? 'X' : '-';
  return out;
}

// The bits to be set are in byte 0, those to be reset in byte 4, and reset wins where both are on:
// 0x03 and 0x02 give "XO------".
std::string ConditionText(const uint8_t* place) {
  std::string out;
  for (int i = 0; i < 8; ++i) {
    bool reset = (place[4] >> i) & 1, set = (place[0] >> i) & 1;
    out += reset ? 'O' : set ? 'X' : '-';
  }
  return out;
}

// The comparison is case-sensitive, which is why the key handlers of the flag kinds upper-case the
// text first. Positions past the end of a short text count as clear.
uint8_t BitsOf(std::string_view text, char wanted) {
  uint8_t bits = 0;
  for (size_t i = 0; i < 8 && i < text.size(); ++i)
    if (text[i] == wanted) bits |= static_cast<uint8_t>(1u << i);
  return bits;
}

const auto kTick = "√"_cp;
const auto kDot = "·"_cp;
char Mark(bool on) { return on ? kTick.bytes[0] : kDot.bytes[0]; }

// Kinds 23 and 24 keep their separators where they are while digits are
// typed over, inserted or deleted. `before`: the text and cursor before the key.
void KeepSeparators(std::string& text, int& cursor, uint8_t flags, const KeyEvent& key, char separator,
                    const std::string& before, int cursorBefore, int maxLength) {
  // A deletion has pulled the rest of the text one place left, so one character goes back in to
  // restore the columns. Deleting the first digit of "12-31-95" leaves "2-31-95", which becomes "2
  // -31-95"; with the cursor at 3 or 6 the separator itself was lost and is put back.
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
    // The cursor is 1-based, the string index is not. Typing 0 at cursor 1 of "12-31-95" makes
    // "012-31-95"; erasing index 2 below then gives "01-31-95" with the later groups untouched.
    size_t at = cursorBefore >= 1 ? static_cast<size_t>(cursorBefore - 1) : text.size();
    text.insert(at < text.size() ? at : text.size(), 1, static_cast<char>(key.character));
    if (cursor <= 3 && text.size() > 2) text.erase(2, 1);
    else if (cursor >= 4 && cursor <= 6 && text.size() > 5) text.erase(5, 1);
  }
  // In the last group nothing was erased above, so this cut drops its surplus digit.
  if (text.size() > static_cast<size_t>(maxLength)) text.resize(static_cast<size_t>(maxLength));
  // The cursor may not rest on a separator: Left steps over it backwards, other keys forwards.
  bool left = key.character == 0 && key.scan == kScanLeft;
  if (cursor == 3) cursor = left ? 2 : 4;
  if (cursor == 6) cursor = left ? 5 : 7;
}

// "1 -2 -95": a lone digit of a group gets its leading zero.
void PadDateGroups(std::string& text) {
  for (size_t at : {0u, 3u, 6u}) {
    // A time has five characters and so no third group; this test lets it share the function with
    // dates.
    if (at + 1 >= text.size()) continue;
    if (text[at] >= '0' && text[at] <= '9' && text[at + 1] == ' ') {
      text[at + 1] = text[at];
      text[at] = '0';
    }
  }
}

// Display form back to the stored "MM-DD-YY".
std::string StoredDate(std::string text) {
  // Guarantees that the fixed indexes below exist, even for empty text.
  if (text.size() < 8) text.resize(8, ' ');
  if (Option(kOptDateFormatDMY)) {
    // With the day first, "05-12-95" on screen becomes "12-05-95" in the record. The year stays
    // where it is.
    std::swap(text[0], text[3]);
    std::swap(text[1], text[4]);
  }
  text[2] = '-';
  text[5] = '-';
  return text;
}

// What startEdit hands to EditField. The cursor and flags are carried from key to key, and
// afterKey may change them as well as the text.
struct EditSetup {
  std::string text;
  int maxLength;
  int cursor = 0;
  uint8_t flags = 0;
};

// What Enter and Space on an item have to hand.
struct FieldContext {
  int header;
  DrawingState& drawing;
  ColourLineEditor editColours;
};

// One kind of field: where its value lies, how it shows, how it is edited
// on its line and what Enter and Space do with it. A new kind is one row of
// kKinds below with its functions next to it.
struct FieldKind {
  // In a new row extent, width, text and enter must be set, as they are called without a test. The
  // members show, startEdit, afterKey and toggle may be left null; storeEdit must come with
  // startEdit. Designated initialisers have to follow the order of the members here.
  ItemKind kind;
  Extent (*extent)(const MenuItem&);
  int (*width)(const MenuItem&);  // characters the value takes on screen
  // ValueColumn then returns the item's own x instead of the column to the right of the bar.
  bool markOnBar;                  // the value stands on the bar's first column
  std::string (*text)(const MenuItem&);
  // How the value is drawn at (column, row) in `width`; nullptr: not at all.
  void (*show)(const MenuItem&, int column, int row, int width);
  // Editing on its line (kinds that have one): the text the edit starts
  // from, what a key does beyond the line editor's own, and the store.
  EditSetup (*startEdit)(const MenuItem&);
  // Called after the line editor has handled the key, Enter and Esc included, with the state from
  // before it.
  void (*afterKey)(EditSetup&, const KeyEvent& key, const std::string& before, int cursorBefore);
  void (*storeEdit)(const MenuItem&, std::string text);
  void (*enter)(const MenuItem&, FieldContext&);   // Enter on the item
  void (*toggle)(const MenuItem&, int header);     // Space or Enter on marks; Enter on cycle fields
  bool spaceToggles;
  bool walkedInto;  // a field Up and Down in a form step into (the line-edited and coloured kinds)
  bool cycles;      // steps through values lowest..highest
};

void ShowText(const MenuItem& item, int column, int row, int width);
// Goes back through the public function, which checks the binding with FieldFits before it reads
// anything.
void EditOnLine(const MenuItem& item, FieldContext&) { EditField(item); }
void ToggleOnEnter(const MenuItem& item, FieldContext& context) { ToggleField(item, context.header); }
void EditColours(const MenuItem& item, FieldContext& context) { context.editColours(item, context.drawing); }

// ---- numbers: byte, word and long elements

template <size_t Bytes>
Extent NumberExtent(const MenuItem& item) {
  // The item's arg counts elements, not bytes: element 3 of a word binding lies at offset 6.
  return {Bytes * item.arg, Bytes};
}
uint32_t NumberAt(const MenuItem& item, size_t bytes) {
  switch (bytes) {
    case 1: return GetByteElement(Target(item), item.arg);
    case 2: return GetWordElement(Target(item), item.arg);
    default: return GetLongElement(Target(item), item.arg);
  }
}
// Declared ahead because its body needs KindOf, which needs the table, which in turn names
// NumberText and NumberEdit.
uint32_t NumberOf(const MenuItem& item);
int NumberWidth(const MenuItem& item) { return Digits(item); }
std::string NumberText(const MenuItem& item) {
  uint32_t value = NumberOf(item);
  if (value == 0 && item.dashForZero) return "-";
  return std::to_string(value);
}
EditSetup NumberEdit(const MenuItem& item) {
  // The edit starts from "0" even where the menu shows a dash for zero.
  return {std::to_string(NumberOf(item)), Digits(item), 0, kClassDigits | kFlagReplaceFirst};
}
// Only a byte keeps to its range class's maximum; wider numbers to their width.
template <size_t Bytes>
void StoreNumber(const MenuItem& item, std::string text) {
  uint64_t value = ParseNumber(text);
  Range range = RangeOf(RangeClass(item));
  // The minimum holds for all three widths. In class 2, 3 to 30, a typed 1 becomes 3; a 0 becomes
  // 3 too, unless the item shows zero as a dash, when it is kept.
  if (!(value == 0 && item.dashForZero) && value < range.minimum) value = range.minimum;
  uint8_t* target = Target(item);
  if constexpr (Bytes == 1) {
    // Clamping comes before the cast, which would otherwise wrap: 300 would turn into 44.
    if (value > range.maximum) value = range.maximum;
    SetByteElement(target, item.arg, static_cast<uint8_t>(value));
  } else if constexpr (Bytes == 2) {
    if (value > 0xFFFF) value = 0xFFFF;
    SetWordElement(target, item.arg, static_cast<uint16_t>(value));
  } else {
    // ParseNumber can return more than 32 bits hold, so 4294967296 is stored as 4294967295.
    if (value > 0xFFFFFFFFu) value = 0xFFFFFFFFu;
    SetLongElement(target, item.arg, static_cast<uint32_t>(value));
  }
}

// ---- one byte: a character, flags, flag conditions, cycle fields, choices

Extent ByteExtent(const MenuItem& item) { return {item.arg, 1}; }
// A reference into the bound record: assigning to it changes the configuration or user directly.
uint8_t& ByteAt(const MenuItem& item) { return Target(item)[item.arg]; }

int SizeWidth(const MenuItem& item) { return item.size; }
int EightWide(const MenuItem&) { return 8; }
int OneWide(const MenuItem&) { return 1; }

std::string CharText(const MenuItem& item) { return std::string(1, static_cast<char>(ByteAt(item))); }
EditSetup CharEdit(const MenuItem& item) {
  uint8_t c = ByteAt(item);
  // A zero byte starts the edit with empty text rather than with a NUL character in it.
  return {c ? std::string(1, static_cast<char>(c)) : std::string(), item.size, 0,
          kClassAny | kFlagReplaceFirst | kFlagInsert};
}
void StoreChar(const MenuItem& item, std::string text) {
  TrimBlanks(text);
  // Blank text leaves the old character in place, and of a longer text only the first character
  // counts.
  if (!text.empty()) ByteAt(item) = static_cast<uint8_t>(text[0]);
}

std::string FlagsText(const MenuItem& item) { return FlagText(ByteAt(item)); }
EditSetup FlagsEdit(const MenuItem& item) { return {FlagText(ByteAt(item)), 8, 1, kClassFlags}; }
void FlagsKey(EditSetup& edit, const KeyEvent& key, const std::string&, int) {
  edit.text = UpperCaseGerman(edit.text);
  size_t at = static_cast<size_t>(edit.cursor - 1);
  // Blank flips the mark under the cursor. A cursor of 0 would wrap to a huge index and fail the
  // bounds test.
  if (key.character == ' ' && at < edit.text.size()) edit.text[at] = edit.text[at] == 'X' ? '-' : 'X';
}
void StoreFlags(const MenuItem& item, std::string text) { ByteAt(item) = BitsOf(text, 'X'); }

// Set bits at the element, reset bits four bytes on.
Extent ConditionExtent(const MenuItem& item) { return {item.arg, 5}; }
std::string ConditionsText(const MenuItem& item) { return ConditionText(&ByteAt(item)); }
EditSetup ConditionEdit(const MenuItem& item) { return {ConditionText(&ByteAt(item)), 8, 1, kClassConditions}; }
void ConditionKey(EditSetup& edit, const KeyEvent& key, const std::string&, int) {
  edit.text = UpperCaseGerman(edit.text);
  size_t at = static_cast<size_t>(edit.cursor - 1);
  if (key.character == ' ' && at < edit.text.size())
    edit.text[at] = edit.text[at] == 'X' ? 'O' : edit.text[at] == 'O' ? '-' : 'X';
}
void StoreConditions(const MenuItem& item, std::string text) {
  uint8_t* place = &ByteAt(item);
  // A position holds one character, so after a store no bit is on in both bytes, even if it was
  // before.
  place[0] = BitsOf(text, 'X');
  place[4] = BitsOf(text, 'O');
}

// For a choice button item.size is not a width but the value the button stands for.
std::string ChoiceText(const MenuItem& item) { return std::string(1, Mark(ByteAt(item) == item.size)); }
// The value of the choice; the others of the menu lose their mark.
void Choose(const MenuItem& item, int header) {
  ByteAt(item) = item.size;
  // The buttons of a group share one byte, so the whole menu is redrawn to clear the mark of the
  // one chosen before.
  ShowMenuValues(header);
}

void Cycle(const MenuItem& item, int header) {
  uint8_t& value = ByteAt(item);
  value = static_cast<uint8_t>(value + 1);
  // Past the highest value, held in item.size, the field starts over: with lowest 1 and size 4, a
  // 4 goes to 5 and then to 1.
  if (value > item.size) value = item.lowest;
  ShowMenuValues(header);
}
int DateFormatWidth(const MenuItem&) { return 9; }
std::string DateFormatText(const MenuItem& item) {
  switch (ByteAt(item)) {
    // The shorter formats are padded to nine characters so that they cover a longer one drawn
    // before.
    case 1: return "DD-MM-YY ";
    case 3: return "YY-MM-DD ";
    case 4: return "DD-Mmm-YY";
    default: return "MM-DD-YY ";
  }
}
int SexWidth(const MenuItem&) { return 7; }
std::string SexText(const MenuItem& item) {
  switch (ByteAt(item)) {
    case 1: return "Male   ";
    case 2: return "Female ";
    default: return "Unknown";
  }
}

// ---- strings: texts, paths, times, dates, colour strings

Extent StringExtent(const MenuItem& item) { return {item.arg * (item.size + 1u), item.size + 1u}; }
EditSetup TextEdit(const MenuItem& item) { return {StringAt(item), item.size, 0, kClassAny | kFlagReplaceFirst | kFlagInsert}; }
void StoreText(const MenuItem& item, std::string text) {
  TrimBlanks(text);
  StoreString(item, text);
}

EditSetup PathEdit(const MenuItem& item) {
  return {StringAt(item), item.size, 0, kClassAboveBlank | kFlagReplaceFirst | kFlagInsert};
}
void PathKey(EditSetup& edit, const KeyEvent&, const std::string&, int) { edit.text = UpperCaseGerman(edit.text); }
// Unlike StoreText this does not trim; PathEdit already takes no blanks as input.
void StoreRaw(const MenuItem& item, std::string text) { StoreString(item, text); }

EditSetup TimeEdit(const MenuItem& item) {
  std::string text = StringAt(item);
  // KeepSeparators counts on fixed columns, so a short or empty time is filled up first: an empty
  // one is edited as "  :  ".
  text.resize(5, ' ');
  text[2] = ':';
  return {text, 5, 1, kClassDigits};
}
void TimeKey(EditSetup& edit, const KeyEvent& key, const std::string& before, int cursorBefore) {
  KeepSeparators(edit.text, edit.cursor, edit.flags, key, ':', before, cursorBefore, 5);
}
void StoreTime(const MenuItem& item, std::string text) {
  // Turns "9 :5 " into "09:05".
  PadDateGroups(text);
  StoreString(item, text);
}

std::string DateText(const MenuItem& item) { return DisplayDateOrInvalid(StringAt(item)); }
EditSetup DateEdit(const MenuItem& item) {
  // The edit runs in the display order of the date; StoreDate turns it back, so both have to
  // follow the same format option.
  std::string text = DisplayDate(StringAt(item));
  text.resize(8, ' ');
  return {text, 8, 1, kClassDigits};
}
void DateKey(EditSetup& edit, const KeyEvent& key, const std::string& before, int cursorBefore) {
  KeepSeparators(edit.text, edit.cursor, edit.flags, key, '-', before, cursorBefore, 8);
}
void StoreDate(const MenuItem& item, std::string text) {
  PadDateGroups(text);
  StoreString(item, StoredDate(text));
}

void ShowColourBlocks(const MenuItem& item, int column, int row, int width) {
  // The bytes of the string are themselves the colours. They are laid down first, then the same
  // square character is written over the full width to make them visible.
  WriteColours(StringAt(item).substr(0, static_cast<size_t>(width)), column, row);
  WriteField(std::string(static_cast<size_t>(width), static_cast<char>(0xFE)), column, row, width);
}

// A coloured line: its characters at the element, their colours in the next.
Extent ColourLineExtent(const MenuItem& item) { return {item.arg * (item.size + 1u), 2 * (item.size + 1u)}; }
void ShowColourLine(const MenuItem& item, int column, int row, int width) {
  WriteColoursPadded(GetStringElement(Target(item), item.arg + 1, item.size), column, row, width);
  WriteField(GetStringElement(Target(item), item.arg, item.size), column, row, width);
}

// ---- the password: only its checksum is kept, and it shows nothing

Extent PasswordExtent(const MenuItem& item) { return {4u * item.arg, 4}; }
EditSetup PasswordEdit(const MenuItem& item) { return {std::string(), item.size, 1, kClassAboveBlank | kFlagInsert}; }
void StorePassword(const MenuItem& item, std::string text) { SetLongElement(Target(item), item.arg, NameCrc32(text)); }

// ---- bits: check boxes and tri-state boxes (bit n and bit n + 16)

Extent BitExtent(const MenuItem& item) { return {item.arg / 8u, 1}; }
// From the byte of bit n to the byte of bit n + 16, which always makes three: for n = 5, bytes 0
// to 2.
Extent TriStateExtent(const MenuItem& item) { return {item.arg / 8u, (item.arg + 16u) / 8 - item.arg / 8u + 1}; }
std::string CheckText(const MenuItem& item) { return std::string(1, Mark(TestBit(Target(item), item.arg))); }
void ToggleCheck(const MenuItem& item, int) {
  // Uses the state ToggleBit returns, so the mark drawn is the one just stored.
  bool on = ToggleBit(Target(item), item.arg);
  // No tall shift is added here as ShowMenuValues does, so item.y must already be the row on the
  // screen.
  WriteChars(std::string(1, Mark(on)), item.x, item.y);
}
std::string TriStateText(const MenuItem& item) {
  const uint8_t* bits = Target(item);
  bool low = TestBit(bits, item.arg), high = TestBit(bits, item.arg + 16);
  // The low bit decides between "-" and the rest; the high bit counts only when the low one is on.
  return std::string(1, low && high ? 'X' : low ? 'O' : '-');
}
// "-", then "X", then "O".
void ToggleTriState(const MenuItem& item, int) {
  uint8_t* bits = Target(item);
  // From "-" both bits go on, which shows "X". The next call clears the high bit and shows "O";
  // the one after sets it again and clears the low bit, which reads as "-" although the high bit
  // stays on.
  if (!TestBit(bits, item.arg)) {
    SetBit(bits, item.arg, 1);
    SetBit(bits, item.arg + 16, 1);
  } else if (ToggleBit(bits, item.arg + 16)) {
    SetBit(bits, item.arg, 0);
  }
  WriteChars(TriStateText(item), item.x, item.y);
}

// For kinds that draw themselves or show nothing; FieldValueText then returns empty text for them.
std::string NoText(const MenuItem&) { return {}; }

constexpr FieldKind kKinds[] = {
    {.kind = kByteField, .extent = NumberExtent<1>, .width = NumberWidth, .text = NumberText, .show = ShowText,
     .startEdit = NumberEdit, .storeEdit = StoreNumber<1>, .enter = EditOnLine, .walkedInto = true},
    {.kind = kWordField, .extent = NumberExtent<2>, .width = NumberWidth, .text = NumberText, .show = ShowText,
     .startEdit = NumberEdit, .storeEdit = StoreNumber<2>, .enter = EditOnLine, .walkedInto = true},
    {.kind = kLongField, .extent = NumberExtent<4>, .width = NumberWidth, .text = NumberText, .show = ShowText,
     .startEdit = NumberEdit, .storeEdit = StoreNumber<4>, .enter = EditOnLine, .walkedInto = true},
    {.kind = kCharField, .extent = ByteExtent, .width = SizeWidth, .text = CharText, .show = ShowText,
     .startEdit = CharEdit, .storeEdit = StoreChar, .enter = EditOnLine, .walkedInto = true},
    {.kind = kTextField, .extent = StringExtent, .width = SizeWidth, .text = StringAt, .show = ShowText,
     .startEdit = TextEdit, .storeEdit = StoreText, .enter = EditOnLine, .walkedInto = true},
    {.kind = kPathField, .extent = StringExtent, .width = SizeWidth, .text = StringAt, .show = ShowText,
     .startEdit = PathEdit, .afterKey = PathKey, .storeEdit = StoreRaw, .enter = EditOnLine, .walkedInto = true},
    {.kind = kTimeField, .extent = StringExtent, .width = SizeWidth, .text = StringAt, .show = ShowText,
     .startEdit = TimeEdit, .afterKey = TimeKey, .storeEdit = StoreTime, .enter = EditOnLine, .walkedInto = true},
    {.kind = kDateField, .extent = StringExtent, .width = EightWide, .text = DateText, .show = ShowText,
     .startEdit = DateEdit, .afterKey = DateKey, .storeEdit = StoreDate, .enter = EditOnLine, .walkedInto = true},
    {.kind = kFlagsField, .extent = ByteExtent, .width = EightWide, .text = FlagsText, .show = ShowText,
     .startEdit = FlagsEdit, .afterKey = FlagsKey, .storeEdit = StoreFlags, .enter = EditOnLine,
     .walkedInto = true},
    {.kind = kFlagFilterField, .extent = ConditionExtent, .width = EightWide, .text = ConditionsText,
     .show = ShowText, .startEdit = ConditionEdit, .afterKey = ConditionKey, .storeEdit = StoreConditions,
     .enter = EditOnLine, .walkedInto = true},
    {.kind = kPasswordField, .extent = PasswordExtent, .width = SizeWidth, .text = NoText, .show = nullptr,
     .startEdit = PasswordEdit, .storeEdit = StorePassword, .enter = EditOnLine, .walkedInto = true},
    {.kind = kColourLineField, .extent = ColourLineExtent, .width = SizeWidth, .text = NoText,
     .show = ShowColourLine, .enter = EditColours, .walkedInto = true},
    {.kind = kColourField, .extent = StringExtent, .width = SizeWidth, .text = NoText, .show = ShowColourBlocks,
     .enter = EditColours, .walkedInto = true},
    {.kind = kCheckBox, .extent = BitExtent, .width = OneWide, .markOnBar = true, .text = CheckText,
     .show = ShowText, .enter = ToggleOnEnter, .toggle = ToggleCheck, .spaceToggles = true},
    {.kind = kTriStateBox, .extent = TriStateExtent, .width = OneWide, .markOnBar = true, .text = TriStateText,
     .show = ShowText, .enter = ToggleOnEnter, .toggle = ToggleTriState, .spaceToggles = true},
    {.kind = kChoiceButton, .extent = ByteExtent, .width = OneWide, .markOnBar = true, .text = ChoiceText,
     .show = ShowText, .enter = ToggleOnEnter, .toggle = Choose, .spaceToggles = true},
    {.kind = kDateFormatField, .extent = ByteExtent, .width = DateFormatWidth, .text = DateFormatText,
     .show = ShowText, .enter = ToggleOnEnter, .toggle = Cycle, .cycles = true},
    {.kind = kSexField, .extent = ByteExtent, .width = SexWidth, .text = SexText, .show = ShowText,
     .enter = ToggleOnEnter, .toggle = Cycle, .cycles = true},
};

// Null for items that are not fields, such as headers and boxes. Callers must test it unless
// FieldFits has already passed.
const FieldKind* KindOf(int kind) {
  for (const FieldKind& k : kKinds)
    if (k.kind == kind) return &k;
  return nullptr;
}

// The length of the kind's extent, 1, 2 or 4, picks the getter, so one set of number functions
// serves all three widths.
uint32_t NumberOf(const MenuItem& item) { return NumberAt(item, KindOf(item.kind)->extent(item).length); }

void ShowText(const MenuItem& item, int column, int row, int width) {
  WriteField(FieldValueText(item), column, row, width);
}

}  // namespace

bool IsFieldKind(int kind) {
  const FieldKind* k = KindOf(kind);
  return k && k->walkedInto;
}
bool IsToggleKind(int kind) {
  const FieldKind* k = KindOf(kind);
  return k && k->spaceToggles;
}
bool IsCycleKind(int kind) {
  const FieldKind* k = KindOf(kind);
  return k && k->cycles;
}

int ValueColumn(const MenuItem& item) {
  const FieldKind* k = KindOf(item.kind);
  if (k && k->markOnBar) return item.x;
  // A coloured line stands on its bar unless its value is to the bar's right.
  if (item.kind == kColourLineField && !item.valueRightOfBar) return item.x;
  // One column is left free between bar and value: a bar at 10 of width 20 ends at 29 and its
  // value starts at 31.
  return item.x + item.width + 1;
}

bool FieldFits(const MenuItem& item) {
  const FieldKind* k = KindOf(item.kind);
  BindingTarget target = TargetOf(item.param);
  if (!k || !target.data) return false;
  Extent extent = k->extent(item);
  // With four strings of 51 bytes, 204 in all, element 3 ends exactly at 204 and fits, while
  // element 4 would end at 255 and is refused. A refused item is neither shown nor edited.
  return extent.length > 0 && extent.offset + extent.length <= target.size;
}

std::string FieldValueText(const MenuItem& item) {
  if (!FieldFits(item)) return {};
  return KindOf(item.kind)->text(item);
}

void ShowMenuValues(int header) {
  std::span<const MenuItem> items = MenuTable();
  if (header <= 0 || header >= static_cast<int>(items.size())) return;
  int shift = TallShiftOf(header);
  int last = header + items[static_cast<size_t>(header)].size;
  // The second bound stops the loop at the table's end should a header's size reach beyond it.
  for (int n = header + 1; n <= last && n < static_cast<int>(items.size()); ++n) {
    MenuItem item = items[static_cast<size_t>(n)];
    if (!FieldFits(item)) continue;
    const FieldKind& kind = *KindOf(item.kind);
    if (!kind.show) continue;
    int row = item.y + shift;
    if (row >= ScreenRows()) continue;
    int column = ValueColumn(item);
    int width = kind.width(item);
    // A value that would run over the right edge is cut. The test that follows matters too, as
    // ShowColourBlocks casts the width to size_t, where a negative one would become huge.
    if (column + width > kScreenColumns) width = kScreenColumns - column;
    if (width <= 0) continue;
    kind.show(item, column, row, width);
  }
}

void EditField(const MenuItem& item) {
  if (!FieldFits(item)) return;
  const FieldKind& kind = *KindOf(item.kind);
  if (!kind.startEdit) return;
  int column = ValueColumn(item);
  EditSetup edit = kind.startEdit(item);
  if (edit.maxLength > 80) edit.maxLength = 80;
  // A number field may carry 0 digits in its size. The cut at the screen's edge below can bring
  // the length under 1 again, hence the second test.
  if (edit.maxLength < 1) edit.maxLength = 1;
  if (column + edit.maxLength > kScreenColumns) edit.maxLength = kScreenColumns - column;
  if (edit.maxLength < 1) return;
  PaintBar(column, item.y, edit.maxLength, item.editColour);
  uint8_t mask = item.kind == kPasswordField ? kPasswordMask : 0;
  KeyEvent key;
  do {
    // Copied before the key is handled, because KeepSeparators rebuilds an insertion from the old
    // text.
    std::string before = edit.text;
    int cursorBefore = edit.cursor;
    EditStep(edit.text, edit.maxLength, column, item.y, edit.cursor, key, edit.flags, mask);
    if (kind.afterKey) kind.afterKey(edit, key, before, cursorBefore);
    // The handler may have lengthened the text, and the next step must start within the limit.
    if (edit.text.size() > static_cast<size_t>(edit.maxLength)) edit.text.resize(static_cast<size_t>(edit.maxLength));
  } while (key.character != kEnter && key.character != kEsc);
  SetCursorShape(0);
  // Esc drops the copy, and the record keeps its old value.
  if (key.character == kEnter) kind.storeEdit(item, edit.text);
}

void ToggleField(const MenuItem& item, int header) {
  if (!FieldFits(item)) return;
  const FieldKind& kind = *KindOf(item.kind);
  if (kind.toggle) kind.toggle(item, header);
}

bool EnterField(const MenuItem& item, int header, DrawingState& drawing, ColourLineEditor editColours) {
  const FieldKind* kind = KindOf(item.kind);
  if (!kind) return false;
  FieldContext context{header, drawing, editColours};
  kind->enter(item, context);
  // True says that the item is of a known field kind, not that its value changed: an edit left
  // with Esc returns true as well.
  return true;
}
