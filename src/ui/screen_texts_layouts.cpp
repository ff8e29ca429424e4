// The pictures of the layout editors: the legends of the placeholders
// (pictures 19, 23, 27, 30) and the statistics editor's fields (picture 25).
// Their rows, help lines and boxes are the menu table's.
#include <string>
#include <vector>

#include "core/cp437.h"
#include "ui/screen_text_builder.h"

namespace screen_texts {

namespace {

// Both attributes have background 0, so EncodePicture writes just a foreground byte, 15 or 7, at
// each change.
constexpr uint8_t kLabel = 0x07, kCode = 0x0F;

// "%P : Position" as the placeholder in bright white and its meaning in grey.
void AddLegend(std::vector<PictureLabel>& labels, int row, int column, std::string_view code,
               std::string_view meaning) {
  labels.emplace_back(column, row, code, kCode);
  labels.emplace_back(column + static_cast<int>(code.size()), row, meaning, kLabel);
}

// One column of a legend: {code, meaning} pairs on the rows from `row` down.
void AddLegendColumn(std::vector<PictureLabel>& labels, int row, int column,
                     std::initializer_list<std::pair<std::string_view, std::string_view>> entries) {
  // The row is a copy, so counting it up leaves the caller's value alone. Each entry adds two
  // labels, whose constructors copy the text out of the views.
  for (const auto& [code, meaning] : entries) AddLegend(labels, row++, column, code, meaning);
}

std::string UserListLegend() {
  std::vector<PictureLabel> labels;
  // Brackets have no meaning in a picture, so [&C] is drawn as written. No label may lie above or
  // left of the origin given to EncodePicture, here column 20 and row 12.
  AddLegendColumn(labels, 12, 20, {{"%P", " : Position"}, {"%N", " : Name"}, {"%H", " : Handle"},
                                   {"%G", " : Group"}, {"%l", " : Level"}});
  AddLegendColumn(labels, 12, 35, {{"%C", " [&C]: Calls"}, {"%u", " [&u]: Uploads"},
                                   {"%U", " [&U]: Uploads KB"}, {"%d", " [&d]: Downloads"},
                                   {"%D", " [&D]: Downloads KB"}, {"%M", " [&M]: Messages"},
                                   {"%c", " : Credits"}});
  AddLegendColumn(labels, 12, 58, {{"%A", " : Age"}, {"%B", " : Birthdate"}, {"%T", " : Days"},
                                   {"%m", " : Month"}, {"%F", " : Firstdate"}, {"%L", " : Lastdate"},
                                   {"%t", " : Stat active days"}});
  return EncodePicture(20, 12, labels);
}

// Between "%P :" and "Position" of the file legends stands the character
// 255, which shows as a blank.
const std::string kPositionMeaning = " :"_cp.str() + '\xff' + "Position";

std::string FileListLegend() {
  std::vector<PictureLabel> labels = {{25, 13, "File:"_cp, kCode}, {63, 13, "Uploader:"_cp, kCode}};
  AddLegendColumn(labels, 14, 25, {{"%P", kPositionMeaning}, {"%F", " : Filename"}, {"%A", " : Area"}});
  AddLegendColumn(labels, 14, 40, {{"%d", " : Download Counter"}, {"%K", " : Size [KB]"},
                                   {"%U", " : Upload Date"}, {"%D", " : Filedate"}});
  AddLegendColumn(labels, 14, 63, {{"%N", " : Name"}, {"%H", " : Handle"}, {"%G", " : Group"}});
  return EncodePicture(25, 13, labels);
}

std::string AreaListLegend() {
  std::vector<PictureLabel> labels;
  AddLegendColumn(labels, 13, 25, {{"%P", kPositionMeaning}, {"%A", " : Areaname"}});
  AddLegendColumn(labels, 13, 40, {{"%d", " : Downloads [Files]"}, {"%D", " : Downloads [KB]"},
                                   {"%F", " : Files"}, {"%K", " : Files [KB]"}});
  return EncodePicture(25, 13, labels);
}

std::string StatisticsLayoutFields() {
  return EncodePicture(0, 13, {{0, 13, "Length :"_cp, kLabel}, {2, 14, "Name :"_cp, kLabel},
                               {0, 16, "Load BIN"_cp, kLabel}});
}

std::string LastcallersLayoutFields() {
  std::vector<PictureLabel> labels = {{0, 13, "Name:"_cp, kLabel}, {0, 15, "Load BIN"_cp, kLabel}};
  AddLegendColumn(labels, 13, 19, {{"%P", " : Position"}, {"%N", " : Name"}, {"%H", " : Handle"},
                                   {"%G", " : Group"}});
  AddLegendColumn(labels, 13, 36, {{"%I", " : Login Time"}, {"%O", " : Logoff Time"}, {"%C", " : Calls"},
                                   {"%F", " : Flags [NUDSRPCGL]"}, {"%B", " : BPS-Rate"},
                                   {"%L", " : Line"}});
  return EncodePicture(0, 13, labels);
}

}  // namespace

void AddLayoutTexts(TextArray& texts) {
  texts[19] = FileListLegend();
  texts[23] = UserListLegend();
  texts[25] = StatisticsLayoutFields();
  texts[27] = AreaListLegend();
  texts[30] = LastcallersLayoutFields();
}

}  // namespace screen_texts
