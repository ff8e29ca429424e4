// The main configuration record, kept in ProgramBasePath + "cf1".
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/fixed_string.h"
#include "core/helpers.h"  // Crc32Block, which the records' checksums use

#pragma pack(push, 1)

// A text and its colours: colour byte k is the PC attribute of character k.
template <size_t N>
struct ColouredLine {
  String<N> text;
  String<N> colours;
};

// Masks over the 32 user flags (groups A to D, flag k of a group in bit k-1).
struct FlagCondition {
  uint8_t mustBeSet[4];
  uint8_t mustBeClear[4];
};

// A change mask and new values over the two attribute bytes of a user record.
struct AttributeChange {
  uint16_t mask;
  uint16_t values;
};

struct DateWords {
  uint16_t year, month, day, dayOfWeek;
};

struct TimeWords {
  uint16_t hour, minute, second, hundredths;
};

// A title marker: two characters, then the attributes of characters 1 and 2
// at positions 4 and 5 (position 3 is the colour string's length byte).
struct TitleMarker {
  String<2> text;
  String<2> colours;
};

struct SetupConfig {
  uint32_t Crc;
  uint8_t reserved4[4];
  uint8_t Version;
  uint8_t reserved9[12];
  TimeWords LastRunTime;
  DateWords LastRunDate;
  uint8_t DayFlags;
  uint8_t reserved38[23];
  uint8_t OptionBits[39];
  String<66> SystemPaths[6];
  uint8_t SortOrder;
  uint8_t SecondarySortOrder;
  uint8_t VideoPreparation;
  uint8_t MessageAddressing;
  uint8_t reserved506;
  uint16_t GlobalMinLevel;
  uint16_t GlobalMaxLevel;
  uint16_t GlobalNewLevel;
  uint8_t reserved513[4];
  FlagCondition GlobalSelectFlags;
  FlagCondition GlobalNewFlags;
  FlagCondition StatsFlagFilter;
  AttributeChange GlobalAttributeChange;
  ColouredLine<79> EnterPrompt;
  String<8> LocalConnectText;
  String<12> LogEventTexts[3];
  uint16_t GroupLevels[3];
  uint8_t reserved759[32];
  uint8_t SampleUserFlags[4];
  uint16_t SampleUserLevel;
  uint8_t reserved797[124];
  uint8_t ActivityDays;
  uint8_t RecentDays;
  ColouredLine<80> EditorTitleLine1;
  ColouredLine<80> EditorTitleLine2;
  ColouredLine<80> EditorListLine;
  String<1> BarColours[3];
  ColouredLine<10> FrameTemplate[6];
  TitleMarker TitleMarkers[2];
  String<8> ColourPatterns[4];
  String<50> MessageSubjects[6];
  uint16_t MessageAreas[6];
};

#pragma pack(pop)

static_assert(sizeof(SetupConfig) == 1913);
static_assert(offsetof(SetupConfig, Version) == 8);
static_assert(offsetof(SetupConfig, LastRunTime) == 21);
static_assert(offsetof(SetupConfig, LastRunDate) == 29);
static_assert(offsetof(SetupConfig, DayFlags) == 37);
static_assert(offsetof(SetupConfig, OptionBits) == 61);
static_assert(offsetof(SetupConfig, SystemPaths) == 100);
static_assert(offsetof(SetupConfig, SortOrder) == 502);
static_assert(offsetof(SetupConfig, GlobalMinLevel) == 507);
static_assert(offsetof(SetupConfig, GlobalSelectFlags) == 517);
static_assert(offsetof(SetupConfig, GlobalAttributeChange) == 541);
static_assert(offsetof(SetupConfig, EnterPrompt) == 545);
static_assert(offsetof(SetupConfig, LocalConnectText) == 705);
static_assert(offsetof(SetupConfig, LogEventTexts) == 714);
static_assert(offsetof(SetupConfig, GroupLevels) == 753);
static_assert(offsetof(SetupConfig, SampleUserFlags) == 791);
static_assert(offsetof(SetupConfig, SampleUserLevel) == 795);
static_assert(offsetof(SetupConfig, ActivityDays) == 921);
static_assert(offsetof(SetupConfig, EditorTitleLine1) == 923);
static_assert(offsetof(SetupConfig, EditorListLine) == 1247);
static_assert(offsetof(SetupConfig, BarColours) == 1409);
static_assert(offsetof(SetupConfig, FrameTemplate) == 1415);
static_assert(offsetof(SetupConfig, TitleMarkers) == 1547);
static_assert(offsetof(SetupConfig, ColourPatterns) == 1559);
static_assert(offsetof(SetupConfig, MessageSubjects) == 1595);
static_assert(offsetof(SetupConfig, MessageAreas) == 1901);

inline constexpr size_t kSetupConfigSize = sizeof(SetupConfig);
inline constexpr size_t kSetupConfigVersion2Size = 1907;
// Stands in the Crc field while the checksum is computed: the bytes "TVRA".
inline constexpr uint32_t SetupConfigPlaceholder = 0x41525654u;

// Option bits the tasks read.
enum OptionBit : int {
  kOptDateFormatDMY = 3,
  kOptLastCallersLocal = 4,
  kOptLastCallersSysop = 5,
  kOptLastCallersHidden = 6,
  kOptLastCallersFromLog = 7,
  kOptAscii = 8,
  kOptAnsi = 9,
  kOptAvatar = 10,
  kOptRip = 11,
  kOptStatsHidden = 14,
  kOptExtensionRight = 15,
  kOptCdRom = 16,
  kOptEventStatistics = 20,
  kOptEventGraph = 21,
  kOptEventLevelUpdate = 22,
  kOptLevelMessage = 23,
  kOptEventSort = 24,
  kOptBirthdayGreetings = 25,
  kOptNewUserGreetings = 26,
  kOptFlagNewUser = 32,  // 32..40: the last-callers flag column
};

enum DayFlagBit : uint8_t {
  kDayLastCallers = 1 << 0,
  kDayActivity = 1 << 1,
  kDayBirthdays = 1 << 2,
  kDayNewUsers = 1 << 3,
};

// The one record of the process.
extern SetupConfig Config;

// The frame, title markers and colour patterns every box is drawn in: what
// the screen is given, so it never reads the record itself.
struct BoxStyle {
  ColouredLine<10> frame[6];
  TitleMarker titleMarkers[2];
  String<8> colourPatterns[4];
};
BoxStyle BoxStyleOf(const SetupConfig& config);

// Checks the in-memory record over its first `length` bytes; sets ConfigValid.
void CheckSetupConfig(size_t length);
// The record as this process loaded it, or stored it last: what differs
// from it in Config is what this process changed.
extern SetupConfig LoadedConfig;
// The batch run's save: under the file's lock the stored record is read
// again and only the run's own fields go onto it (LastRunDate, LastRunTime,
// DayFlags, ActivityDays), keeping every once-a-day flag another run has
// stored for today, so no node's save undoes another's work nor a setup's.
// A missing or broken stored record is written whole from ours.
void SaveSetupConfig();

// The setup's save: like the batch run's, but what goes onto the stored
// record is every field changed since LoadedConfig. A field the stored
// record changed too, to another value, is a conflict: nothing is written,
// `conflict` names the fields and holds the stored record.
struct ConfigConflict {
  std::vector<int> fields;  // indexes into ConfigFields()
  SetupConfig stored{};
};
enum class ConfigSave { kSaved, kConflict, kNotOpened };
ConfigSave SaveChangedSettings(ConfigConflict& conflict);
// The sysop's answer to a conflict, for the next save: mine keeps this
// process's values of those fields, theirs takes the stored ones.
void SettleConfigConflict(const ConfigConflict& conflict, bool mine);
// The once-a-day flags as the in-memory record holds them belong to this day
// (set when the record is loaded); a save on a later day starts them afresh.
extern int32_t DayFlagsDay;  // DayNumber of that day; 0 unknown (taken as today)
void BeginDayFlags();
// Takes in what other runs have stored for today (flags and the activity day
// count), as a run that waited for another must before it decides what is left.
void RefreshDayFlags();
// A once-a-day step is complete: flag it and store it at once, so a run that
// fails later, or a rerun, does not do it again.
void MarkDayDone(uint8_t flag);
void ScreenLayoutDefaults();
// A file the setup replaces whole cannot hold a lock that lasts: its lock is
// a byte of the configuration file, which is written in place, past anything
// a DOS program locks. `lock` stays closed when there is no configuration.
struct DosFile;
enum class ReplacedFileLock : uint64_t { kLevelRules = (uint64_t{1} << 40) + 1, kWebSettings };
void LockReplacedFile(DosFile& lock, ReplacedFileLock which);
bool Option(int bit);  // TestBit of OptionBits
