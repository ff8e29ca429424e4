// The texts of the user editor (boxes 20 to 22, help lines 147 to 173). The
// save question draws the exit dialog's box 29 at (10, 3): its "YES" and "NO"
// fall on columns 12 and 26 of row 4, where the question's bars are.
#include "core/cp437.h"
#include "ui/screen_text_builder.h"

namespace screen_texts {

namespace {

// The edit screen's box lies over the whole screen: its title sits on the
// edge row above the screen, and the labels are at their screen places.
BoxContent EditScreen() {
  return {0, 0, "User Editor", TitleBlanks::kHard, {
      {0, 0, "Name :"_cp}, {0, 1, "Handle :"_cp}, {0, 2, "Location :"_cp},
      {0, 3, "Password :"_cp}, {11, 3, "Not visible"_cp},
      {0, 4, "Level :"_cp}, {0, 5, "Home# :"_cp}, {0, 6, "Data# :"_cp},
      {0, 7, "A flags :"_cp}, {0, 8, "B flags :"_cp}, {0, 9, "C flags :"_cp}, {0, 10, "D flags :"_cp},
      {0, 11, "Credit :"_cp}, {0, 12, "Pending :"_cp}, {0, 13, "Group :"_cp}, {0, 14, "Sex :"_cp},
      {0, 15, "Protocol :"_cp}, {0, 16, "Language :"_cp}, {0, 17, "Date :"_cp},
      {0, 18, "Fwd :"_cp}, {0, 19, "Org :"_cp}, {0, 20, "Ad1 :"_cp}, {0, 21, "Ad2 :"_cp},
      {0, 22, "Ad3 :"_cp}, {0, 23, "Cmt :"_cp},

      {26, 3, "Last time :"_cp}, {26, 4, "Last date :"_cp}, {26, 5, "1st date :"_cp},
      {26, 6, "Sub date :"_cp}, {26, 7, "Birthdate :"_cp}, {26, 8, "Time used today :"_cp},
      {26, 9, "Number of calls :"_cp}, {26, 10, "Screen length :"_cp}, {26, 11, "Last pwd change :"_cp},
      {26, 12, "Last DOB check :"_cp}, {26, 13, "Uploads :"_cp}, {26, 14, "Downloads :"_cp},
      {26, 15, "UploadsK :"_cp}, {26, 16, "DownloadsK :"_cp}, {26, 17, "TodayK :"_cp},

      {54, 0, "Messages posted :"_cp}, {54, 1, "Last msg read :"_cp}, {54, 2, "Last file area :"_cp},
      {54, 3, "Last msg area :"_cp}, {54, 4, "Last file group :"_cp}, {54, 5, "Last msg group :"_cp},

      // The check marks go into column 60.
      {62, 7, "Deleted"_cp}, {62, 8, "Clear screen"_cp}, {62, 9, "Page pausing"_cp},
      {62, 10, "ANSI graphics"_cp}, {62, 11, "AVATAR graphics"_cp}, {62, 12, "NO kill"_cp},
      {62, 13, "Full screen editor"_cp}, {62, 14, "Full screen viewer"_cp}, {62, 15, "Quiet mode"_cp},
      {62, 16, "Hot keys"_cp}, {62, 17, "Hidden"_cp}, {62, 18, "Xfer priority"_cp},
      {62, 19, "Page priority"_cp}, {62, 20, "No new echomail"_cp}, {62, 21, "Guest"_cp},
      {62, 22, "Post bill"_cp},
  }};
}

BoxContent PasswordQuestion() {
  return {10, 3, "Enter a new password ?", TitleBlanks::kEdge, {{12, 4, "YES"_cp}, {26, 4, "NO"_cp}}};
}

BoxContent NewPassword() { return {10, 3, "New password:", TitleBlanks::kHard, {}}; }

}  // namespace

void AddUserEditorTexts(TextArray& texts) {
  texts[20] = EncodeBox(EditScreen());
  texts[21] = EncodeBox(PasswordQuestion());
  texts[22] = EncodeBox(NewPassword());
  SetHelp(texts, 147, {
      "User's full name"_cp,
      "User's Handle/Alias"_cp,
      "User's Location/Group"_cp,
      "Enter a new password"_cp,
      "Security level (0 to lock out)"_cp,
      "Home/Voice phone"_cp,
      "Data/Business phone"_cp,
      "User's flag settings"_cp,
      "Credit"_cp,
      "Value of unsent NetMail"_cp,
      "User's group number"_cp,
      "User's sex"_cp,
      "Activation key for user's default protocol"_cp,
      "User's requested language number"_cp,
      "Date format"_cp,
      "Message forwarding recipient"_cp,
      "User's organisation"_cp,
      "User's address"_cp,
      "Comment"_cp,
      "."_cp,
      "Number of calls since the user last changed the password"_cp,
      "Number of calls since the last security day of birth check"_cp,
  });
  SetHelp(texts, 172, {"Neues Userpaßwort"_cp, "Vergiß es!"_cp});
}

}  // namespace screen_texts
