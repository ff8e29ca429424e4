// The texts of the level manager (boxes 13 and 24, help lines 177 to 191).
#include "core/cp437.h"
#include "ui/screen_text_builder.h"

namespace screen_texts {

namespace {

// The key line on row 4 takes 75 cells, as an umlaut is one byte in code page 437. From column 3
// it ends in column 77, so an 80-column row leaves hardly any room for more words.
BoxContent LevelManager() {
  return {1, 3, "Level Manager", TitleBlanks::kHard, {
      {3, 4, "Ins: neuer Level   Del: löschen an/aus   Enter: bearbeiten   Esc: speichern"_cp},
      {16, 7, "[Zeitspanne]"_cp}, {41, 7, "[Absolut]"_cp}, {74, 7, "Del-"_cp},
      {3, 8, "Level"_cp}, {9, 8, "Kosten"_cp}, {16, 8, "Tage"_cp}, {20, 8, "Calls"_cp}, {25, 8, "Msgs"_cp},
      {30, 8, "Files"_cp}, {35, 8, "KB"_cp}, {41, 8, "Credit"_cp}, {47, 8, "Calls"_cp}, {53, 8, "Messis"_cp},
      {59, 8, "Files"_cp}, {65, 8, "KB"_cp}, {74, 8, "Tage"_cp},
  }};
}

// Start columns differ so that the colons line up: "Level :" from 10 and "Alter Level :" from 4
// both end in column 16, and the groups below end in 12, 34 and 56. A reworded label needs a new
// start column.
BoxContent LevelRule() {
  // The title is only a view, so it stays a plain literal: a _cp literal is a temporary, and only
  // Label copies its text.
  return {2, 5, "Level Verwaltung", TitleBlanks::kHard, {
      {10, 6, "Level :"_cp}, {4, 7, "Alter Level :"_cp}, {9, 8, "Kosten :"_cp},
      {4, 10, "[Level Update]"_cp}, {46, 10, "[Downgrade]"_cp}, {63, 10, "[User löschen]"_cp},
      {4, 11, "In"_cp}, {10, 11, "Tagen"_cp}, {26, 11, "[Absolut]"_cp},
      {6, 12, "Calls :"_cp}, {5, 13, "Messis :"_cp}, {6, 14, "Files :"_cp}, {9, 15, "KB :"_cp},
      {26, 12, "Credits :"_cp}, {28, 13, "Calls :"_cp}, {27, 14, "Messis :"_cp}, {28, 15, "Files :"_cp},
      {31, 16, "KB :"_cp},
      {46, 12, "Auf Level :"_cp}, {46, 13, "Hysterese :"_cp}, {61, 13, "%"_cp},
      {63, 12, "Tage :"_cp},
  }};
}

}  // namespace

void AddLevelTexts(TextArray& texts) {
  texts[13] = EncodeBox(LevelManager());
  texts[24] = EncodeBox(LevelRule());
  SetHelp(texts, 177, {
      "User Level"_cp,
      "Level, den der User vorher hatte"_cp,
      "Kosten an Credits für den User"_cp,
      "Zeitspanne, in der der User eine Anforderung erfüllen muß"_cp,
      "Leistung des Users für den neuen Level [Arbeit pro Zeit :-)]"_cp,
      "Arbeit des Users für den neuen Level"_cp,
      "Level, auf den ein User herabgesetzt werden kann"_cp,
      "Bei weniger als x prozent der Anforderungen wird der User abgradiert"_cp,
      "Nach x Tagen werden User mit diesem Level gelöscht"_cp,
  });
}

}  // namespace screen_texts
