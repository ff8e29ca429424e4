// The setup program's screens as data: one table of nine-byte items that the
// menu engine runs. menu_table.cpp holds the table itself, written with the
// builders below so that a row reads as what it draws or edits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#pragma pack(push, 1)
struct MenuItem {
  uint8_t kind;
  uint8_t param;  // menu number, level count or field binding
  uint8_t text;   // box or picture text; help line (relative); a header's escape kind
  uint8_t x;
  uint8_t y;
  uint8_t width;
  uint8_t arg;    // box height, element or bit, help base, redraw base, slot
  uint8_t style;  // clear-screen attribute + 128, edit colour, flags
  uint8_t size;   // tall shift, item count, length or width
};
#pragma pack(pop)
static_assert(sizeof(MenuItem) == 9);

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

// FieldBindings: what a field item's `param` names.
enum Binding : uint8_t {
  kBindUserName = 1,
  kBindUserLocation = 2,
  kBindUserOrganisation = 3,
  kBindUserHandle = 4,
  kBindUserComment = 5,
  kBindUserPassword = 6,
  kBindUserPhones = 7,
  kBindUserLastTime = 8,
  kBindUserLastDate = 9,
  kBindUserAttributes = 10,
  kBindUserFlags = 11,
  kBindUserCredit = 12,
  kBindUserMessagesAndLevel = 13,
  kBindUserCounters = 14,
  kBindUserElapsed = 15,
  kBindUserPasswordChange = 16,
  kBindUserGroup = 17,
  kBindUserDates = 18,
  kBindUserLanguage = 19,
  kBindUserForward = 20,
  kBindUserAreas = 21,
  kBindUserProtocol = 22,
  kBindUserFileGroup = 23,
  kBindUserBirthCheck = 24,
  kBindUserMessageGroup = 25,
  kBindChoices = 27,
  kBindOptionBits = 28,
  kBindGlobalLevels = 29,
  kBindFlagConditions = 30,
  kBindGlobalAttributes = 31,
  kBindEnterPrompt = 32,
  kBindSampleUser = 34,
  kBindGroupLevels = 35,
  kBindLocalConnect = 36,
  kBindLogEventTexts = 37,
  kBindRecentDays = 38,
  kBindMessageSubjects = 39,
  kBindMessageAreas = 40,
  kBindSystemPaths = 41,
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

// The whole table; item n is element n (element 0 is not an item).
std::span<const MenuItem> MenuTable();
inline constexpr int kMenuTableItems = 373;

// ---------------------------------------------------------------- builders

struct Bar {
  int x, y, width;
};

namespace menu {

constexpr uint8_t B(int v) { return static_cast<uint8_t>(v); }
// Bit 7 of `style` on a drawing or menu step: clear the screen first.
constexpr uint8_t ClearTo(int attribute) { return B(0x80 | attribute); }

constexpr MenuItem Box(int menu, int text, int x, int y, int width, int height, int tallShift = 0,
                       uint8_t style = 0) {
  return {kBox, B(menu), B(text), B(x), B(y), B(width), B(height), style, B(tallShift)};
}
constexpr MenuItem Picture(int menu, int text, int column, int row, int tallShift = 0,
                           uint8_t style = 0) {
  return {kPicture, B(menu), B(text), B(column), B(row), 0, 0, style, B(tallShift)};
}
// Screen drawing that is not a menu's anchor.
constexpr MenuItem ClearScreenStep(int attribute) { return Picture(255, 0, 0, 0, 0, ClearTo(attribute)); }
// `escapeKind` and `escapeParam`: the step that Esc runs. `noStepDirection`:
// the menu is a question that PgUp/PgDn must not answer.
constexpr MenuItem Header(ItemKind escapeKind, int escapeParam, int helpBase, int items,
                          bool noStepDirection = false) {
  return {kHeader, B(escapeParam), B(escapeKind), 0, 0, B(noStepDirection ? 1 : 0), B(helpBase), 1, B(items)};
}
constexpr MenuItem OpenMenuStep(int menu, bool asRedrawBase = false) {
  return {kOpenMenu, B(menu), 0, 0, 0, 0, B(asRedrawBase ? 1 : 0), 0, 0};
}
constexpr MenuItem BackStep(int levels, bool resetRedrawBase = false) {
  return {kBack, B(levels), 0, 0, 0, 0, B(resetRedrawBase ? 1 : 0), 0, 0};
}
constexpr MenuItem GotoMenuStep(int menu) { return {kGotoMenu, B(menu), 0, 0, 0, 0, 0, 0, 0}; }
constexpr MenuItem IfChangedStep(ChangedRecord record, int menu) {
  return {kIfChanged, B(menu), 0, 0, 0, 0, B(record), 0, 0};
}
// A step that needs no operands (drawing phase or after a menu's items).
constexpr MenuItem Step(ItemKind kind, int tallShift = 0) { return {kind, 0, 0, 0, 0, 0, 0, 0, B(tallShift)}; }

// Selectable entries of a menu.
constexpr MenuItem Entry(ItemKind kind, Bar bar, int help, int param = 0, int arg = 0, uint8_t style = 0) {
  return {kind, B(param), B(help), B(bar.x), B(bar.y), B(bar.width), B(arg), style, 0};
}
constexpr MenuItem OpenMenuEntry(int menu, Bar bar, int help, uint8_t style = 0) {
  return Entry(kOpenMenu, bar, help, menu, 0, style);
}
constexpr MenuItem CheckBox(Bar bar, Binding binding, int bit, int help) {
  return {kCheckBox, binding, B(help), B(bar.x), B(bar.y), B(bar.width), B(bit), 0, 0};
}
constexpr MenuItem TriStateBox(Bar bar, Binding binding, int bit, int help) {
  return {kTriStateBox, binding, B(help), B(bar.x), B(bar.y), B(bar.width), B(bit), 0, 0};
}
constexpr MenuItem ChoiceButton(Bar bar, Binding binding, int element, int value, int help) {
  return {kChoiceButton, binding, B(help), B(bar.x), B(bar.y), B(bar.width), B(element), 0, B(value)};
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
                               int help) {
  return {kind, binding, B(help), B(bar.x), B(bar.y), B(bar.width), B(element),
          B((spec.dashForZero ? 0x80 : 0) | (spec.editColour & 0x7F)), B(spec.range << 4 | spec.digits)};
}
// Text-like fields (kinds 20 to 29): `length` characters.
constexpr MenuItem TextLike(ItemKind kind, Bar bar, Binding binding, int element, int length, int help,
                            uint8_t editColour = kEditColour, bool valueRightOfBar = false) {
  return {kind, binding, B(help), B(bar.x), B(bar.y), B(bar.width), B(element),
          B((valueRightOfBar ? 0x80 : 0) | (editColour & 0x7F)), B(length)};
}
// Fields that step through values lowest..highest.
constexpr MenuItem CycleField(ItemKind kind, Bar bar, Binding binding, int element, int lowest, int highest,
                              int help) {
  return {kind, binding, B(help), B(bar.x), B(bar.y), B(bar.width), B(element), B(lowest), B(highest)};
}

}  // namespace menu
