// Menu 18: "Color & Layout setup", the look of the menus.
#include "setup/menu_table_parts.h"

namespace {

using namespace menu;

constexpr int kBarColourOfMenus = 2;

}  // namespace

void AddMenuStyleMenu(MenuBuilder& t) {
  t.push_back(Box(18, 18, 9, 2, 50, 18));
  t.push_back(Picture(18, 26, 0, 20));  // the colour legend
  t.push_back(Header(kBack, 1, 137));
  // The sample window: each row is a row of the frame template as it is.
  for (int row = 0; row < 6; ++row)
    t.push_back(TextLike(kColourLineField, {11, 5 + row, 10}, kBindFrameTemplate, 2 * row, 10, 0));
  t.push_back(TextLike(kColourField, {11, 12, 4}, kBindBarColours, kBarColourOfMenus, 1, 1));
  for (int marker = 0; marker < 2; ++marker)
    t.push_back(TextLike(kColourLineField, {25, 3 + marker, 14}, kBindTitleMarkers, 2 * marker, 2, 2,
                         kEditColour, true));
  for (int pattern = 0; pattern < 4; ++pattern)
    t.push_back(TextLike(kColourField, {25, 8 + pattern, 7}, kBindColourPatterns, pattern, 8, 3));
  t.push_back(CheckBox({25, 13, 14}, Bind(&SetupConfig::OptionBits), 3, 4));
  t.push_back(Entry(kDefaultStyle, {25, 15, 14}, 5));
}
