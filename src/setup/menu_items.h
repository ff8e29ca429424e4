// The setup program's screens as data: one table of items that the menu
// engine runs. menu_table.cpp holds the table itself, written with the
// builders below so that a row reads as what it draws or edits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct MenuItem {
  uint8_t kind;
  uint8_t param;  // menu number, level count or field binding
  uint16_t text;  // box or picture text; a header's escape kind
  uint8_t x;
  uint8_t y;
  uint8_t width;
  uint8_t arg;    // box height, element or bit, slot, redraw base
  uint8_t size;   // item count, length or width
  // What used to share one byte, each in its own field.
  uint8_t clearTo = 0;         // a drawing or menu step: clears the screen to attribute & 0x7F first (bit 7 set)
  uint8_t editColour = 0;      // a field's colour while edited
  bool dashForZero = false;    // a number field: 0 stands below the minimum and shows as "-"
  bool valueRightOfBar = false;  // a colour line field: the value stands right of its bar
  uint8_t lowest = 0;          // a cycling field's lowest value
  uint8_t tallShift = 0;       // rows a drawing step or a header's menu moves down on a 50-row screen
  uint16_t help = 0;           // an entry's help line (screen text)
  uint16_t jump = 0;           // the item a skip, or a stored answer, goes on to

  bool operator==(const MenuItem&) const = default;
};

enum ItemKind : uint8_t {
  kBox = 0,
  kPicture = 1,
  kHeader = 2,
  kOpenMenu = 3,
  kBack = 4,
  kGotoMenu = 5,
  kSkip = 6,
  kIfChanged = 7,
  kByteField = 10,
  kWordField = 11,
  kLongField = 12,
  kCharField = 20,
  kTextField = 21,
  kPathField = 22,
  kTimeField = 23,
  kDateField = 24,
  kFlagsField = 25,
  kFlagFilterField = 26,
  kPasswordField = 27,
  kColourLineField = 28,
  kColourField = 29,
  kCheckBox = 30,
  kTriStateBox = 32,
  kChoiceButton = 33,
  kDateFormatField = 34,
  kSexField = 35,
  kSortUsers = 40,
  kGlobalChange = 41,
  kReadSystem = 42,
  kAutoConfig = 43,
  kDefaultStyle = 44,
  kBuildUserIndex = 46,
  kDropUserIndex = 47,
  kUserList = 60,
  kLevelList = 61,
  kQuit = 70,
  kSaveAndQuit = 71,
  kStoreUser = 72,
  kEditLayout = 73,
  kStoreLayout = 74,
  kQuitIfUserMode = 75,
  kLoadBin = 76,
  // Ours, among the kinds that do nothing: what lies outside the table reads as it.
  kNoStep = 91,
};

// What `IfChanged` compares with its entry checksum.
enum ChangedRecord : uint8_t { kConfigRecord = 0, kUserRecord = 1, kLayoutRecord = 2 };

// FieldBindings: what a field item's `param` names. A member bound with
// Bind (menu_table_parts.h) needs no entry here.
enum Binding : uint8_t {
  kBindUserName = 1,
  kBindUserLocation = 2,
  kBindUserOrganisation = 3,
  kBindUserHandle = 4,
  kBindUserComment = 5,
  kBindUserPassword = 6,
  kBindUserLastTime = 8,
  kBindUserLastDate = 9,
  kBindUserAttributes = 10,
  kBindUserFlags = 11,
  kBindUserPasswordChange = 16,
  kBindUserGroup = 17,
  kBindUserForward = 20,
  kBindUserProtocol = 22,
  kBindUserFileGroup = 23,
  kBindUserMessageGroup = 25,
  kBindChoices = 27,
  kBindGlobalLevels = 29,
  kBindFlagConditions = 30,
  kBindGlobalAttributes = 31,
  kBindEnterPrompt = 32,
  kBindSampleUser = 34,
  kBindEditorLines = 42,
  kBindBarColours = 43,
  kBindFrameTemplate = 44,
  kBindTitleMarkers = 45,
  kBindColourPatterns = 46,
  kBindLevelRule = 49,
  kBindLayoutLines = 50,
  kBindLayoutLength = 52,
  kBindLayoutName = 53,
};

// The whole table; item n is element n (element 0 is not an item). The
// numbers are the builder's: nothing outside the table counts on one.
std::span<const MenuItem> MenuTable();

// The items the engine itself has to find, wherever the table puts them.
enum class Landmark : uint8_t {
  kExitDialog,        // the exit flow Alt+X opens from any menu
  kUserEditScreen,    // the user edit screen's anchor
  kUserSaveQuestion,  // its "save changes" question's anchor
  kUserEditorEntry,   // the main menu's "User Editor", where start mode "user editor" goes
  kCount,
};
int LandmarkItem(Landmark landmark);
// The items on the menu stack when the setup starts, from the bottom.
std::span<const int> StartItems();
// The label a screen's row gave item n ("" where the row has none).
std::string_view EntryLabel(int n);
// What the builder could not resolve (a name, a landmark); empty for a good table.
std::span<const std::string> MenuTableFaults();

// ---------------------------------------------------------------- builders

struct Bar {
  int x, y, width;
};

namespace menu {

constexpr uint8_t B(int v) { return static_cast<uint8_t>(v); }
// A drawing or menu step that clears the screen first.
constexpr uint8_t ClearTo(int attribute) { return B(0x80 | attribute); }

constexpr MenuItem Box(int menu, int text, int x, int y, int width, int height, int tallShift = 0,
                       uint8_t clearTo = 0) {
  MenuItem item{kBox, B(menu), B(text), B(x), B(y), B(width), B(height), 0};
  item.clearTo = clearTo;
  item.tallShift = B(tallShift);
  return item;
}
constexpr MenuItem Picture(int menu, int text, int column, int row, int tallShift = 0, uint8_t clearTo = 0) {
  MenuItem item{kPicture, B(menu), B(text), B(column), B(row), 0, 0, 0};
  item.clearTo = clearTo;
  item.tallShift = B(tallShift);
  return item;
}
// `escapeKind` and `escapeParam`: the step that Esc runs (a skip's target is
// named with MenuBuilder::JumpTo). `noStepDirection`: the menu is a question
// that PgUp/PgDn must not answer. The builder counts the entries.
constexpr MenuItem Header(ItemKind escapeKind, int escapeParam, bool noStepDirection = false) {
  return {kHeader, B(escapeParam), B(escapeKind), 0, 0, B(noStepDirection ? 1 : 0), 0, 0};
}
constexpr MenuItem OpenMenuStep(int menu, bool asRedrawBase = false) {
  return {kOpenMenu, B(menu), 0, 0, 0, 0, B(asRedrawBase ? 1 : 0), 0};
}
constexpr MenuItem BackStep(int levels, bool resetRedrawBase = false) {
  return {kBack, B(levels), 0, 0, 0, 0, B(resetRedrawBase ? 1 : 0), 0};
}
constexpr MenuItem GotoMenuStep(int menu) { return {kGotoMenu, B(menu), 0, 0, 0, 0, 0, 0}; }
constexpr MenuItem IfChangedStep(ChangedRecord record, int menu) {
  return {kIfChanged, B(menu), 0, 0, 0, 0, B(record), 0};
}
// A step that needs no operands (drawing phase or after a menu's items).
constexpr MenuItem Step(ItemKind kind) { return {kind, 0, 0, 0, 0, 0, 0, 0}; }

// Selectable entries of a menu. `help` is the index of the entry's help line
// for an item made by hand; an entry of the table gets its own from its row.
constexpr MenuItem Entry(ItemKind kind, Bar bar, int help, int param = 0, int arg = 0, uint8_t clearTo = 0) {
  MenuItem item{kind, B(param), 0, B(bar.x), B(bar.y), B(bar.width), B(arg), 0};
  item.clearTo = clearTo;
  item.help = static_cast<uint16_t>(help);
  return item;
}
constexpr MenuItem OpenMenuEntry(int menu, Bar bar, int help = 0, uint8_t clearTo = 0) {
  return Entry(kOpenMenu, bar, help, menu, 0, clearTo);
}
constexpr MenuItem CheckBox(Bar bar, Binding binding, int bit, int help = 0) {
  return Entry(kCheckBox, bar, help, binding, bit);
}
constexpr MenuItem TriStateBox(Bar bar, Binding binding, int bit, int help = 0) {
  return Entry(kTriStateBox, bar, help, binding, bit);
}
constexpr MenuItem ChoiceButton(Bar bar, Binding binding, int element, int value, int help = 0) {
  MenuItem item = Entry(kChoiceButton, bar, help, binding, element);
  item.size = B(value);
  return item;
}

inline constexpr uint8_t kEditColour = 0x4F;

// Number fields: `digits` wide, values pulled into range class `range`;
// `dashForZero` lets 0 stand below the minimum and shows it as "-".
struct NumberSpec {
  int digits;
  int range = 0;
  bool dashForZero = false;
  uint8_t editColour = kEditColour;
};
constexpr MenuItem NumberField(ItemKind kind, Bar bar, Binding binding, int element, NumberSpec spec,
                               int help = 0) {
  MenuItem item = Entry(kind, bar, help, binding, element);
  item.size = B(spec.range << 4 | spec.digits);
  item.editColour = spec.editColour;
  item.dashForZero = spec.dashForZero;
  return item;
}
// Text-like fields: `length` characters.
constexpr MenuItem TextLike(ItemKind kind, Bar bar, Binding binding, int element, int length, int help = 0,
                            uint8_t editColour = kEditColour, bool valueRightOfBar = false) {
  MenuItem item = Entry(kind, bar, help, binding, element);
  item.size = B(length);
  item.editColour = editColour;
  item.valueRightOfBar = valueRightOfBar;
  return item;
}
// Fields that step through values lowest..highest.
constexpr MenuItem CycleField(ItemKind kind, Bar bar, Binding binding, int element, int lowest, int highest,
                              int help = 0) {
  MenuItem item = Entry(kind, bar, help, binding, element);
  item.lowest = B(lowest);
  item.size = B(highest);
  return item;
}

}  // namespace menu
