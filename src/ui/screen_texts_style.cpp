// The texts of the menu style screen (box 18, help lines 137 to 146).
#include "core/cp437.h"
#include "ui/screen_text_builder.h"

namespace screen_texts {

namespace {

// The sample window (rows 5 to 10 from column 11) and the values are drawn
// by the fields themselves.
BoxContent MenuStyle() {
  return {9, 2, "Color & Layout setup", TitleBlanks::kEdge, {
      {11, 3, "Window:"_cp},
      {25, 3, "Left border  :"_cp}, {25, 4, "Right border :"_cp},
      {24, 6, "Color patterns:"_cp},
      {25, 8, "Title :"_cp}, {25, 9, "Topic :"_cp}, {25, 10, "Text  :"_cp}, {25, 11, "Help  :"_cp},
      {11, 12, "Bar:"_cp},
      {27, 13, "Date format DD.MM.YY"_cp},
      {25, 15, "Default"_cp},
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
