// The texts of the global user change and the sorter (boxes 4 and 5, help lines 58 to 71).
#include "core/cp437.h"
#include "ui/screen_text_builder.h"

namespace screen_texts {

namespace {

// Label places are 0-based screen columns and rows, not offsets into the box, while 13, 3 is the
// 1-based box position they are laid out for. Moving the box means shifting every label by the
// same amount.
BoxContent GlobalChange() {
  return {13, 3, "Global Usereditor", TitleBlanks::kHard, {
      {15, 4, "from level"_cp}, {37, 4, "to level"_cp},
      {15, 5, "A"_cp}, {15, 6, "B"_cp}, {15, 7, "C"_cp}, {15, 8, "D"_cp},
      {15, 10, "new level"_cp},
      {15, 11, "A"_cp}, {15, 12, "B"_cp}, {15, 13, "C"_cp}, {15, 14, "D"_cp},
      {15, 21, "change user globally"_cp},
      {39, 9, "Deleted"_cp}, {39, 10, "Clear Screen"_cp}, {39, 11, "More Prompt"_cp},
      {39, 12, "Ansi Graphic"_cp}, {39, 13, "Avatar Graphic"_cp}, {39, 14, "No Kill"_cp},
      {39, 15, "Free Leech"_cp}, {39, 16, "Full Screen Edit"_cp}, {39, 17, "Quiet Mode"_cp},
      {39, 18, "Hot Keys"_cp}, {39, 19, "Full Screen View"_cp}, {39, 20, "Hidden"_cp},
      {39, 21, "Page Priority"_cp},
  }};
}

// With "Don't Sort" the pack gives every kept user but the sysop the key 0, and its stable sort
// then leaves them in file order. The two lists below stand 14 columns apart, as do their headings
// (22 and 36, 24 and 38).
BoxContent Sorter() {
  return {20, 5, "User Sorter", TitleBlanks::kHard, {
      {27, 6, "Sorting method:"_cp},
      {29, 8, "Don't Sort"_cp}, {29, 9, "Name"_cp}, {29, 10, "Handle"_cp}, {29, 11, "Location"_cp},
      {22, 13, "primary"_cp}, {36, 13, "secondary"_cp},
      {24, 15, "Level"_cp}, {24, 16, "Callz"_cp}, {24, 17, "1st Call"_cp}, {24, 18, "Last Call"_cp},
      {24, 19, "Birthday"_cp},
      {38, 15, "Name"_cp}, {38, 16, "Handle"_cp}, {38, 17, "Location"_cp},
      {26, 21, "Sort Now !"_cp},
  }};
}

}  // namespace

void AddGlobalChangeTexts(TextArray& texts) {
  texts[4] = EncodeBox(GlobalChange());
  texts[5] = EncodeBox(Sorter());
  SetHelp(texts, 58, {
      "Minimum level of users to change"_cp,
      "Maximum level of users to change"_cp,
      "flag settings of users to change [- ignore] [X flag is set] [O flag is reset]"_cp,
      "New security level of users to change"_cp,
      "New flag settings [- dont't change]"_cp,
      "Change users now!"_cp,
  });
  // The numbers jump here: six lines counted from 58 end at 63. The secondary method's line comes
  // last, after the one for sorting now, unlike in the box.
  SetHelp(texts, 65, {
      "select sorting method"_cp,
      "select primary sorting method"_cp,
      "sort users now !"_cp,
      "select secondary sorting method"_cp,
  });
}

}  // namespace screen_texts
