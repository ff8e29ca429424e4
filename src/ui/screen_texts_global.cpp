// The texts of the global user change and the sorter (boxes 4 and 5, help lines 58 to 71).
#include "core/cp437.h"
#include "ui/screen_text_builder.h"

namespace screen_texts {

namespace {

BoxContent GlobalChange() {
  // Listed by group, not by row; EncodeBox's sort brings the two columns together. Position 13, 3
  // makes 15 the text column, so row 10 is new level at 15, then 15 blanks up to Clear Screen at
  // 39.
  return {13, 3, "Global Usereditor", TitleBlanks::kHard, {
      {4, 15, "from level"_cp}, {4, 37, "to level"_cp},
      {5, 15, "A"_cp}, {6, 15, "B"_cp}, {7, 15, "C"_cp}, {8, 15, "D"_cp},
      {10, 15, "new level"_cp},
      {11, 15, "A"_cp}, {12, 15, "B"_cp}, {13, 15, "C"_cp}, {14, 15, "D"_cp},
      {21, 15, "change user globally"_cp},
      {9, 39, "Deleted"_cp}, {10, 39, "Clear Screen"_cp}, {11, 39, "More Prompt"_cp},
      {12, 39, "Ansi Graphic"_cp}, {13, 39, "Avatar Graphic"_cp}, {14, 39, "No Kill"_cp},
      {15, 39, "Free Leech"_cp}, {16, 39, "Full Screen Edit"_cp}, {17, 39, "Quiet Mode"_cp},
      {18, 39, "Hot Keys"_cp}, {19, 39, "Full Screen View"_cp}, {20, 39, "Hidden"_cp},
      {21, 39, "Page Priority"_cp},
  }};
}

BoxContent Sorter() {
  // Two key lists share rows 15 to 17: Level ends at column 28, and 9 blanks lead to Name at 38.
  // No label may start left of 22, the text column for x = 20.
  return {20, 5, "User Sorter", TitleBlanks::kHard, {
      {6, 27, "Sorting method:"_cp},
      {8, 29, "Don't Sort"_cp}, {9, 29, "Name"_cp}, {10, 29, "Handle"_cp}, {11, 29, "Location"_cp},
      {13, 22, "primary"_cp}, {13, 36, "secondary"_cp},
      {15, 24, "Level"_cp}, {16, 24, "Callz"_cp}, {17, 24, "1st Call"_cp}, {18, 24, "Last Call"_cp},
      {19, 24, "Birthday"_cp},
      {15, 38, "Name"_cp}, {16, 38, "Handle"_cp}, {17, 38, "Location"_cp},
      {21, 26, "Sort Now !"_cp},
  }};
}

}  // namespace

void AddGlobalChangeTexts(TextArray& texts) {
  texts[4] = EncodeBox(GlobalChange());
  texts[5] = EncodeBox(Sorter());
  // Fills 58 to 63; 64 isn't set here.
  SetHelp(texts, 58, {
      "Minimum level of users to change"_cp,
      "Maximum level of users to change"_cp,
      "flag settings of users to change [- ignore] [X flag is set] [O flag is reset]"_cp,
      "New security level of users to change"_cp,
      "New flag settings [- dont't change]"_cp,
      "Change users now!"_cp,
  });
  // The list order fixes the indexes 65 to 68, and it isn't the order on screen: the secondary
  // method's line comes after the one for Sort Now.
  SetHelp(texts, 65, {
      "select sorting method"_cp,
      "select primary sorting method"_cp,
      "sort users now !"_cp,
      "select secondary sorting method"_cp,
  });
}

}  // namespace screen_texts
