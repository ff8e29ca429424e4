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
      {0, 0, "Name :"_cp}, {1, 0, "Handle :"_cp}, {2, 0, "Location :"_cp},
      {3, 0, "Password :"_cp}, {3, 11, "Not visible"_cp},
      {4, 0, "Level :"_cp}, {5, 0, "Home# :"_cp}, {6, 0, "Data# :"_cp},
      {7, 0, "A flags :"_cp}, {8, 0, "B flags :"_cp}, {9, 0, "C flags :"_cp}, {10, 0, "D flags :"_cp},
      {11, 0, "Credit :"_cp}, {12, 0, "Pending :"_cp}, {13, 0, "Group :"_cp}, {14, 0, "Sex :"_cp},
      {15, 0, "Protocol :"_cp}, {16, 0, "Language :"_cp}, {17, 0, "Date :"_cp},
      {18, 0, "Fwd :"_cp}, {19, 0, "Org :"_cp}, {20, 0, "Ad1 :"_cp}, {21, 0, "Ad2 :"_cp},
      {22, 0, "Ad3 :"_cp}, {23, 0, "Cmt :"_cp},

      {3, 26, "Last time :"_cp}, {4, 26, "Last date :"_cp}, {5, 26, "1st date :"_cp},
      {6, 26, "Sub date :"_cp}, {7, 26, "Birthdate :"_cp}, {8, 26, "Time used today :"_cp},
      {9, 26, "Number of calls :"_cp}, {10, 26, "Screen length :"_cp}, {11, 26, "Last pwd change :"_cp},
      {12, 26, "Last DOB check :"_cp}, {13, 26, "Uploads :"_cp}, {14, 26, "Downloads :"_cp},
      {15, 26, "UploadsK :"_cp}, {16, 26, "DownloadsK :"_cp}, {17, 26, "TodayK :"_cp},

      {0, 54, "Messages posted :"_cp}, {1, 54, "Last msg read :"_cp}, {2, 54, "Last file area :"_cp},
      {3, 54, "Last msg area :"_cp}, {4, 54, "Last file group :"_cp}, {5, 54, "Last msg group :"_cp},

      // The check marks go into column 60.
      {7, 62, "Deleted"_cp}, {8, 62, "Clear screen"_cp}, {9, 62, "Page pausing"_cp},
      {10, 62, "ANSI graphics"_cp}, {11, 62, "AVATAR graphics"_cp}, {12, 62, "NO kill"_cp},
      {13, 62, "Full screen editor"_cp}, {14, 62, "Full screen viewer"_cp}, {15, 62, "Quiet mode"_cp},
      {16, 62, "Hot keys"_cp}, {17, 62, "Hidden"_cp}, {18, 62, "Xfer priority"_cp},
      {19, 62, "Page priority"_cp}, {20, 62, "No new echomail"_cp}, {21, 62, "Guest"_cp},
      {22, 62, "Post bill"_cp},
  }};
}

BoxContent PasswordQuestion() {
  return {10, 3, "Enter a new password ?", TitleBlanks::kEdge, {{4, 12, "YES"_cp}, {4, 26, "NO"_cp}}};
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
