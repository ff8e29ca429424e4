#include "core/setup_config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "core/setup_config_fields.h"
#include "core/state.h"
#include "support/fake_os.h"

namespace {

TEST(Crc32Block, CheckValueIsComplementOfUsualCrc) {
  EXPECT_EQ(Crc32Block("123456789", 9), 0x340BC6D9u);
  // Every length, whole rounds of eight and the rest, against the bit-wise sum.
  const std::string bytes = "The quick brown fox jumps over the lazy dog, 0123456789";
  for (size_t length = 0; length <= bytes.size(); ++length) {
    uint32_t reg = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
      reg ^= static_cast<uint8_t>(bytes[i]);
      for (int k = 0; k < 8; ++k) reg = (reg & 1) ? 0xEDB88320u ^ (reg >> 1) : reg >> 1;
    }
    EXPECT_EQ(Crc32Block(bytes.data(), length), reg) << length;
  }
}

TEST(SetupConfig, SavedRecordChecksAndAnyChangedByteFails) {
  ScopedFakeOs fake;
  ProgramBasePath = fake->Host("TAVIK/TAVIK!RA.");
  WriteHostBytes(fake->Host("TAVIK/TAVIK!RA.cf1"), "");
  Config.SortOrder = 4;
  Config.SystemPaths[0].assign("C:\\RA");
  SaveSetupConfig();

  std::string bytes = ReadHostBytes(fake->Host("TAVIK/TAVIK!RA.cf1"));
  ASSERT_EQ(bytes.size(), sizeof(SetupConfig));
  EXPECT_EQ(static_cast<uint8_t>(bytes[8]), 3);
  EXPECT_EQ(Config.LastRunDate.year, 2026);
  EXPECT_EQ(Config.LastRunDate.month, 12);
  EXPECT_EQ(Config.LastRunDate.day, 22);

  // The offsets hit a reserved byte, the version, SortOrder, a place inside EditorTitleLine1 and
  // the last byte, so both ends of the covered range are tried.
  for (size_t offset : {size_t{4}, size_t{8}, size_t{502}, size_t{1000}, size_t{1912}}) {
    std::memcpy(&Config, bytes.data(), sizeof Config);
    CheckSetupConfig(sizeof Config);
    EXPECT_TRUE(ConfigValid) << offset;
    // The placeholder stays, so a later checksum over the record sees no change.
    EXPECT_EQ(Config.Crc, SetupConfigPlaceholder);
    // The check above replaced the stored checksum by the placeholder, so the record must be
    // restored before it can be checked again.
    std::memcpy(&Config, bytes.data(), sizeof Config);
    reinterpret_cast<uint8_t*>(&Config)[offset] ^= 0x01;
    CheckSetupConfig(sizeof Config);
    EXPECT_FALSE(ConfigValid) << offset;
  }
  EXPECT_NE(fake->output.find("Config-File kaputt :-("), std::string::npos);
}

TEST(SetupConfig, VersionTwoIsCheckedOverItsOwnLength) {
  ScopedFakeOs fake;
  Config.Version = 2;
  Config.MessageAreas[4] = 7;  // beyond byte 1907: not covered
  // The placeholder has to stand in Crc during the computation, as it does in RecordChecksum, or
  // the sums differ.
  Config.Crc = SetupConfigPlaceholder;
  uint32_t crc = Crc32Block(&Config, kSetupConfigVersion2Size);
  Config.Crc = crc;
  CheckSetupConfig(kSetupConfigVersion2Size);
  EXPECT_TRUE(ConfigValid);
}

TEST(SetupConfig, VersionOneAsksForTheConverter) {
  ScopedFakeOs fake;
  Config.Version = 1;
  CheckSetupConfig(sizeof Config);
  EXPECT_NE(fake->output.find("erst CONVERT.EXE starten!"), std::string::npos);
}

TEST(SetupConfig, SaveKeepsALongerFileAndReportsAMissingOne) {
  ScopedFakeOs fake;
  ProgramBasePath = fake->Host("TAVIK/TAVIK!RA.");
  // Bytes of 'x' form no record with a matching checksum, so nothing is merged from them and only
  // the first 1913 are overwritten.
  std::string tail(3000, 'x');
  WriteHostBytes(fake->Host("TAVIK/TAVIK!RA.cf1"), tail);
  BatchMode = true;
  SaveSetupConfig();
  std::string bytes = ReadHostBytes(fake->Host("TAVIK/TAVIK!RA.cf1"));
  EXPECT_EQ(bytes.size(), 3000u);
  EXPECT_EQ(bytes.substr(1913), tail.substr(1913));

  ProgramBasePath = fake->Host("TAVIK/GONE.");
  SaveSetupConfig();
  EXPECT_NE(fake->output.find("  ! Datei " + fake->Host("TAVIK/GONE.cf1") + " nicht gefunden"),
            std::string::npos);
}

// Another node's run saved between this run's load and its save: what it did
// today stays done, what it did on another day does not count.
TEST(SetupConfig, SaveKeepsTheOnceADayWorkOfOtherRunsOfToday) {
  struct Case {
    const char* what;
    int storedDay;      // day of December the other run saved on
    uint8_t stored;     // its flags
    uint8_t stored30;   // its ActivityDays
    uint8_t ours;       // this run's flags before the save
    uint8_t expected;
    uint8_t expected30;
  } cases[] = {
      {"other node sent the greetings", 22, kDayBirthdays | kDayNewUsers, 5, kDayLastCallers,
       kDayBirthdays | kDayNewUsers | kDayLastCallers, 4},
      {"other node booked the day", 22, kDayActivity, 5, 0, kDayActivity, 5},
      {"both booked it: ours counts", 22, kDayActivity, 9, kDayActivity, kDayActivity, 4},
      {"yesterday's flags are not today's", 21, kDayBirthdays | kDayActivity, 5, 0, 0, 4},
  };
  // This run always holds ActivityDays 4, so expected30 shows whether the stored count was taken
  // over. That needs a record of today with kDayActivity set while ours is clear: case two takes
  // 5, case three keeps 4 although 9 is stored.
  for (const Case& c : cases) {
    ScopedFakeOs fake;
    ProgramBasePath = fake->Host("TAVIK/TAVIK!RA.");
    WriteHostBytes(fake->Host("TAVIK/TAVIK!RA.cf1"), "");
    // The first save plays the other run; its clock gives the LastRunDate that the later merge
    // compares with today.
    fake->SetClock(2026, 12, c.storedDay, 3, 0, 0);
    Config.DayFlags = c.stored;
    Config.ActivityDays = c.stored30;
    SaveSetupConfig();

    fake->SetClock(2026, 12, 22, 4, 0, 0);
    // Without this, DayFlagsDay could still name the 21st and the save would clear our flags as
    // those of an earlier day.
    BeginDayFlags();
    Config.DayFlags = c.ours;
    Config.ActivityDays = 4;
    SaveSetupConfig();
    EXPECT_EQ(Config.DayFlags, c.expected) << c.what;
    EXPECT_EQ(Config.ActivityDays, c.expected30) << c.what;
    SetupConfig stored{};
    std::string bytes = ReadHostBytes(fake->Host("TAVIK/TAVIK!RA.cf1"));
    std::memcpy(&stored, bytes.data(), sizeof stored);
    EXPECT_EQ(stored.DayFlags, c.expected) << c.what;
  }
}

// A run that began before midnight and stores after it: its flags were
// yesterday's, today starts without them; a step done today is kept.
TEST(SetupConfig, FlagsOfTheDayBeforeGoWhenARunCrossesMidnight) {
  ScopedFakeOs fake;
  ProgramBasePath = fake->Host("TAVIK/TAVIK!RA.");
  WriteHostBytes(fake->Host("TAVIK/TAVIK!RA.cf1"), "");
  fake->SetClock(2026, 12, 21, 23, 59, 0);
  BeginDayFlags();
  Config.DayFlags = kDayBirthdays;
  fake->SetClock(2026, 12, 22, 0, 1, 0);
  // The day has changed since BeginDayFlags, so the birthday flag is cleared before the new one is
  // set.
  MarkDayDone(kDayNewUsers);
  EXPECT_EQ(Config.DayFlags, kDayNewUsers);
  RefreshDayFlags();
  EXPECT_EQ(Config.DayFlags, kDayNewUsers);
}

// Every byte in exactly one field, an option byte in eight bit fields: a
// byte left out would never be saved, one in two fields could be merged twice.
TEST(ConfigFields, CoverTheRecordOnce) {
  uint8_t cover[sizeof(SetupConfig)] = {};
  for (const ConfigField& f : ConfigFields()) {
    ASSERT_LE(f.offset + f.size, sizeof(SetupConfig)) << f.name;
    EXPECT_FALSE(f.name.empty());
    for (int i = 0; i < f.size; ++i) {
      uint8_t bits = f.bitMask ? f.bitMask : 0xFF;
      EXPECT_EQ(cover[f.offset + i] & bits, 0) << f.name << " overlaps at " << f.offset + i;
      cover[f.offset + i] |= bits;
    }
  }
  for (size_t i = 0; i < sizeof cover; ++i) EXPECT_EQ(cover[i], 0xFF) << "byte " << i;
}

int FieldAt(size_t offset, uint8_t bitMask = 0) {
  for (size_t i = 0; i < ConfigFields().size(); ++i)
    if (ConfigFields()[i].offset == offset && ConfigFields()[i].bitMask == bitMask) return static_cast<int>(i);
  return -1;
}

// Loaded, this setup's record and the stored one: what each side changed stays.
TEST(MergeChangedSettings, KeepsBothSidesAndNamesWhatBothChangedApart) {
  struct Case {
    const char* what;
    void (*mine)(SetupConfig&);
    void (*theirs)(SetupConfig&);
    std::vector<std::string> conflicts;
  } cases[] = {
      {"different fields", [](SetupConfig& c) { c.SortOrder = 4; },
       [](SetupConfig& c) { c.SystemPaths[1].assign("C:\\ANSI"); }, {}},
      {"two options of one byte", [](SetupConfig& c) { c.OptionBits[1] |= 0x02; },  // bit 9 Ansi
       [](SetupConfig& c) { c.OptionBits[1] |= 0x01; }, {}},
      {"the same change on both sides", [](SetupConfig& c) { c.GroupLevels[1] = 50; },
       [](SetupConfig& c) { c.GroupLevels[1] = 50; }, {}},
      {"one field two ways", [](SetupConfig& c) { c.GroupLevels[1] = 50; },
       [](SetupConfig& c) { c.GroupLevels[1] = 60; }, {"Level der Gruppe 3"}},
      {"one path two ways, another one ours only",
       [](SetupConfig& c) { c.SystemPaths[0].assign("C:\\RA2"); c.MessageAreas[2] = 9; },
       [](SetupConfig& c) { c.SystemPaths[0].assign("D:\\RA"); }, {"Systemverzeichnis"}},
      {"the stamp is no setting", [](SetupConfig& c) { c.LastRunDate.day = 3; c.DayFlags = 1; },
       [](SetupConfig& c) { c.LastRunDate.day = 4; c.DayFlags = 2; }, {}},
  };
  for (const Case& c : cases) {
    SetupConfig loaded{};
    loaded.SortOrder = 1;
    loaded.SystemPaths[0].assign("C:\\RA");
    SetupConfig mine = loaded, stored = loaded;
    c.mine(mine);
    c.theirs(stored);
    SetupConfig merged = stored;
    std::vector<int> conflicts = MergeChangedSettings(loaded, mine, merged);
    std::vector<std::string> names;
    for (int f : conflicts) names.push_back(ConfigFields()[static_cast<size_t>(f)].name);
    EXPECT_EQ(names, c.conflicts) << c.what;
    if (!conflicts.empty()) continue;
    // Every field as the side that changed it left it.
    for (size_t i = 0; i < ConfigFields().size(); ++i) {
      if (ConfigFields()[i].runState) continue;
      SetupConfig fromMine = merged, fromStored = merged;
      CopyConfigField(static_cast<int>(i), mine, fromMine);
      CopyConfigField(static_cast<int>(i), stored, fromStored);
      SetupConfig fromLoaded = merged;
      CopyConfigField(static_cast<int>(i), loaded, fromLoaded);
      bool mineChanged = std::memcmp(&fromMine, &fromLoaded, sizeof merged) != 0;
      EXPECT_EQ(std::memcmp(&merged, mineChanged ? &fromMine : &fromStored, sizeof merged), 0)
          << c.what << ": " << ConfigFields()[i].name;
    }
  }
}

SetupConfig StoredConfig(ScopedFakeOs& fake) {
  SetupConfig stored{};
  std::string bytes = ReadHostBytes(fake->Host("TAVIK/TAVIK!RA.cf1"));
  std::memcpy(&stored, bytes.data(), std::min(bytes.size(), sizeof stored));
  return stored;
}

// A setup stored its settings while this batch run was on: the run's closing
// save puts only its own fields onto them.
TEST(SetupConfig, BatchSaveWritesOnlyTheRunsOwnFields) {
  ScopedFakeOs fake;
  ProgramBasePath = fake->Host("TAVIK/TAVIK!RA.");
  WriteHostBytes(fake->Host("TAVIK/TAVIK!RA.cf1"), "");
  Config.SortOrder = 1;
  SaveSetupConfig();
  SetupConfig run = Config;  // the batch run as it loaded the record

  LoadedConfig = Config;  // a setup: loads, changes, stores
  Config.SortOrder = 5;
  Config.MessageSubjects[2].assign("Alles Gute");
  ConfigConflict conflict;
  ASSERT_EQ(SaveChangedSettings(conflict), ConfigSave::kSaved);

  Config = run;
  Config.DayFlags = kDayLastCallers;
  Config.ActivityDays = 7;
  fake->SetClock(2026, 12, 22, 23, 58, 0);
  SaveSetupConfig();
  SetupConfig stored = StoredConfig(fake);
  EXPECT_EQ(stored.SortOrder, 5);
  EXPECT_EQ(stored.MessageSubjects[2].view(), "Alles Gute");
  EXPECT_EQ(stored.DayFlags, kDayLastCallers);
  EXPECT_EQ(stored.ActivityDays, 7);
  EXPECT_EQ(stored.LastRunTime.hour, 23);
  EXPECT_EQ(stored.LastRunTime.minute, 58);
  // Written with its checksum.
  Config = stored;
  CheckSetupConfig(sizeof Config);
  EXPECT_TRUE(ConfigValid);
}

// Another setup changed a field this one changed too: nothing is written until
// the sysop answers; either answer keeps what only one side changed.
TEST(SetupConfig, ConflictWritesNothingUntilSettled) {
  for (bool mine : {true, false}) {
    ScopedFakeOs fake;
    ProgramBasePath = fake->Host("TAVIK/TAVIK!RA.");
    WriteHostBytes(fake->Host("TAVIK/TAVIK!RA.cf1"), "");
    SaveSetupConfig();
    SetupConfig loaded = Config;

    LoadedConfig = loaded;  // the other setup
    Config.RecentDays = 10;
    Config.LocalConnectText.assign("Lokal");
    ConfigConflict conflict;
    ASSERT_EQ(SaveChangedSettings(conflict), ConfigSave::kSaved);
    std::string before = ReadHostBytes(fake->Host("TAVIK/TAVIK!RA.cf1"));

    LoadedConfig = loaded;  // this one
    Config = loaded;
    Config.RecentDays = 14;
    Config.GlobalNewLevel = 20;
    ASSERT_EQ(SaveChangedSettings(conflict), ConfigSave::kConflict);
    EXPECT_EQ(conflict.fields, std::vector<int>{FieldAt(offsetof(SetupConfig, RecentDays))});
    EXPECT_EQ(ReadHostBytes(fake->Host("TAVIK/TAVIK!RA.cf1")), before);
    EXPECT_EQ(Config.RecentDays, 14) << "the sysop's work stays in memory";

    SettleConfigConflict(conflict, mine);
    ASSERT_EQ(SaveChangedSettings(conflict), ConfigSave::kSaved);
    SetupConfig stored = StoredConfig(fake);
    EXPECT_EQ(stored.RecentDays, mine ? 14 : 10);
    EXPECT_EQ(stored.GlobalNewLevel, 20);
    EXPECT_EQ(stored.LocalConnectText.view(), "Lokal");
    EXPECT_EQ(std::memcmp(&Config, &LoadedConfig, sizeof Config), 0) << "saved: nothing left changed";
  }
}

TEST(ScreenLayoutDefaults, FrameMarkersPatternsAndBar) {
  ScopedFakeOs fake;
  ScreenLayoutDefaults();
  EXPECT_EQ(Config.FrameTemplate[0].text.view(), std::string_view("┌────────┐"_cp));
  EXPECT_EQ(Config.FrameTemplate[3].text.view(), std::string_view("│        │"_cp));
  EXPECT_EQ(Config.FrameTemplate[5].text.view(), std::string_view("└────────┘"_cp));
  // The fill covers the length byte too, so it reads 31 although the string has room for 10.
  EXPECT_EQ(Config.FrameTemplate[2].colours.length, 0x1F);
  EXPECT_EQ(static_cast<uint8_t>(Config.FrameTemplate[2].colours.chars[9]), 0x1F);
  EXPECT_EQ(Config.TitleMarkers[1].text.view(), std::string_view(" ■"_cp));
  EXPECT_EQ(Config.ColourPatterns[3].size(), 8u);
  EXPECT_EQ(Config.BarColours[2].at(1), 0x70);
  EXPECT_EQ(Config.BarColours[0].length, 0);
  // Bit 40 is bit 0 of byte 66 of the record.
  reinterpret_cast<uint8_t*>(&Config)[66] = 1;
  // OptionBits starts at byte 61, and 40 / 8 = 5 leads to byte 66.
  EXPECT_TRUE(Option(40));
}

}  // namespace
