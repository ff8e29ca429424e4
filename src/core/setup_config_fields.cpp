/*
 * Describes the configuration record as a flat list of byte ranges and single option bits, each
 * with a German or English label, so that saving can copy and compare it piece by piece. The list
 * is built once, on first use, and its order gives the field indexes that conflicts are reported
 * and settled by. A batch save walks the list for the run's own fields; a setup save merges
 * through it against the loaded and the stored record.
 */
#include "core/setup_config_fields.h"

namespace {

// Entry i of each name array labels element i of the matching array in SetupConfig. Each() takes
// its count from the name array, so a dropped name would leave that element out of copying and
// merging.
const char* const kPathNames[6] = {"Systemverzeichnis",         "Ansi/Ascii-Verzeichnis",
                                   "Avatar-Verzeichnis",        "Rip-Verzeichnis",
                                   "Datei zur Neuuser-Nachricht", "Verzeichnis der Nachrichtentexte"};
const char* const kLogTextNames[3] = {"Log-Text Sysop gepaged", "Log-Text Chat", "Log-Text Online-Spiel"};
const char* const kBarNames[3] = {"Farbe Zeilenbalken", "Farbe Spaltenbalken", "Farbe Menübalken"};
const char* const kMarkerNames[2] = {"Titelmarke links", "Titelmarke rechts"};
const char* const kPatternNames[4] = {"Farbmuster Titel", "Farbmuster Thema", "Farbmuster Text", "Farbmuster Hilfe"};
const char* const kSubjectNames[6] = {"Betreff Level erhöht", "Betreff Level gesenkt", "Betreff Geburtstag",
                                      "Betreff Neuuser",      "Betreff an den Sysop",  "Betreff 6 (reserviert)"};
const char* const kAreaNames[6] = {"Area Levelnachrichten", "Area 2 (reserviert)", "Area Geburtstag",
                                   "Area Neuuser",          "Area an den Sysop",   "Area 6 (reserviert)"};

// The option bits by the labels of the screens that set them.
std::string OptionName(int bit) {
  // Indexed by bit - kOptFlagNewUser: bit 34 gives entry 2, "Download".
  static const char* const kFlagColumn[9] = {"New User", "Upload", "Download", "Sent Mail", "Read Mail",
                                             "Paged", "Chatted", "Online-Games", "Lost Carrier"};
  switch (bit) {
    case 3: return "Date format DD.MM.YY";
    case 4: return "Lastcaller: Locale";
    case 5: return "Lastcaller: Sysop";
    case 6: return "Lastcaller: Versteckte";
    case 7: return "Lastcaller: Log";
    case 8: return "Ascii";
    case 9: return "Ansi";
    case 10: return "Avatar";
    case 11: return "Rip";
    case 14: return "Statistik: Versteckte";
    case 15: return "Erweiterung rechts";
    case 16: return "CD-Rom";
    case 20: return "Event: Statistiken";
    case 21: return "Event: Auslastungsgraph";
    case 22: return "Automatischer Levelupdater";
    case 23: return "Nachricht bei neuem Level";
    case 24: return "Userbase Sortieren";
    case 25: return "Geburtstagsgruß";
    case 26: return "Neuuserbegrüßung";
    default: break;
  }
  if (bit >= kOptFlagNewUser && bit < kOptFlagNewUser + 9)
    return std::string("Lastcaller-Flag ") + kFlagColumn[bit - kOptFlagNewUser];
  // Bits without a label still get a distinct name, such as "Option 12", because the table lists
  // every bit of OptionBits.
  return "Option " + std::to_string(bit);
}

// The entries cover all 1913 bytes of the record without gap or overlap, reserved bytes included,
// so a difference anywhere belongs to exactly one field.
class FieldTable {
 public:
  FieldTable() {
    // The copied checksum is only passing through: WriteConfigRecord computes it anew before the
    // record is written.
    Run(offsetof(SetupConfig, Crc), 4, "Prüfsumme");
    Add(offsetof(SetupConfig, reserved4), 4, "reserviert (Byte 4)");
    Run(offsetof(SetupConfig, Version), 1, "Version");
    Add(offsetof(SetupConfig, reserved9), 12, "reserviert (Byte 9)");
    Run(offsetof(SetupConfig, LastRunTime), 8, "Zeit des letzten Laufs");
    Run(offsetof(SetupConfig, LastRunDate), 8, "Datum des letzten Laufs");
    Run(offsetof(SetupConfig, DayFlags), 1, "Tagesschritte");
    Add(offsetof(SetupConfig, reserved38), 23, "reserviert (Byte 38)");
    // One entry per bit, so changes to two options that share a byte count as separate fields. Bit
    // 25 lies in byte 61 + 3 = 64 of the record with mask 0x02.
    for (int bit = 0; bit < 8 * static_cast<int>(sizeof Config.OptionBits); ++bit)
      fields_.push_back({.offset = static_cast<uint16_t>(offsetof(SetupConfig, OptionBits) + bit / 8),
                         .size = 1,
                         .bitMask = static_cast<uint8_t>(1u << (bit % 8)),
                         .name = OptionName(bit)});
    Each(offsetof(SetupConfig, SystemPaths), sizeof(String<66>), kPathNames);
    Add(offsetof(SetupConfig, SortOrder), 1, "Sortierung");
    Add(offsetof(SetupConfig, SecondarySortOrder), 1, "zweite Sortierung");
    Add(offsetof(SetupConfig, VideoPreparation), 1, "Bildschirmvorbereitung");
    Add(offsetof(SetupConfig, MessageAddressing), 1, "Nachrichten an Name oder Handle");
    Add(offsetof(SetupConfig, reserved506), 1, "reserviert (Byte 506)");
    Add(offsetof(SetupConfig, GlobalMinLevel), 2, "Globale Änderung: kleinster Level");
    Add(offsetof(SetupConfig, GlobalMaxLevel), 2, "Globale Änderung: größter Level");
    Add(offsetof(SetupConfig, GlobalNewLevel), 2, "Globale Änderung: neuer Level");
    Add(offsetof(SetupConfig, reserved513), 4, "reserviert (Byte 513)");
    Add(offsetof(SetupConfig, GlobalSelectFlags), 8, "Globale Änderung: Flags der User");
    Add(offsetof(SetupConfig, GlobalNewFlags), 8, "Globale Änderung: neue Flags");
    Add(offsetof(SetupConfig, StatsFlagFilter), 8, "Userstatistik: Flags");
    Add(offsetof(SetupConfig, GlobalAttributeChange), 4, "Globale Änderung: Attribute");
    Add(offsetof(SetupConfig, EnterPrompt), sizeof Config.EnterPrompt, "Enter-Prompt");
    Add(offsetof(SetupConfig, LocalConnectText), sizeof Config.LocalConnectText, "Text für lokale Anrufe");
    Each(offsetof(SetupConfig, LogEventTexts), sizeof(String<12>), kLogTextNames);
    // The labels count from 2: element 0 at offset 753 is "Level der Gruppe 2", element 2 at 757
    // is group 4.
    for (int group = 0; group < 3; ++group)
      Add(offsetof(SetupConfig, GroupLevels) + 2 * group, 2, "Level der Gruppe " + std::to_string(group + 2));
    Add(offsetof(SetupConfig, reserved759), 32, "reserviert (Byte 759)");
    Add(offsetof(SetupConfig, SampleUserFlags), 4, "Flags des Musterusers");
    Add(offsetof(SetupConfig, SampleUserLevel), 2, "Level des Musterusers");
    Add(offsetof(SetupConfig, reserved797), 124, "reserviert (Byte 797)");
    // Not marked as run state, so the setup's save treats it as a setting to merge;
    // SaveSetupConfig copies it itself after PutRunState.
    Add(offsetof(SetupConfig, ActivityDays), 1, "Tage in 30_days.bbs");
    Add(offsetof(SetupConfig, RecentDays), 1, "Statistik der letzten Tage");
    Add(offsetof(SetupConfig, EditorTitleLine1), sizeof Config.EditorTitleLine1, "Usereditor: Titelzeile 1");
    Add(offsetof(SetupConfig, EditorTitleLine2), sizeof Config.EditorTitleLine2, "Usereditor: Titelzeile 2");
    Add(offsetof(SetupConfig, EditorListLine), sizeof Config.EditorListLine, "Usereditor: Listenzeile");
    Each(offsetof(SetupConfig, BarColours), sizeof(String<1>), kBarNames);
    // Text and colours of a frame row form one 22-byte field, so a conflict over either settles
    // both. Row 1 starts at 1415 + 22 = 1437.
    for (int row = 0; row < 6; ++row)
      Add(offsetof(SetupConfig, FrameTemplate) + row * sizeof(ColouredLine<10>), sizeof(ColouredLine<10>),
          "Rahmen Zeile " + std::to_string(row + 1));
    Each(offsetof(SetupConfig, TitleMarkers), sizeof(TitleMarker), kMarkerNames);
    Each(offsetof(SetupConfig, ColourPatterns), sizeof(String<8>), kPatternNames);
    Each(offsetof(SetupConfig, MessageSubjects), sizeof(String<50>), kSubjectNames);
    Each(offsetof(SetupConfig, MessageAreas), 2, kAreaNames);
  }
  std::span<const ConfigField> fields() const { return fields_; }

 private:
  // Offset and size are narrowed to 16 bits, which the 1913-byte record fits.
  void Add(size_t offset, size_t size, std::string name, bool runState = false) {
    fields_.push_back({.offset = static_cast<uint16_t>(offset),
                       .size = static_cast<uint16_t>(size),
                       .runState = runState,
                       .name = std::move(name)});
  }
  // Adds a field that PutRunState copies from Config onto the record at every save, whatever the
  // stored record holds there.
  void Run(size_t offset, size_t size, std::string name) { Add(offset, size, std::move(name), true); }
  // Here `size` is the stride as well as the field size, so it must be the whole element with its
  // length byte: the paths lie 67 bytes apart, at 100, 167 and so on.
  template <size_t N>
  void Each(size_t offset, size_t size, const char* const (&names)[N]) {
    for (size_t i = 0; i < N; ++i) Add(offset + i * size, size, names[i]);
  }
  std::vector<ConfigField> fields_;
};

}  // namespace

// The span points into the static table, which does not change after construction, so it stays
// valid for callers that keep it.
std::span<const ConfigField> ConfigFields() {
  static const FieldTable table;
  return table.fields();
}

// `field` must be an index into ConfigFields(); it is not range-checked here.
void CopyConfigField(int field, const SetupConfig& from, SetupConfig& to) {
  CopyFieldValue(ConfigFields()[static_cast<size_t>(field)], RecordBytes(from), RecordBytes(to));
}

// `merged` comes in as the record just read from the file. If the returned list is not empty,
// SaveChangedSettings writes nothing and hands the indexes to the caller.
std::vector<int> MergeChangedSettings(const SetupConfig& loaded, const SetupConfig& mine, SetupConfig& merged) {
  std::vector<int> conflicts;
  for (size_t i : MergeChanges(ConfigFields(), RecordBytes(loaded), RecordBytes(mine), RecordBytes(merged), false))
    conflicts.push_back(static_cast<int>(i));
  return conflicts;
}
