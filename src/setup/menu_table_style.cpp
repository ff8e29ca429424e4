// Menu 18: "Color & Layout setup", the look of the menus.
#include "core/cp437.h"
#include "setup/menu_table_parts.h"

namespace {

using namespace menu;
using screen_texts::TitleBlanks;

constexpr int kBarColourOfMenus = 2;

}  // namespace

void AddMenuStyleMenu(MenuBuilder& t) {
  t.push_back(Box(18, 0, 9, 2, 50, 18));
  t.BoxText("Color & Layout setup", TitleBlanks::kEdge);
  // The sample window (rows 5 to 10 from column 11) and the values are
  // drawn by the fields themselves.
  t.Label(11, 3, "Window:"_cp);
  t.Label(24, 6, "Color patterns:"_cp);
  t.push_back(Picture(18, 26, 0, 20));  // the colour legend
  t.push_back(Header(kBack, 1));
  // The sample window: each row is a row of the frame template as it is.
  for (int row = 0; row < 6; ++row)
    t.Row(TextLike(kColourLineField, {11, 5 + row, 10}, kBindFrameTemplate, 2 * row, 10), "",
          "Edit line of sample window"_cp);
  t.Row(TextLike(kColourField, {11, 12, 4}, kBindBarColours, kBarColourOfMenus, 1), "Bar:"_cp, "Color bar"_cp);
  const char* const markers[] = {"Left border  :", "Right border :"};
  for (int marker = 0; marker < 2; ++marker)
    t.Row(TextLike(kColourLineField, {25, 3 + marker, 14}, kBindTitleMarkers, 2 * marker, 2, 0, kEditColour, true),
          markers[marker], "Border of menu name"_cp);
  const char* const patterns[] = {"Title :", "Topic :", "Text  :", "Help  :"};
  for (int pattern = 0; pattern < 4; ++pattern)
    t.Row(TextLike(kColourField, {25, 8 + pattern, 7}, kBindColourPatterns, pattern, 8), patterns[pattern],
          "Color pattern"_cp);
  t.Row(CheckBox({25, 13, 14}, Bind(&SetupConfig::OptionBits), 3), "Date format DD.MM.YY"_cp,
        "Date format MM-DD-YY or DD.MM.YY"_cp);
  t.Row(Entry(kDefaultStyle, {25, 15, 14}, 0), "Default"_cp, "Install default color settings"_cp);
}
