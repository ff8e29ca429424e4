// The texts of the user and file statistics screens and the statistics setup (boxes 9, 10, 11; help lines 87 to 111).
#include <string>

#include "core/cp437.h"
#include "ui/screen_text_builder.h"

namespace screen_texts {

namespace {

BoxContent UserStatistics() {
  // kEdge keeps the title's blank an ordinary 32, where kHard would write code 30. The bracket's
  // pieces line up on column 25; its corners start at 24 because a dash comes first. In row 22
  // Beste Messischreiber ends at column 23, so the corner follows without a blank and the text has
  // no room to grow. Row 19 leaves columns 38 to 41 free before Tage.
  return {2, 3, "User Statistics", TitleBlanks::kEdge, {
      {4, 4, "Beste Anrufer"_cp}, {5, 4, "Beste Uploader"_cp}, {6, 4, "Beste Uploaders KB"_cp},
      {7, 4, "Beste Downloader"_cp}, {8, 4, "Beste Downloader KB"_cp}, {9, 4, "Beste Messischreiber"_cp},
      {10, 4, "Meiste Credits"_cp},
      {12, 4, "Älteste User"_cp}, {13, 4, "Treueste User"_cp}, {14, 4, "Geburtstagskinder"_cp},
      {17, 4, "Beste Anrufer"_cp}, {18, 4, "Beste Uploader"_cp}, {19, 4, "Beste Uploaders KB"_cp},
      {20, 4, "Beste Downloader"_cp}, {21, 4, "Beste Downloader KB"_cp}, {22, 4, "Beste Messischreiber"_cp},
      // The bracket that ties the last six lists to their days.
      {17, 24, "─┐"_cp}, {18, 25, "│"_cp}, {19, 25, "├ der letzten"_cp}, {19, 42, "Tage"_cp},
      {20, 25, "│"_cp}, {21, 25, "│"_cp}, {22, 24, "─┘"_cp},
      {4, 30, "Telerechnung-Sparer"_cp}, {5, 30, "Upload-Lamer"_cp}, {6, 30, "Upload-Lamer KB"_cp},
      {7, 30, "Download-Lamer"_cp}, {8, 30, "Download-Lamer KB"_cp}, {9, 30, "Faulste Messischreiber"_cp},
      {10, 30, "Wenigste Credits"_cp},
      {12, 30, "Jüngste User"_cp}, {13, 30, "Neuuser"_cp}, {14, 30, "Karteileichen der Box"_cp},
      {4, 57, "[User in die Statistik:]"_cp}, {6, 59, "Versteckte"_cp}, {8, 57, "[Userflags:]"_cp},
      {10, 57, "A"_cp}, {11, 57, "B"_cp}, {12, 57, "C"_cp}, {13, 57, "D"_cp},
  }};
}

BoxContent FileStatistics() {
  // Double brackets are shown as single ones and take one cell each; single ones switch the
  // pattern and take none. So Größte Bretter [[Files]] counts 22 cells from column 4, and 6 blanks
  // lead to the second column at 32.
  return {2, 3, "Filestatistiken", TitleBlanks::kHard, {
      {4, 4, "[Files:]"_cp}, {4, 34, "Erweiterung rechts"_cp}, {4, 61, "[Musteruser:]"_cp},
      {6, 4, "Meistgesaugte Files"_cp}, {7, 4, "Neueste Files"_cp}, {8, 4, "Größte Files"_cp},
      {7, 32, "Älteste Files"_cp}, {8, 32, "Kleinste Files"_cp},
      {6, 61, "Level:"_cp}, {8, 61, "A:"_cp}, {9, 61, "B:"_cp}, {10, 61, "C:"_cp}, {11, 61, "D:"_cp},
      {13, 63, "CD-Rom"_cp},
      {10, 4, "[Bretter:]"_cp},
      {12, 4, "Größte Bretter [[Files]]"_cp}, {13, 4, "Größte Bretter [[KB]]"_cp},
      {14, 4, "Meiste Downloads [[Files]]"_cp}, {15, 4, "Meiste Downloads [[KB]]"_cp},
      {12, 32, "Kleinste Bretter [[Files]]"_cp}, {13, 32, "Kleinste Bretter [[KB]]"_cp},
      {14, 32, "Wenigste Downloads [[Files]]"_cp}, {15, 32, "Wenigste Downloads [[KB]]"_cp},
  }};
}

BoxContent StatisticsSetup() {
  // With x = 0 the text column is 0, so Format: at column 1 gets one plain blank, still in the
  // title pattern, before the topic code. After its closing bracket the text pattern holds for the
  // plain labels below.
  return {0, 1, "Statistics Setup", TitleBlanks::kHard, {
      {2, 1, "[Format:]"_cp},
      {4, 3, "Ascii"_cp}, {5, 3, "Ansi"_cp}, {6, 3, "Avatar"_cp}, {7, 3, "Rip"_cp},
      {9, 1, "[Video preparation:]"_cp},
      {11, 3, "None"_cp}, {12, 3, "Clear screen"_cp}, {13, 3, "Home cursor"_cp},
      {15, 0, "[Enter prompt:]"_cp},
  }};
}

}  // namespace

void AddStatisticsTexts(TextArray& texts) {
  texts[9] = EncodeBox(UserStatistics());
  texts[10] = EncodeBox(FileStatistics());
  texts[11] = EncodeBox(StatisticsSetup());
  // Fills 87 to 90. Help lines aren't parsed, so the single brackets here are drawn.
  SetHelp(texts, 87, {
      "Ansi-Maske der Statistiken machen"_cp,
      "Stats der letzten 3-30 Tage"_cp,
      "Auch Versteckte User in die Statistiken aufnehmen"_cp,
      "Flag-Einstellungen der User [X: Flag muß AN sein  O: Flag muß AUS sein]"_cp,
  });
  // Fills 92 to 95; this function sets neither 91 nor 96.
  SetHelp(texts, 92, {
      "Aufmachung der Statistik selber machen"_cp,
      "Erweiterung der Filenamen rechtsbündig"_cp,
      "Fileareas werden angezeigt, wenn der Musteruser sie sehen kann :)"_cp,
      "Auch CD-Rom Bretter anzeigen"_cp,
  });
  // Fills 97 to 102.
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
