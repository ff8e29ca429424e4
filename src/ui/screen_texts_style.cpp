// The texts of the menu style screen (box 18, help lines 137 to 146).
#include "core/cp437.h"
#include "ui/screen_text_builder.h"

namespace screen_texts {

namespace {

// The sample window (rows 5 to 10 from column 11) and the values are drawn
// by the fields themselves.
BoxContent MenuStyle() {
  return {9, 2, "Color & Layout setup", TitleBlanks::kEdge, {
      {3, 11, "Window:"_cp},
      {3, 25, "Left border  :"_cp}, {4, 25, "Right border :"_cp},
      {6, 24, "Color patterns:"_cp},
      {8, 25, "Title :"_cp}, {9, 25, "Topic :"_cp}, {10, 25, "Text  :"_cp}, {11, 25, "Help  :"_cp},
      {12, 11, "Bar:"_cp},
      {13, 27, "Date format DD.MM.YY"_cp},
      {15, 25, "Default"_cp},
  }};
}

}  // namespace

void AddMenuStyleTexts(TextArray& texts) {
  texts[18] = EncodeBox(MenuStyle());
  SetHelp(texts, 137, {
      "Edit line of sample window"_cp,
      "Color bar"_cp,
      "Border of menu name"_cp,
      "Color pattern"_cp,
      "Date format MM-DD-YY or DD.MM.YY"_cp,
      "Install default color settings"_cp,
  });
}

}  // namespace screen_texts
