// Menus 20 to 23: the user edit screen, the password dialog and the save question.
#include "setup/menu_table_parts.h"

namespace {

using namespace menu;

constexpr uint8_t kUserEditColour = 0x1F;
// The middle column's bars: two columns right of where the phone numbers'
// fifteen characters (from column 11) end, so that no value covers a label.
constexpr int kMiddle = 26;

// Help lines of the edit screen, from its help base.
enum UserHelp {
  kHelpName, kHelpHandle, kHelpLocation, kHelpPassword, kHelpLevel, kHelpHome, kHelpData, kHelpFlags,
  kHelpCredit, kHelpPending, kHelpGroup, kHelpSex, kHelpProtocol, kHelpLanguage, kHelpDateFormat,
  kHelpForward, kHelpOrganisation, kHelpAddress, kHelpComment, kHelpDot, kHelpPasswordChange,
  kHelpBirthCheck,
};

MenuItem Text(Bar bar, Binding binding, int element, int length, int help) {
  return TextLike(kTextField, bar, binding, element, length, help, kUserEditColour);
}
MenuItem Number(ItemKind kind, Bar bar, Binding binding, int element, int digits, int help) {
  return NumberField(kind, bar, binding, element, {.digits = digits, .editColour = kUserEditColour}, help);
}

// The left column: who the user is and what the board allows him.
void AddPersonalFields(MenuBuilder& t) {
  t.push_back(Text({0, 0, 10}, kBindUserName, 0, 35, kHelpName));
  t.push_back(Text({0, 1, 10}, kBindUserHandle, 0, 35, kHelpHandle));
  t.push_back(Text({0, 2, 10}, kBindUserLocation, 0, 25, kHelpLocation));
  t.push_back(Entry(kGotoMenu, {0, 3, 10}, kHelpPassword, 21));
  t.push_back(Number(kWordField, {0, 4, 10}, kBindUserMessagesAndLevel, 1, 5, kHelpLevel));
  t.push_back(Text({0, 5, 10}, kBindUserPhones, 1, 15, kHelpHome));
  t.push_back(Text({0, 6, 10}, kBindUserPhones, 0, 15, kHelpData));
  for (int set = 0; set < 4; ++set)
    t.push_back(TextLike(kFlagsField, {0, 7 + set, 10}, kBindUserFlags, set, 8, kHelpFlags, kUserEditColour));
  t.push_back(Number(kLongField, {0, 11, 10}, kBindUserCredit, 0, 8, kHelpCredit));
  t.push_back(Number(kLongField, {0, 12, 10}, kBindUserCredit, 1, 8, kHelpPending));
  t.push_back(Number(kWordField, {0, 13, 10}, kBindUserGroup, 0, 5, kHelpGroup));
  t.push_back(CycleField(kSexField, {0, 14, 10}, kBindUserBirthCheck, 1, 0, 2, kHelpSex));
  t.push_back(TextLike(kCharField, {0, 15, 10}, kBindUserProtocol, 0, 1, kHelpProtocol, kUserEditColour));
  t.push_back(Number(kByteField, {0, 16, 10}, kBindUserLanguage, 0, 3, kHelpLanguage));
  t.push_back(CycleField(kDateFormatField, {0, 17, 10}, kBindUserLanguage, 1, 1, 4, kHelpDateFormat));
  t.push_back(Text({0, 18, 5}, kBindUserForward, 0, 35, kHelpForward));
  t.push_back(Text({0, 19, 5}, kBindUserOrganisation, 0, 50, kHelpOrganisation));
  for (int line = 1; line <= 3; ++line)
    t.push_back(Text({0, 19 + line, 5}, kBindUserOrganisation, line, 50, kHelpAddress));
  t.push_back(Text({0, 23, 5}, kBindUserComment, 0, 74, kHelpComment));
}

// The middle and right columns: dates and counters the board keeps.
void AddCounterFields(MenuBuilder& t) {
  t.push_back(TextLike(kTimeField, {kMiddle, 3, 17}, kBindUserLastTime, 0, 5, kHelpDot, kUserEditColour));
  t.push_back(TextLike(kDateField, {kMiddle, 4, 17}, kBindUserLastDate, 0, 8, kHelpDot, kUserEditColour));
  // The dates binding holds firstDate, birthDate, subDate in that order.
  t.push_back(TextLike(kDateField, {kMiddle, 5, 17}, kBindUserDates, 0, 8, kHelpDot, kUserEditColour));
  t.push_back(TextLike(kDateField, {kMiddle, 6, 17}, kBindUserDates, 2, 8, kHelpDot, kUserEditColour));
  t.push_back(TextLike(kDateField, {kMiddle, 7, 17}, kBindUserDates, 1, 8, kHelpDot, kUserEditColour));
  t.push_back(Number(kWordField, {kMiddle, 8, 17}, kBindUserElapsed, 0, 5, kHelpDot));
  t.push_back(Number(kLongField, {kMiddle, 9, 17}, kBindUserCounters, 1, 5, kHelpDot));
  t.push_back(Number(kWordField, {kMiddle, 10, 17}, kBindUserElapsed, 1, 5, kHelpDot));
  t.push_back(Number(kByteField, {kMiddle, 11, 17}, kBindUserPasswordChange, 0, 3, kHelpPasswordChange));
  t.push_back(Number(kByteField, {kMiddle, 12, 17}, kBindUserBirthCheck, 0, 3, kHelpBirthCheck));
  // uploads, downloads, uploadsK, downloadsK, todayK
  for (int i = 0; i < 5; ++i)
    t.push_back(Number(kLongField, {kMiddle, 13 + i, 17}, kBindUserCounters, 2 + i, 8, kHelpDot));

  t.push_back(Number(kWordField, {54, 0, 17}, kBindUserMessagesAndLevel, 0, 5, kHelpDot));
  t.push_back(Number(kLongField, {54, 1, 17}, kBindUserCounters, 0, 8, kHelpDot));
  // Low bytes of the 16-bit area and group numbers.
  t.push_back(Number(kByteField, {54, 2, 17}, kBindUserAreas, 2, 3, kHelpDot));
  t.push_back(Number(kByteField, {54, 3, 17}, kBindUserAreas, 0, 3, kHelpDot));
  t.push_back(Number(kByteField, {54, 4, 17}, kBindUserFileGroup, 0, 3, kHelpDot));
  t.push_back(Number(kByteField, {54, 5, 17}, kBindUserMessageGroup, 0, 3, kHelpDot));
}

// Bits of the attributes binding from row 7 down: 0 to 7 `attribute`,
// 8 to 15 `attribute2`.
constexpr int kAttributeRowBits[] = {0, 1, 2, 3, 9, 4, 6, 10, 7, 8, 11, 5, 12, 13, 14, 15};

void AddAttributeBoxes(MenuBuilder& t) {
  for (int row = 0; row < 16; ++row)
    t.push_back(CheckBox({60, 7 + row, 20}, kBindUserAttributes, kAttributeRowBits[row], kHelpDot));
}

void AddEditScreen(MenuBuilder& t) {
  t.push_back(Box(20, 20, 0, 0, 81, 25, 0, ClearTo(0)));
  t.Mark(Landmark::kUserEditScreen);
  t.push_back(Header(kSkip, 0, 147));  // Esc asks before the user is left
  t.JumpTo("the user's change check");
  AddPersonalFields(t);
  AddCounterFields(t);
  AddAttributeBoxes(t);
  t.Then(IfChangedStep(kUserRecord, 23));
  t.Name("the user's change check");
  t.Then(BackStep(1, true));
}

void AddPasswordDialog(MenuBuilder& t) {
  // Menu 21: the question.
  t.push_back(Box(21, 21, 10, 3, 30, 5));
  t.push_back(Header(kGotoMenu, 20, 172));
  t.push_back(Entry(kGotoMenu, {12, 4, 7}, 0, 22));  // YES
  t.push_back(Entry(kGotoMenu, {26, 4, 6}, 1, 20));  // NO
  // Menu 22: the new password, typed at column 11; its box as wide as the
  // question's, which it covers.
  t.push_back(Box(22, 22, 10, 3, 30, 5));
  t.push_back(TextLike(kPasswordField, {10, 4, 0}, kBindUserPassword, 0, 15, 0, kUserEditColour));
  t.push_back(GotoMenuStep(20));
}

void AddSaveQuestion(MenuBuilder& t) {
  // Menu 23: the exit dialog's box; a pending PgUp/PgDn waits for the answer.
  t.push_back(Box(23, 29, 10, 3, 25, 5));
  t.Mark(Landmark::kUserSaveQuestion);
  t.push_back(Header(kGotoMenu, 20, 197, true));
  t.push_back(Entry(kStoreUser, {12, 4, 3}, 0));  // YES: stores, then runs NO
  t.JumpTo("NO of the user's save question");
  t.push_back(Entry(kBack, {26, 4, 2}, 1, 1, 1));  // NO: back to the list
  t.Name("NO of the user's save question");
}

}  // namespace

void AddUserEditorMenus(MenuBuilder& t) {
  AddEditScreen(t);
  AddPasswordDialog(t);
  AddSaveQuestion(t);
}
