#include "core/setup_config.h"

#include <array>
#include <cstring>

#include "core/cp437.h"
#include "core/dates.h"
#include "core/file_access.h"
#include "core/helpers.h"
#include "core/report.h"
#include "core/setup_config_fields.h"
#include "core/state.h"

namespace {

uint32_t RecordChecksum(size_t length) {
  Config.Crc = SetupConfigPlaceholder;
  return Crc32Block(&Config, length);
}

}  // namespace

void CheckSetupConfig(size_t length) {
  if (length > sizeof Config) length = sizeof Config;
  if (Config.Version == 1) WriteLine("erst CONVERT.EXE starten!"_cp);
  uint32_t stored = Config.Crc;
  ConfigValid = length > 0 && RecordChecksum(length) == stored;
  if (!ConfigValid) WriteLine("Config-File kaputt :-("_cp);
}

namespace {

// One byte beyond anything a DOS program can lock: held while the record is
// read and written back.
constexpr uint64_t kConfigLockOffset = uint64_t{1} << 40;
// A save takes a moment; one that never lets go must not stop this run.
constexpr int kConfigLockWaitMilliseconds = 30000;

bool OpenConfigFileLocked(DosFile& file) {
  if (!OpenFileOrReport(file, ProgramBasePath + "cf1", sizeof Config, os::kModeCompatibility,
                      kOpenExisting))
    return false;
  WaitForLock(file, kConfigLockOffset, os::kLockExclusive, kConfigLockWaitMilliseconds);
  return true;
}

bool IsToday(const DateWords& date, const DateRec& today) {
  return date.year == static_cast<uint16_t>(today.year) && date.month == static_cast<uint16_t>(today.month) &&
         date.day == static_cast<uint16_t>(today.day);
}

// Flags set on an earlier day are that day's: today starts without them.
void StartDayFlagsAfresh(const DateRec& today) {
  int32_t day = DayNumber(today);
  if (DayFlagsDay != 0 && DayFlagsDay != day) Config.DayFlags = 0;
  DayFlagsDay = day;
}

// The record as the file holds it; false when it is missing, short or
// fails its checksum (the Crc field then holds the placeholder).
bool ReadStoredConfig(DosFile& file, SetupConfig& stored) {
  stored = SetupConfig{};
  SeekBytes(file, 0);
  size_t got = ReadBytes(file, &stored, sizeof stored);
  size_t length = stored.Version == 2 ? kSetupConfigVersion2Size : got;
  if (got == 0 || length > got) return false;
  uint32_t crc = stored.Crc;
  stored.Crc = SetupConfigPlaceholder;
  return Crc32Block(&stored, length) == crc;
}

// What another run stored for today stays done: its flags, and with its
// activity step the day count that step left.
void MergeStoredDayState(const SetupConfig& stored, const DateRec& today) {
  if (!IsToday(stored.LastRunDate, today)) return;
  if ((stored.DayFlags & kDayActivity) && !(Config.DayFlags & kDayActivity))
    Config.ActivityDays = stored.ActivityDays;
  Config.DayFlags |= stored.DayFlags;
}

// Opens the file under its lock with today's flags of every run taken in;
// `stored` is the record as found, false in `storedValid` when it is unusable.
bool OpenConfigMerged(DosFile& file, const DateRec& today, SetupConfig& stored, bool& storedValid) {
  StartDayFlagsAfresh(today);
  if (!OpenConfigFileLocked(file)) return false;
  storedValid = ReadStoredConfig(file, stored);
  if (storedValid) MergeStoredDayState(stored, today);
  return true;
}

// The save's stamp, in the in-memory record.
void StampLastRun(const DateRec& today) {
  Config.Version = 3;
  Config.LastRunDate = {static_cast<uint16_t>(today.year), static_cast<uint16_t>(today.month),
                        static_cast<uint16_t>(today.day), static_cast<uint16_t>(today.dayOfWeek)};
  os::ClockReading now = os::CurrentClock().Now();
  Config.LastRunTime = {static_cast<uint16_t>(now.hour), static_cast<uint16_t>(now.minute),
                        static_cast<uint16_t>(now.second), static_cast<uint16_t>(now.hundredths)};
}

// Writes `record` with its checksum over the stored one and lets go of the lock.
void WriteConfigRecord(DosFile& file, SetupConfig& record) {
  record.Crc = SetupConfigPlaceholder;
  record.Crc = Crc32Block(&record, sizeof record);
  SeekBytes(file, 0);
  WriteRecord(file, &record);
  // The record is the only copy of the settings: make it durable before we report success.
  FlushFile(file);
  // Closing lets go of the lock.
  CloseFile(file);
  record.Crc = SetupConfigPlaceholder;
}

// The save's own fields go from the in-memory record onto `record`.
void PutRunState(SetupConfig& record) {
  for (size_t i = 0; i < ConfigFields().size(); ++i)
    if (ConfigFields()[i].runState) CopyConfigField(static_cast<int>(i), Config, record);
}

}  // namespace

void BeginDayFlags() { DayFlagsDay = DayNumber(Today()); }

void RefreshDayFlags() {
  DosFile file;
  SetupConfig stored;
  bool valid = false;
  if (OpenConfigMerged(file, Today(), stored, valid)) CloseFile(file);
}

void MarkDayDone(uint8_t flag) {
  StartDayFlagsAfresh(Today());
  Config.DayFlags |= flag;
  SaveSetupConfig();
}

void SaveSetupConfig() {
  DateRec today = Today();
  DosFile file;
  SetupConfig record;
  bool storedValid = false;
  if (!OpenConfigMerged(file, today, record, storedValid)) return;
  StampLastRun(today);
  // A record that is not there or broken is rewritten whole from ours.
  if (!storedValid) record = Config;
  PutRunState(record);
  record.ActivityDays = Config.ActivityDays;
  WriteConfigRecord(file, record);
}

ConfigSave SaveChangedSettings(ConfigConflict& conflict) {
  DateRec today = Today();
  DosFile file;
  SetupConfig record;
  bool storedValid = false;
  if (!OpenConfigMerged(file, today, record, storedValid)) return ConfigSave::kNotOpened;
  if (!storedValid) {
    record = Config;
  } else {
    conflict.fields = MergeChangedSettings(LoadedConfig, Config, record);
    if (!conflict.fields.empty()) {
      conflict.stored = record;
      CloseFile(file);
      return ConfigSave::kConflict;
    }
  }
  StampLastRun(today);
  PutRunState(record);
  WriteConfigRecord(file, record);
  Config = record;
  LoadedConfig = record;
  return ConfigSave::kSaved;
}

void SettleConfigConflict(const ConfigConflict& conflict, bool mine) {
  // Mine: the stored value counts as seen, so ours goes over it; theirs: ours
  // becomes the stored value, so nothing of ours is left to write.
  for (int field : conflict.fields)
    CopyConfigField(field, conflict.stored, mine ? LoadedConfig : Config);
}

void LockReplacedFile(DosFile& lock, ReplacedFileLock which) {
  // A save takes a moment; one that never lets go must not stop the setup.
  constexpr int kWaitMilliseconds = 10000;
  const std::string config = ProgramBasePath + "cf1";
  if (!FileExists(config) || !OpenFileOrReport(lock, config, 1, os::kModeDenyNone, kOpenExisting)) return;
  WaitForLock(lock, static_cast<uint64_t>(which), os::kLockExclusive, kWaitMilliseconds);
}

void ScreenLayoutDefaults() {
  Config.BarColours[2].length = 1;
  Config.BarColours[2].chars[0] = 0x70;
  const auto top = "┌────────┐"_cp;
  const auto mid = "│        │"_cp;
  const auto bottom = "└────────┘"_cp;
  for (int row = 0; row < 6; ++row) {
    ColouredLine<10>& line = Config.FrameTemplate[row];
    line.text.assign(row == 0 ? std::string_view(top) : row == 5 ? std::string_view(bottom)
                                                                 : std::string_view(mid));
    // All 11 bytes of the colour part, its length byte included.
    std::memset(&line.colours, 0x1F, sizeof line.colours);
  }
  Config.TitleMarkers[0].text.assign("■ "_cp);
  Config.TitleMarkers[1].text.assign(" ■"_cp);
  for (TitleMarker& marker : Config.TitleMarkers) {
    marker.text.length = 2;
    std::memset(&marker.colours, 0x1F, sizeof marker.colours);
  }
  for (String<8>& pattern : Config.ColourPatterns) {
    pattern.length = 8;
    std::memset(pattern.chars, 0x1F, sizeof pattern.chars);
  }
}
