// The texts of the layout editors: the user editor's list layout (box 6),
// the legends of the placeholders (pictures 19, 23, 27, 30), the statistics
// editor's fields (picture 25), the BIN dialog (box 31); help lines 72 to 76,
// 192 to 195 and 202 to 204.
#include <string>
#include <vector>

#include "core/cp437.h"
#include "ui/screen_text_builder.h"

namespace screen_texts {

namespace {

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
  for (const auto& [code, meaning] : entries) AddLegend(labels, row++, column, code, meaning);
}

BoxContent UserEditorLayout() {
  std::vector<Label> labels = {{0, 10, "Bar 1:"_cp}, {0, 11, "Bar 2:"_cp}};
  auto column = [&](int at, std::initializer_list<std::string_view> texts) {
    int row = 10;
    for (std::string_view t : texts) labels.emplace_back(at, row++, t);
  };
  column(15, {"%P : Position"_cp, "%N : Name"_cp, "%H : Handle"_cp, "%G : Group"_cp, "%l : Level"_cp});
  column(30, {"%C : Calls"_cp, "%u : Uploads"_cp, "%U : Uploads KB"_cp, "%d : Downloads"_cp,
              "%D : Downloads KB"_cp, "%M : Messages"_cp, "%c : Credits"_cp});
  column(49, {"%A : Age"_cp, "%B : Birthdate"_cp, "%T : Days"_cp, "%m : Month"_cp, "%F : Firstdate"_cp,
              "%L : Lastdate"_cp});
  labels.emplace_back(67, 10, "%E : Del"_cp);
  return {0, 1, "User Editor Color & Layout Setup", TitleBlanks::kHard, labels};
}

std::string UserListLegend() {
  std::vector<PictureLabel> labels;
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

BoxContent BinDialog() { return {5, 3, "Binary File to load", TitleBlanks::kHard, {}}; }

}  // namespace

void AddLayoutTexts(TextArray& texts) {
  texts[6] = EncodeBox(UserEditorLayout());
  texts[19] = FileListLegend();
  texts[23] = UserListLegend();
  texts[25] = StatisticsLayoutFields();
  texts[27] = AreaListLegend();
  texts[30] = LastcallersLayoutFields();
  texts[31] = EncodeBox(BinDialog());
  SetHelp(texts, 72, {
      "First Title line"_cp,
      "Second Title line"_cp,
      "User list"_cp,
      "Bar of selected line"_cp,
      "Bar of selected column"_cp,
  });
  SetHelp(texts, 192, {
      "Edit Layout"_cp,
      "Number of users to be listed in the statistic"_cp,
      "Name of statistic without extension"_cp,
      "Use a BIN file as layout"_cp,
  });
  SetHelp(texts, 202, {
      "Layout selber machen"_cp,
      "Name ohne Erweiterung [0-2 oder b werden ergänzt]"_cp,
      "Eine BIN-Datei als Layout verwenden"_cp,
  });
}

}  // namespace screen_texts
