// The texts of the level manager (boxes 13 and 24, help lines 177 to 191).
#include "core/cp437.h"
#include "ui/screen_text_builder.h"

namespace screen_texts {

namespace {

BoxContent LevelManager() {
  // The words of row 8 are packed tight: Tage takes columns 16 to 19, Calls 20 to 24 and Msgs 25
  // to 28, so the first two have no blank after them. A longer word there would push the rest of
  // the row to the right.
  return {1, 3, "Level Manager", TitleBlanks::kHard, {
      {4, 3, "Ins: neuer Level   Del: löschen an/aus   Enter: bearbeiten   Esc: speichern"_cp},
      {7, 16, "[Zeitspanne]"_cp}, {7, 41, "[Absolut]"_cp}, {7, 74, "Del-"_cp},
      {8, 3, "Level"_cp}, {8, 9, "Kosten"_cp}, {8, 16, "Tage"_cp}, {8, 20, "Calls"_cp}, {8, 25, "Msgs"_cp},
      {8, 30, "Files"_cp}, {8, 35, "KB"_cp}, {8, 41, "Credit"_cp}, {8, 47, "Calls"_cp}, {8, 53, "Messis"_cp},
      {8, 59, "Files"_cp}, {8, 65, "KB"_cp}, {8, 74, "Tage"_cp},
  }};
}

BoxContent LevelRule() {
  // The start columns make the colons line up: at 16 in rows 6 to 8, at 12 and 34 in the two lists
  // from row 12 on. A renamed label needs a new start column to keep that.
  return {2, 5, "Level Verwaltung", TitleBlanks::kHard, {
      {6, 10, "Level :"_cp}, {7, 4, "Alter Level :"_cp}, {8, 9, "Kosten :"_cp},
      {10, 4, "[Level Update]"_cp}, {10, 46, "[Downgrade]"_cp}, {10, 63, "[User löschen]"_cp},
      {11, 4, "In"_cp}, {11, 10, "Tagen"_cp}, {11, 26, "[Absolut]"_cp},
      {12, 6, "Calls :"_cp}, {13, 5, "Messis :"_cp}, {14, 6, "Files :"_cp}, {15, 9, "KB :"_cp},
      {12, 26, "Credits :"_cp}, {13, 28, "Calls :"_cp}, {14, 27, "Messis :"_cp}, {15, 28, "Files :"_cp},
      {16, 31, "KB :"_cp},
      {12, 46, "Auf Level :"_cp}, {13, 46, "Hysterese :"_cp}, {13, 61, "%"_cp},
      {12, 63, "Tage :"_cp},
  }};
}

}  // namespace

void AddLevelTexts(TextArray& texts) {
  texts[13] = EncodeBox(LevelManager());
  texts[24] = EncodeBox(LevelRule());
  // Fills 177 to 185 in this order.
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
