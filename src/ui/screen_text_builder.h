// Writing the screens' texts as what they show: a box as its title and its
// labels at their screen places, a help line as its words. Labels in
// [brackets] are drawn in the "Topic" colour pattern, the rest in "Text"
// ("[[" and "]]" are the brackets themselves);
// U+00A0 is the blank that keeps a word together (byte 255).
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "ui/screen.h"

namespace screen_texts {

struct Label {
  // Copies: the literals the screens are written with are temporaries.
  Label(int x_, int y_, std::string_view t) : x(x_), y(y_), text(t) {}
  int x, y;          // 0-based screen column and row with the box at its place, as a bar's
  std::string text;  // code page 437
};

// How the words of a title are joined on the box's top edge.
enum class TitleBlanks { kHard, kEdge };

struct BoxContent {
  int x, y;  // the box's 1-based position the labels are placed for
  std::string_view title;
  TitleBlanks blanks;
  std::vector<Label> labels;
};

using TextArray = std::array<std::string, kScreenTextCount>;

std::string EncodeBox(const BoxContent& box);

// A picture of labels in one colour each, drawn from (x, y); the
// cells between labels on a row are blanks.
struct PictureLabel {
  PictureLabel(int x_, int y_, std::string_view t, uint8_t a) : x(x_), y(y_), text(t), attribute(a) {}
  int x, y;  // 0-based screen column and row
  std::string text;
  uint8_t attribute;  // foreground and background; no blink
};
std::string EncodePicture(int column, int row, std::vector<PictureLabel> labels);
// A help line: bright white on the black bottom row.
std::string Help(std::string_view text);

// The texts of the screens that have files of their own.
void AddLayoutTexts(TextArray& texts);

}  // namespace screen_texts
