// Menus 9, 10 and 11: "User Statistics", "File Statistics" and the statistics setup.
#include "core/cp437.h"
#include "setup/menu_table_parts.h"

namespace {

using namespace menu;
using screen_texts::TitleBlanks;

// The layout editors' legends: user lists, file lists, area lists.
constexpr int kUserLegend = 40, kFileLegend = 41, kAreaLegend = 42;

// A statistics entry opens the layout of its slot on a cleared screen.
MenuItem Layout(Bar bar, int legend, int slot) { return Entry(kEditLayout, bar, 0, legend, slot, ClearTo(0x0F)); }

// Adds menu 9: the box with its fixed labels, then the header, then one row per entry. The 26
// layout rows use slots 0 to 25 once each, but not in screen order, so a new list needs a slot of
// its own, not simply the next row's number.
void AddUserStatistics(MenuBuilder& t) {
  const auto mask = "Ansi-Maske der Statistiken machen"_cp;
  // Text number 0 leaves the box's text to the builder. BoxText has to follow at once, because it
  // works on the last item added.
  t.push_back(Box(9, 0, 2, 3, 78, 21, 12));
  t.BoxText("User Statistics", TitleBlanks::kEdge);
  // The bracket that ties the last six lists to their days.
  t.Label(24, 17, "─┐"_cp);
  // Row 19 is left out because the branch of the bracket stands there.
  for (int row : {18, 20, 21}) t.Label(25, row, "│"_cp);
  t.Label(25, 19, "├ der letzten"_cp);
  t.Label(42, 19, "Tage"_cp);
  t.Label(24, 22, "─┘"_cp);
  t.Label(57, 4, "[User in die Statistik:]"_cp);
  t.Label(57, 8, "[Userflags:]"_cp);
  // Rows count as entries of the header added last, so this has to come before the first Row.
  t.push_back(Header(kBack, 1));
  // Left column: the all-time lists, then the lists over the last days.
  const int leftRows[] = {4, 5, 6, 7, 8, 9, 10, 12, 13, 14};
  // Runs parallel to leftRows and leftNames. The tenth list jumps to slot 19 because 9 to 18
  // belong to the middle column.
  const int leftSlots[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 19};
  const char* const leftNames[] = {"Beste Anrufer", "Beste Uploader", "Beste Uploaders KB", "Beste Downloader",
                                   "Beste Downloader KB", "Beste Messischreiber", "Meiste Credits",
                                   "Älteste User", "Treueste User", "Geburtstagskinder"};
  for (int i = 0; i < 10; ++i)
    t.Row(Layout({4, leftRows[i], 21}, kUserLegend, leftSlots[i]), cp437::FromUtf8(leftNames[i]), mask);
  // Reuses the first six names for the lists over the last days: i = 5 is "Beste Messischreiber"
  // on row 22 with slot 25. The bar is 20 wide, not 21, so it ends at column 23 and leaves the
  // bracket in column 24 uncovered.
  for (int i = 0; i < 6; ++i)
    t.Row(Layout({4, 17 + i, 20}, kUserLegend, 20 + i), cp437::FromUtf8(leftNames[i]), mask);
  // The label is empty because the bar, columns 27 to 37, lies on the words "der letzten" already
  // drawn with the bracket.
  t.Row(NumberField(kByteField, {27, 19, 11}, Bind(&SetupConfig::RecentDays), 0,
                    {.digits = 2, .range = 2, .dashForZero = true}),
        "", "Stats der letzten 3-30 Tage"_cp);
  // Middle column: the lists from the bottom.
  const char* const middleNames[] = {"Telerechnung-Sparer", "Upload-Lamer", "Upload-Lamer KB", "Download-Lamer",
                                     "Download-Lamer KB", "Faulste Messischreiber", "Wenigste Credits"};
  // Slots 9 to 15 on rows 4 to 10. These names are plain ASCII, so they need no conversion to code
  // page 437.
  for (int i = 0; i < 7; ++i) t.Row(Layout({30, 4 + i, 23}, kUserLegend, 9 + i), middleNames[i], mask);
  t.Row(Layout({30, 12, 23}, kUserLegend, 16), "Jüngste User"_cp, mask);
  t.Row(Layout({30, 13, 23}, kUserLegend, 17), "Neuuser"_cp, mask);
  t.Row(Layout({30, 14, 21}, kUserLegend, 18), "Karteileichen der Box"_cp, mask);
  t.Row(CheckBox({57, 6, 14}, Bind(&SetupConfig::OptionBits), 14), "Versteckte"_cp,
        "Auch Versteckte User in die Statistiken aufnehmen"_cp);
  // The statistics' flag filter is the third condition of the binding.
  const char* const groups[] = {"A", "B", "C", "D"};
  // Group A is element 16 on row 10, group D element 19 on row 13.
  for (int group = 0; group < 4; ++group)
    t.Row(TextLike(kFlagFilterField, {57, 10 + group, 1}, kBindFlagConditions, 16 + group, 8), groups[group],
          "Flag-Einstellungen der User [X: Flag muß AN sein  O: Flag muß AUS sein]"_cp);
}

void AddFileStatistics(MenuBuilder& t) {
  const auto own = "Aufmachung der Statistik selber machen"_cp;
  const auto sample = "Fileareas werden angezeigt, wenn der Musteruser sie sehen kann :)"_cp;
  t.push_back(Box(10, 0, 2, 3, 75, 15, 12));
  t.BoxText("Filestatistiken", TitleBlanks::kHard);
  t.Label(4, 4, "[Files:]"_cp);
  t.Label(61, 4, "[Musteruser:]"_cp);
  t.Label(4, 10, "[Bretter:]"_cp);
  t.push_back(Header(kBack, 1));
  const char* const files[] = {"Meistgesaugte Files", "Neueste Files", "Größte Files"};
  for (int i = 0; i < 3; ++i) t.Row(Layout({4, 6 + i, 26}, kFileLegend, 28 + i), cp437::FromUtf8(files[i]), own);
  const char* const mostAreas[] = {"Größte Bretter [[Files]]", "Größte Bretter [[KB]]",
                                   "Meiste Downloads [[Files]]", "Meiste Downloads [[KB]]"};
  // Slots 34 to 37; the right column's opposite lists sit on the same rows with slots 38 to 41.
  for (int i = 0; i < 4; ++i)
    t.Row(Layout({4, 12 + i, 26}, kAreaLegend, 34 + i), cp437::FromUtf8(mostAreas[i]), own);
  t.Row(CheckBox({32, 4, 26}, Bind(&SetupConfig::OptionBits), 15), "Erweiterung rechts"_cp,
        "Erweiterung der Filenamen rechtsbündig"_cp);
  // Starts on row 7 so that oldest faces newest and smallest faces largest. Slot 31 has no row in
  // this menu.
  t.Row(Layout({32, 7, 26}, kFileLegend, 32), "Älteste Files"_cp, own);
  t.Row(Layout({32, 8, 26}, kFileLegend, 33), "Kleinste Files"_cp, own);
  const char* const leastAreas[] = {"Kleinste Bretter [[Files]]", "Kleinste Bretter [[KB]]",
                                    "Wenigste Downloads [[Files]]", "Wenigste Downloads [[KB]]"};
  for (int i = 0; i < 4; ++i) t.Row(Layout({32, 12 + i, 26}, kAreaLegend, 38 + i), leastAreas[i], own);
  // The sample user: flags in bytes 0 to 3 of the binding, the level in word 2.
  t.Row(NumberField(kWordField, {61, 6, 6}, kBindSampleUser, 2, {.digits = 5}), "Level:"_cp, sample);
  const char* const groups[] = {"A:", "B:", "C:", "D:"};
  // The flags fill bytes 0 to 3 and the level's word 2 starts at byte 4, so a fifth group here
  // would overwrite the level.
  for (int group = 0; group < 4; ++group)
    t.Row(TextLike(kFlagsField, {61, 8 + group, 2}, kBindSampleUser, group, 8), groups[group], sample);
  // Counted from 0, bit 16 is in the third byte, so OptionBits has to stay wider than 16 bits.
  t.Row(CheckBox({61, 13, 8}, Bind(&SetupConfig::OptionBits), 16), "CD-Rom"_cp, "Auch CD-Rom Bretter anzeigen"_cp);
}

void AddStatisticsSetup(MenuBuilder& t) {
  t.push_back(Box(11, 0, 0, 1, 81, 18));
  t.BoxText("Statistics Setup", TitleBlanks::kHard);
  t.Label(1, 2, "[Format:]"_cp);
  t.Label(1, 9, "[Video preparation:]"_cp);
  t.Label(0, 15, "[Enter prompt:]"_cp);
  // Comes after BoxText, which needs the box as the last item. The rows below still put their
  // labels on the box, not on the picture.
  t.push_back(Picture(11, 26, 0, 20));  // the colour legend
  t.push_back(Header(kBack, 1));
  const char* const formats[] = {"Ascii", "Ansi", "Avatar"};
  // Each format has its own bit, 8 to 10, so several can be on together.
  for (int format = 0; format < 3; ++format)
    t.Row(CheckBox({1, 4 + format, 8}, Bind(&SetupConfig::OptionBits), 8 + format), formats[format],
          "Ausgabeformat der Statistiken"_cp);
  t.Row(CheckBox({1, 7, 8}, Bind(&SetupConfig::OptionBits), 11), "Rip"_cp, "Noch nicht sehr nützlich :-)"_cp);
  // Video preparation is the third byte of the choices.
  t.Row(ChoiceButton({1, 11, 18}, kBindChoices, 2, 0), "None"_cp, "Keine Vorbereitung"_cp);
  // The three buttons share one byte and differ only in the value, 0 to 2, so choosing one
  // replaces the other.
  t.Row(ChoiceButton({1, 12, 18}, kBindChoices, 2, 1), "Clear screen"_cp, "Ansi oder Avatar mit Clear screen"_cp);
  t.Row(ChoiceButton({1, 13, 18}, kBindChoices, 2, 2), "Home cursor"_cp, "Ansi oder Avatar mit Home cursor"_cp);
  t.Row(TextLike(kColourLineField, {0, 16, 79}, kBindEnterPrompt, 0, 79), "",
        "Aufforderung <Enter> zu drücken  (noch nicht benutzt)"_cp);
}

}  // namespace

// Each call opens its own box and header, so a row added between two calls would land in the menu
// before.
void AddStatisticsMenus(MenuBuilder& t) {
  AddUserStatistics(t);
  AddFileStatistics(t);
  AddStatisticsSetup(t);
}
