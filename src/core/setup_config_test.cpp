/*
 * Exercises saving, merging and checking of the global configuration record against a fake
 * operating system. Tests that save first point ProgramBasePath at a name ending in a dot, to
 * which "cf1" is added, and create that file, because a save opens an existing file only. They
 * then compare the global Config with the raw bytes on disk. Several cases move the fake clock
 * between calls, since the once-a-day flags depend on the date of each save.
 */
#include "core/setup_config.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/cp437.h"
#include "core/state.h"
#include "support/fake_os.h"

namespace {

// Crc32Block starts from all ones but leaves out the final inversion. The standard CRC-32 of these
// nine digits is 0xCBF43926, and its complement is 0x340BC6D9.
TEST(Crc32Block, CheckValueIsComplementOfUsualCrc) {
  EXPECT_EQ(Crc32Block("123456789", 9), 0x340BC6D9u);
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
