// The texts of the user and file statistics screens and the statistics setup (boxes 9, 10, 11; help lines 87 to 111).
#include <string>

#include "core/cp437.h"
#include "ui/screen_text_builder.h"

namespace screen_texts {

namespace {

// The longest label of the last six lists, "Beste Messischreiber", fills columns 4 to 23, which is
// why the bracket starts at 24 and has its upright in 25. "├ der letzten" ends in column 37 and
// "Tage" starts at 42, which leaves columns 38 to 41 free for the number between them.
BoxContent UserStatistics() {
  return {2, 3, "User Statistics", TitleBlanks::kEdge, {
      {4, 4, "Beste Anrufer"_cp}, {4, 5, "Beste Uploader"_cp}, {4, 6, "Beste Uploaders KB"_cp},
      {4, 7, "Beste Downloader"_cp}, {4, 8, "Beste Downloader KB"_cp}, {4, 9, "Beste Messischreiber"_cp},
      {4, 10, "Meiste Credits"_cp},
      {4, 12, "Älteste User"_cp}, {4, 13, "Treueste User"_cp}, {4, 14, "Geburtstagskinder"_cp},
      {4, 17, "Beste Anrufer"_cp}, {4, 18, "Beste Uploader"_cp}, {4, 19, "Beste Uploaders KB"_cp},
      {4, 20, "Beste Downloader"_cp}, {4, 21, "Beste Downloader KB"_cp}, {4, 22, "Beste Messischreiber"_cp},
      // The bracket that ties the last six lists to their days.
      {24, 17, "─┐"_cp}, {25, 18, "│"_cp}, {25, 19, "├ der letzten"_cp}, {42, 19, "Tage"_cp},
      {25, 20, "│"_cp}, {25, 21, "│"_cp}, {24, 22, "─┘"_cp},
      {30, 4, "Telerechnung-Sparer"_cp}, {30, 5, "Upload-Lamer"_cp}, {30, 6, "Upload-Lamer KB"_cp},
      {30, 7, "Download-Lamer"_cp}, {30, 8, "Download-Lamer KB"_cp}, {30, 9, "Faulste Messischreiber"_cp},
      {30, 10, "Wenigste Credits"_cp},
      {30, 12, "Jüngste User"_cp}, {30, 13, "Neuuser"_cp}, {30, 14, "Karteileichen der Box"_cp},
      {57, 4, "[User in die Statistik:]"_cp}, {59, 6, "Versteckte"_cp}, {57, 8, "[Userflags:]"_cp},
      {57, 10, "A"_cp}, {57, 11, "B"_cp}, {57, 12, "C"_cp}, {57, 13, "D"_cp},
  }};
}

// Single brackets choose the "Topic" colours, so the units are written with doubled ones to show
// as brackets. Count widths without the doubling: "Wenigste Downloads [Files]" takes 26 cells from
// column 32 and ends in 57, clear of the group at 61.
BoxContent FileStatistics() {
  return {2, 3, "Filestatistiken", TitleBlanks::kHard, {
      {4, 4, "[Files:]"_cp}, {34, 4, "Erweiterung rechts"_cp}, {61, 4, "[Musteruser:]"_cp},
      {4, 6, "Meistgesaugte Files"_cp}, {4, 7, "Neueste Files"_cp}, {4, 8, "Größte Files"_cp},
      {32, 7, "Älteste Files"_cp}, {32, 8, "Kleinste Files"_cp},
      {61, 6, "Level:"_cp}, {61, 8, "A:"_cp}, {61, 9, "B:"_cp}, {61, 10, "C:"_cp}, {61, 11, "D:"_cp},
      {63, 13, "CD-Rom"_cp},
      {4, 10, "[Bretter:]"_cp},
      {4, 12, "Größte Bretter [[Files]]"_cp}, {4, 13, "Größte Bretter [[KB]]"_cp},
      {4, 14, "Meiste Downloads [[Files]]"_cp}, {4, 15, "Meiste Downloads [[KB]]"_cp},
      {32, 12, "Kleinste Bretter [[Files]]"_cp}, {32, 13, "Kleinste Bretter [[KB]]"_cp},
      {32, 14, "Wenigste Downloads [[Files]]"_cp}, {32, 15, "Wenigste Downloads [[KB]]"_cp},
  }};
}

// Column 0 in the 1-based box position lies one to the left of the screen, so the left edge falls
// outside it and a label may start in screen column 0, as the last one does.
BoxContent StatisticsSetup() {
  return {0, 1, "Statistics Setup", TitleBlanks::kHard, {
      {1, 2, "[Format:]"_cp},
      {3, 4, "Ascii"_cp}, {3, 5, "Ansi"_cp}, {3, 6, "Avatar"_cp}, {3, 7, "Rip"_cp},
      {1, 9, "[Video preparation:]"_cp},
      {3, 11, "None"_cp}, {3, 12, "Clear screen"_cp}, {3, 13, "Home cursor"_cp},
      {0, 15, "[Enter prompt:]"_cp},
  }};
}

}  // namespace

void AddStatisticsTexts(TextArray& texts) {
  // Each assignment replaces the whole slot, and the index is the number under which ScreenText
  // hands the text out.
  texts[9] = EncodeBox(UserStatistics());
  texts[10] = EncodeBox(FileStatistics());
  texts[11] = EncodeBox(StatisticsSetup());
  SetHelp(texts, 87, {
      "Ansi-Maske der Statistiken machen"_cp,
      "Stats der letzten 3-30 Tage"_cp,
      "Auch Versteckte User in die Statistiken aufnehmen"_cp,
      "Flag-Einstellungen der User [X: Flag muß AN sein  O: Flag muß AUS sein]"_cp,
  });
  // Four lines counted from 87 end at 90, so 91 is left out. Joining the lists would move each
  // line from here on down by one number.
  SetHelp(texts, 92, {
      "Aufmachung der Statistik selber machen"_cp,
      "Erweiterung der Filenamen rechtsbündig"_cp,
      "Fileareas werden angezeigt, wenn der Musteruser sie sehen kann :)"_cp,
      "Auch CD-Rom Bretter anzeigen"_cp,
  });
  // The third to fifth lines follow the box's order of "None", "Clear screen" and "Home cursor";
  // reordering those choices means reordering these lines too.
  SetHelp(texts, 97, {
      "Ausgabeformat der Statistiken"_cp,
      "Noch nicht sehr nützlich :-)"_cp,
      "Keine Vorbereitung"_cp,
      "Ansi oder Avatar mit Clear screen"_cp,
      "Ansi oder Avatar mit Home cursor"_cp,
      "Aufforderung <Enter> zu drücken  (noch nicht benutzt)"_cp,
  });
}

}  // namespace screen_texts
