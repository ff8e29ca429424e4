// Menus 20 to 23: the user edit screen, the password dialog and the save question.
#include <string_view>

#include "core/cp437.h"
#include "setup/menu_table_parts.h"

namespace {

using namespace menu;
using screen_texts::TitleBlanks;

constexpr uint8_t kUserEditColour = 0x1F;
// The middle column's bars: two columns right of where the phone numbers'
// fifteen characters (from column 11) end, so that no value covers a label.
constexpr int kMiddle = 26;

constexpr auto kHelpFlags = "User's flag settings"_cp;
constexpr auto kHelpAddress = "User's address"_cp;
constexpr auto kHelpDot = "."_cp;

void Text(MenuBuilder& t, Bar bar, Binding binding, int element, int length, std::string_view label,
          std::string_view help) {
  t.Row(TextLike(kTextField, bar, binding, element, length, 0, kUserEditColour), label, help);
}
void Number(MenuBuilder& t, ItemKind kind, Bar bar, Binding binding, int element, int digits,
            std::string_view label, std::string_view help = kHelpDot) {
  t.Row(NumberField(kind, bar, binding, element, {.digits = digits, .editColour = kUserEditColour}), label, help);
}
void Dated(MenuBuilder& t, ItemKind kind, Bar bar, Binding binding, int element, int length,
           std::string_view label) {
  t.Row(TextLike(kind, bar, binding, element, length, 0, kUserEditColour), label, kHelpDot);
}

// The left column: who the user is and what the board allows him.
void AddPersonalFields(MenuBuilder& t) {
  Text(t, {0, 0, 10}, kBindUserName, 0, 35, "Name :"_cp, "User's full name"_cp);
  Text(t, {0, 1, 10}, kBindUserHandle, 0, 35, "Handle :"_cp, "User's Handle/Alias"_cp);
  Text(t, {0, 2, 10}, kBindUserLocation, 0, 25, "Location :"_cp, "User's Location/Group"_cp);
  t.Row(Entry(kGotoMenu, {0, 3, 10}, 0, 21), "Password :"_cp, "Enter a new password"_cp);
  t.Label(11, 3, "Not visible"_cp);
  Number(t, kWordField, {0, 4, 10}, Bind(&UserRecord::security), 0, 5, "Level :"_cp, "Security level (0 to lock out)"_cp);
  Text(t, {0, 5, 10}, Bind(&UserRecord::voicePhone), 0, 15, "Home# :"_cp, "Home/Voice phone"_cp);
  Text(t, {0, 6, 10}, Bind(&UserRecord::dataPhone), 0, 15, "Data# :"_cp, "Data/Business phone"_cp);
  const char* const flagSets[] = {"A flags :", "B flags :", "C flags :", "D flags :"};
  for (int set = 0; set < 4; ++set)
    t.Row(TextLike(kFlagsField, {0, 7 + set, 10}, kBindUserFlags, set, 8, 0, kUserEditColour), flagSets[set],
          kHelpFlags);
  Number(t, kLongField, {0, 11, 10}, Bind(&UserRecord::credit), 0, 8, "Credit :"_cp, "Credit"_cp);
  Number(t, kLongField, {0, 12, 10}, Bind(&UserRecord::pending), 0, 8, "Pending :"_cp, "Value of unsent NetMail"_cp);
  Number(t, kWordField, {0, 13, 10}, kBindUserGroup, 0, 5, "Group :"_cp, "User's group number"_cp);
  t.Row(CycleField(kSexField, {0, 14, 10}, Bind(&UserRecord::sex), 0, 0, 2), "Sex :"_cp, "User's sex"_cp);
  t.Row(TextLike(kCharField, {0, 15, 10}, kBindUserProtocol, 0, 1, 0, kUserEditColour), "Protocol :"_cp,
        "Activation key for user's default protocol"_cp);
  Number(t, kByteField, {0, 16, 10}, Bind(&UserRecord::language), 0, 3, "Language :"_cp, "User's requested language number"_cp);
  t.Row(CycleField(kDateFormatField, {0, 17, 10}, Bind(&UserRecord::dateFormat), 0, 1, 4), "Date :"_cp, "Date format"_cp);
  Text(t, {0, 18, 5}, kBindUserForward, 0, 35, "Fwd :"_cp, "Message forwarding recipient"_cp);
  Text(t, {0, 19, 5}, kBindUserOrganisation, 0, 50, "Org :"_cp, "User's organisation"_cp);
  const char* const addressLines[] = {"Ad1 :", "Ad2 :", "Ad3 :"};
  for (int line = 1; line <= 3; ++line)
    Text(t, {0, 19 + line, 5}, kBindUserOrganisation, line, 50, addressLines[line - 1], kHelpAddress);
  Text(t, {0, 23, 5}, kBindUserComment, 0, 74, "Cmt :"_cp, "Comment"_cp);
}

// The middle and right columns: dates and counters the board keeps.
void AddCounterFields(MenuBuilder& t) {
  Dated(t, kTimeField, {kMiddle, 3, 17}, kBindUserLastTime, 0, 5, "Last time :"_cp);
  Dated(t, kDateField, {kMiddle, 4, 17}, kBindUserLastDate, 0, 8, "Last date :"_cp);
  Dated(t, kDateField, {kMiddle, 5, 17}, Bind(&UserRecord::firstDate), 0, 8, "1st date :"_cp);
  Dated(t, kDateField, {kMiddle, 6, 17}, Bind(&UserRecord::subDate), 0, 8, "Sub date :"_cp);
  Dated(t, kDateField, {kMiddle, 7, 17}, Bind(&UserRecord::birthDate), 0, 8, "Birthdate :"_cp);
  Number(t, kWordField, {kMiddle, 8, 17}, Bind(&UserRecord::elapsed), 0, 5, "Time used today :"_cp);
  Number(t, kLongField, {kMiddle, 9, 17}, Bind(&UserRecord::noCalls), 0, 5, "Number of calls :"_cp);
  Number(t, kWordField, {kMiddle, 10, 17}, Bind(&UserRecord::screenLength), 0, 5, "Screen length :"_cp);
  Number(t, kByteField, {kMiddle, 11, 17}, kBindUserPasswordChange, 0, 3, "Last pwd change :"_cp,
         "Number of calls since the user last changed the password"_cp);
  Number(t, kByteField, {kMiddle, 12, 17}, Bind(&UserRecord::lastDobCheck), 0, 3, "Last DOB check :"_cp,
         "Number of calls since the last security day of birth check"_cp);
  const char* const counters[] = {"Uploads :", "Downloads :", "UploadsK :", "DownloadsK :", "TodayK :"};
  int32_t UserRecord::* const counterMembers[] = {&UserRecord::uploads, &UserRecord::downloads, &UserRecord::uploadsK,
                                                   &UserRecord::downloadsK, &UserRecord::todayK};
  for (int i = 0; i < 5; ++i)
    Number(t, kLongField, {kMiddle, 13 + i, 17}, Bind(counterMembers[i]), 0, 8, counters[i]);

  Number(t, kWordField, {54, 0, 17}, Bind(&UserRecord::msgsPosted), 0, 5, "Messages posted :"_cp);
  Number(t, kLongField, {54, 1, 17}, Bind(&UserRecord::lastRead), 0, 8, "Last msg read :"_cp);
  // Low bytes of the 16-bit area and group numbers.
  Number(t, kByteField, {54, 2, 17}, Bind(&UserRecord::fileArea), 0, 3, "Last file area :"_cp);
  Number(t, kByteField, {54, 3, 17}, Bind(&UserRecord::msgArea), 0, 3, "Last msg area :"_cp);
  Number(t, kByteField, {54, 4, 17}, kBindUserFileGroup, 0, 3, "Last file group :"_cp);
  Number(t, kByteField, {54, 5, 17}, kBindUserMessageGroup, 0, 3, "Last msg group :"_cp);
}

// Bits of the attributes binding from row 7 down: 0 to 7 `attribute`,
// 8 to 15 `attribute2`; the check marks go into column 60.
constexpr int kAttributeRowBits[] = {0, 1, 2, 3, 9, 4, 6, 10, 7, 8, 11, 5, 12, 13, 14, 15};
constexpr const char* kAttributeRowNames[] = {
    "Deleted",     "Clear screen", "Page pausing",  "ANSI graphics",   "AVATAR graphics", "NO kill",
    "Full screen editor", "Full screen viewer", "Quiet mode", "Hot keys", "Hidden", "Xfer priority",
    "Page priority", "No new echomail", "Guest", "Post bill"};

void AddAttributeBoxes(MenuBuilder& t) {
  for (int row = 0; row < 16; ++row)
    t.Row(CheckBox({60, 7 + row, 20}, kBindUserAttributes, kAttributeRowBits[row]), kAttributeRowNames[row],
          kHelpDot);
}

// The edit screen's box lies over the whole screen: its title sits on the
// edge row above the screen, and the labels are at their screen places.
void AddEditScreen(MenuBuilder& t) {
  t.push_back(Box(20, 0, 0, 0, 81, 25, 0, ClearTo(0)));
  t.BoxText("User Editor", TitleBlanks::kHard);
  t.Mark(Landmark::kUserEditScreen);
  t.push_back(Header(kSkip, 0));  // Esc asks before the user is left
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
  t.push_back(Box(21, 0, 10, 3, 30, 5));
  t.BoxText("Enter a new password ?", TitleBlanks::kEdge);
  t.push_back(Header(kGotoMenu, 20));
  t.Row(Entry(kGotoMenu, {12, 4, 7}, 0, 22), "YES"_cp, "Neues Userpaßwort"_cp);
  t.Row(Entry(kGotoMenu, {26, 4, 6}, 0, 20), "NO"_cp, "Vergiß es!"_cp);
  // Menu 22: the new password, typed at column 11; its box as wide as the
  // question's, which it covers.
  t.push_back(Box(22, 0, 10, 3, 30, 5));
  t.BoxText("New password:", TitleBlanks::kHard);
  t.push_back(TextLike(kPasswordField, {10, 4, 0}, kBindUserPassword, 0, 15, 0, kUserEditColour));
  t.push_back(GotoMenuStep(20));
}

void AddSaveQuestion(MenuBuilder& t) {
  // Menu 23: the exit dialog's box (its "YES" and "NO" fall on columns 12
  // and 26 of row 4, where the bars are); a pending PgUp/PgDn waits for the answer.
  t.push_back(Box(23, 29, 10, 3, 25, 5));
  t.Mark(Landmark::kUserSaveQuestion);
  t.push_back(Header(kGotoMenu, 20, true));
  t.Row(Entry(kStoreUser, {12, 4, 3}, 0), "", kSaveHelp);  // YES: stores, then runs NO
  t.JumpTo("NO of the user's save question");
  t.Row(Entry(kBack, {26, 4, 2}, 0, 1, 1), "", kLeaveHelp);  // NO: back to the list
  t.Name("NO of the user's save question");
}

}  // namespace

void AddUserEditorMenus(MenuBuilder& t) {
  AddEditScreen(t);
  AddPasswordDialog(t);
  AddSaveQuestion(t);
}
