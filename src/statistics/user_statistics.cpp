// The user statistics: one pass over users.bbs and 30_days.bbs fills the 26
// top lists and the name index in WorkBuffer; each list is then drawn from
// its layout and written as display files.
#include "statistics/user_statistics.h"

#include <algorithm>
#include <cstring>

#include "core/dates.h"
#include "core/file_access.h"
#include "core/report.h"
#include "core/setup_config.h"
#include "core/tasks.h"
#include "display/display_files.h"
#include "userbase/user_record.h"
#include "userbase/userbase_lock.h"

namespace {

// Filled entries of each list's table. They stay after the run for UserTopListCount and are reset
// at the start of CollectUsers.
int userListCounts[kUserLists];
// Zero also stands for "no valid index": lookups test this count before they touch the table.
int nameIndexCount = 0;

// Sort entries carry 16-bit record numbers; later records cannot be named.
constexpr uint32_t kAddressableRecords = 65536;

SortEntry* NameIndexTable() { return reinterpret_cast<SortEntry*>(WorkBuffer + kNameIndexOffset); }

// Each list owns 31 slots, 30 for entries and one that an insertion may shift the last entry into.
// Without the spare slot, a full list would spill into the next one.
SortEntry* UserListTable(int list) {
  return reinterpret_cast<SortEntry*>(WorkBuffer + kUserListsOffset + list * kTopListBytes);
}

// The value goes above the two low key bytes, which stay zero: value 5 becomes key 0x50000, and
// TopListValue shifts it back to 5.
SortEntry MakeEntry(uint32_t value, uint16_t record) {
  SortEntry entry;
  SetSortKeyValue(entry.key, static_cast<uint64_t>(value) << 16);
  entry.record = record;
  return entry;
}

void RankUser(int list, uint32_t value, uint16_t record) {
  InsertTopEntry(UserListTable(list), userListCounts[list], kTopListSize, MakeEntry(value, record));
}

// Credit is signed: with the sign bit flipped a debt orders below zero.
uint32_t SignedOrder(int32_t value) { return static_cast<uint32_t>(value) ^ 0x80000000u; }

// Decides about the top lists only; the name index takes users that are turned down here too.
bool CountsForLists(const UserRecord& user) {
  if (IsDeletedUser(user)) return false;
  if (IsHiddenUser(user) && !Option(kOptStatsHidden)) return false;
  return FlagsMatch(user.flags, Config.StatsFlagFilter);
}

void RankUserTotals(const UserRecord& user, uint16_t r) {
  RankUser(kBestCallers, static_cast<uint32_t>(user.noCalls), r);
  RankUser(kBestUploaders, static_cast<uint32_t>(user.uploads), r);
  RankUser(kBestUploadersK, static_cast<uint32_t>(user.uploadsK), r);
  RankUser(kBestDownloaders, static_cast<uint32_t>(user.downloads), r);
  RankUser(kBestDownloadersK, static_cast<uint32_t>(user.downloadsK), r);
  RankUser(kBestWriters, user.msgsPosted, r);
  RankUser(kMostCredit, SignedOrder(user.credit), r);
  // The tables keep the largest keys, so "fewest" lists store the complement: 3 calls become
  // 0xFFFFFFFC and rank before 10 calls with 0xFFFFFFF5.
  RankUser(kFewestCalls, LowestFirst32(static_cast<uint32_t>(user.noCalls)), r);
  RankUser(kFewestUploads, LowestFirst32(static_cast<uint32_t>(user.uploads)), r);
  RankUser(kFewestUploadsK, LowestFirst32(static_cast<uint32_t>(user.uploadsK)), r);
  RankUser(kFewestDownloads, LowestFirst32(static_cast<uint32_t>(user.downloads)), r);
  RankUser(kFewestDownloadsK, LowestFirst32(static_cast<uint32_t>(user.downloadsK)), r);
  RankUser(kLaziestWriters, LowestFirst16(user.msgsPosted), r);
  // Two steps, in this order: the sign bit is flipped so that debts sort below zero, then the
  // order is reversed. A credit of -20 gives 0x80000013 and ranks before a credit of 0 with
  // 0x7FFFFFFF.
  RankUser(kLeastCredit, LowestFirst32(SignedOrder(user.credit)), r);
}

void RankUserDates(const UserRecord& user, uint16_t r) {
  uint16_t member = DaysSinceText(user.firstDate.view());
  RankUser(kLoyalUsers, member, r);
  RankUser(kNewUsers, LowestFirst16(member), r);
  RankUser(kLongestAway, DaysSinceText(user.lastDate.view()), r);
  // Without a usable birth date the user is left out of the two age lists and the birthdays, but
  // is already in the three lists above.
  if (!IsValidDateText(user.birthDate.view())) return;
  uint16_t lived = DaysSinceText(user.birthDate.view());
  RankUser(kOldestUsers, lived, r);
  RankUser(kYoungestUsers, LowestFirst16(lived), r);
  RankUser(kBirthdays, BirthdayKey(user.birthDate.view()), r);
}

void RankUserRecent(const ActivityRecord& activity, uint16_t r) {
  // The sums cover the configured number of recent days. FillUserRow works them out again with the
  // same setting, so the values shown match the ranking.
  auto sums = ActivityWindowSums(activity, Config.RecentDays);
  RankUser(kRecentCallers, sums.calls, r);
  RankUser(kRecentUploaders, sums.uploads, r);
  RankUser(kRecentUploadersK, static_cast<uint32_t>(sums.uploadsK), r);
  RankUser(kRecentDownloaders, sums.downloads, r);
  RankUser(kRecentDownloadersK, static_cast<uint32_t>(sums.downloadsK), r);
  RankUser(kRecentWriters, sums.msgs, r);
}

void AddToNameIndex(const UserRecord& user, uint16_t r) {
  // In a base with more than 4095 users the entries with the lowest checksums fall off, and those
  // names are then not found.
  InsertTopEntry(NameIndexTable(), nameIndexCount, kNameIndexSize,
                 MakeEntry(NameCrc32(user.name.view()), r));
}

// The next record of 30_days.bbs, or zeros past its end.
void NextActivity(RecordBlockReader& reader, bool& ended, ActivityRecord& record) {
  // Once the end is reached the reader is not asked again; the flag stays set for the remaining
  // users.
  const uint8_t* next = ended ? nullptr : NextBlockRecord(reader);
  ended = next == nullptr;
  if (ended)
    std::memset(&record, 0, sizeof record);
  else
    std::memcpy(&record, next, sizeof record);
}

// Fills the lists and the name index in one pass. It resets the list counts itself but expects the
// name index to be empty already, which BuildUserStatistics sees to.
void CollectUsers(DosFile& users, DosFile& activity) {
  std::fill(std::begin(userListCounts), std::end(userListCounts), 0);
  // The cap makes the cast to 16 bits below lossless: the highest record number is 65535.
  uint32_t total = std::min(FileSizeRecords(users), kAddressableRecords);
  StepBar bar = StartStepBar(total);
  RecordBlockReader userReader, activityReader;
  StartBlockReader(userReader, users);
  StartBlockReader(activityReader, activity);
  bool activityEnded = false;
  UserRecord user;
  ActivityRecord recent;
  for (uint32_t r = 0; r < total && ReadNextUser(userReader, user); ++r) {
    // Read before the filter and for each user, because the two files match by position. Skipping
    // it for a hidden user would give all later users the activity of someone else.
    NextActivity(activityReader, activityEnded, recent);
    uint16_t record = static_cast<uint16_t>(r);
    AddToNameIndex(user, record);
    if (CountsForLists(user)) {
      RankUserTotals(user, record);
      RankUserDates(user, record);
      RankUserRecent(recent, record);
    }
    AdvanceStepBar(bar, r + 1);
  }
}

// A user behind the end of the activity file gets a zeroed record, the same result NextActivity
// gives during the pass.
void ReadActivityAt(DosFile& activity, uint32_t r, ActivityRecord& record) {
  std::memset(&record, 0, sizeof record);
  if (r >= FileSizeRecords(activity)) return;
  SeekRecord(activity, r);
  ReadRecord(activity, &record);
}

void ReadUserAt(DosFile& users, uint32_t r, UserRecord& user) {
  std::memset(&user, 0, sizeof user);
  if (r < FileSizeRecords(users)) ReadUser(users, r, user);
}

// The recent values by placeholder code and FormatNumber code, in one place
// for the page and the JSON file: put(code, value, numberCode).
template <class Put>
void PutRecentValues(const Put& put, const struct ActivityWindowSums& sums) {
  put(kUserRecentCalls, sums.calls, 5);
  put(kUserRecentMessages, sums.msgs, 5);
  put(kUserRecentUploads, sums.uploads, 5);
  put(kUserRecentUploadsK, sums.uploadsK, 8);
  put(kUserRecentDownloads, sums.downloads, 5);
  put(kUserRecentDownloadsK, sums.downloadsK, 8);
  // Shows no more days than the activity data covers: 0 when BuildUserStatistics found the
  // activity file empty.
  put(kUserActiveDays, std::min(Config.RecentDays, Config.ActivityDays), 2);
}

// Draws one entry and adds it to the JSON data. The tables hold only sort key and record number,
// so the user and the activity are read again from disk.
void FillUserRow(DosFile& users, DosFile& activity, int list, DisplayDocument& document, int row,
                 const PlaceholderColumns& columns, int rank, ListJson& json) {
  // Ranks count from 1, table slots from 0.
  uint32_t record = UserListTable(list)[rank - 1].record;
  // Overwrites the global CurrentUser, so whatever it held before the lists were drawn is lost.
  ReadUserAt(users, record, CurrentUser);
  ActivityRecord recent;
  ReadActivityAt(activity, record, recent);
  auto sums = ActivityWindowSums(recent, Config.RecentDays);
  FillUserLine(document.rows, row, UserLinePart(columns), CurrentUser, rank, 2, EmptyHandle::kShowsName);
  PutRecentValues([&](int code, int32_t value, int numberCode) {
    PlaceNumber(document, row, columns[code], value, numberCode);
  }, sums);
  JsonEntry entry{EntryRow(json, rank), columns, kUserList};
  PutUserLineJson(entry, CurrentUser, rank);
  PutRecentValues([&](int code, int32_t value, int) { entry.Number(code, value); }, sums);
}

void WriteUserLists(DosFile& layouts, DosFile& users, DosFile& activity) {
  WriteText(FormatReportLabel("Erstelle Ausgabedateien"));
  StepBar bar = StartStepBar(kUserLists);
  LayoutConfig layout;
  for (int list = 0; list < kUserLists; ++list) {
    // The list number is also the offset of its layout record. A file that ends early ends the
    // loop, as no later list can have a layout either.
    if (!ReadLayoutRecord(layouts, kUserLayoutFirst + list, layout)) break;
    if (layout.ListLength > 0) {
      // The page lies at the top of WorkBuffer, above the tables, so drawing one list leaves the
      // entries of the next ones intact.
      DisplayDocument document = StatisticsDocument();
      // Started anew for each list, otherwise the entries of the previous list would mix into this
      // one.
      ListJson json = StartListJson(kUserList);
      auto fill = [&](DisplayDocument& page, int row, const PlaceholderColumns& columns, int rank) {
        FillUserRow(users, activity, list, page, row, columns, rank, json);
      };
      // False when the layout has no entry row for users; no display or JSON file is then written
      // for this list.
      if (RenderStatisticsList(document, layout, kUserList, userListCounts[list], fill)) {
        WriteListFiles(document, layout, json);
      }
    }
    AdvanceStepBar(bar, list + 1);
  }
  WriteLine(" OK!");
}

}  // namespace

// Points into WorkBuffer, so the entries hold only until something else uses that memory. The
// number must be within 0 to 25.
const SortEntry* UserTopList(int list) { return UserListTable(list); }

int UserTopListCount(int list) { return list >= 0 && list < kUserLists ? userListCounts[list] : 0; }

const SortEntry* NameIndex() { return NameIndexTable(); }

// Without WorkBuffer there is no table to read, so the count is 0 whatever the variable says.
int NameIndexCount() { return WorkBuffer == nullptr ? 0 : nameIndexCount; }

void ForgetNameIndex() { nameIndexCount = 0; }

// Looks for the checksum of the name, as AddToNameIndex stored it; the name itself is not in the
// index.
int32_t FindInNameIndex(std::string_view name) {
  if (NameIndexCount() == 0) return -1;
  SortEntry probe = MakeEntry(NameCrc32(name), 0);
  int at = FindSorted(NameIndexTable(), nameIndexCount, probe.key);
  // The search gives the place where the key would stand, which may lie behind the last entry or
  // on a different key. Both mean not found.
  if (at >= nameIndexCount) return -1;
  if (SortKeyValue(NameIndexTable()[at].key) != SortKeyValue(probe.key)) return -1;
  return NameIndexTable()[at].record;
}

// With a full table, a key equal to the last one is turned away, so among equal values the lower
// record number stays. With 30 entries and a larger key, the old last entry moves to the spare
// slot 30 and the count remains 30, so it no longer belongs to the list.
void InsertTopEntry(SortEntry* table, int& count, int capacity, const SortEntry& entry) {
  // Most entries of a large base would only fall off again: not worth the move.
  if (count >= capacity && SortKeyValue(entry.key) <= SortKeyValue(table[capacity - 1].key)) return;
  InsertSorted(table, count, entry);
  if (count < capacity) ++count;
}

uint32_t TopListValue(const SortEntry& entry) {
  return static_cast<uint32_t>(SortKeyValue(entry.key) >> 16);
}

// Takes the days since this year's birthday, less one, as a 16-bit number. Today gives 0 - 1 =
// 65535, tomorrow 65534, yesterday 0 and ten days ago 9. In December a birthday in January
// therefore counts as long past, not as coming.
uint16_t BirthdayKey(std::string_view birthDate) {
  DateRec born = TextToDate(birthDate);
  DateRec thisYear{Today().year, born.month, born.day, -1};
  // 29 February in a year without it: the birthday is kept on 1 March.
  if (!IsValidDate(thisYear)) {
    thisYear.month = 3;
    thisYear.day = 1;
  }
  return static_cast<uint16_t>(DaysSince(thisYear) - 1);
}

StepBar StartStepBar(uint32_t steps) {
  StepBar bar;
  // At least one step, because AdvanceStepBar divides by this number and an empty user base has
  // none.
  bar.steps = std::max<uint32_t>(steps, 1);
  bar.state.total = static_cast<uint16_t>(std::min<uint32_t>(bar.steps, 65535));
  return bar;
}

void AdvanceStepBar(StepBar& bar, uint32_t done) {
  // Scales the steps to the bar's 16-bit total: 50000 of 100000 steps give 50000 * 65535 / 100000
  // = 32767. The product needs 64 bits, since 100000 * 65535 exceeds 32.
  ProgressStep(bar.state, static_cast<uint32_t>(static_cast<uint64_t>(done) * bar.state.total / bar.steps));
}

void BuildUserStatistics() {
  // Whatever an earlier task left in WorkBuffer is no name index of this user base.
  ForgetNameIndex();
  if (WorkBuffer == nullptr) return;
  // Shared: a pack on another node would show in the lists as users twice or not at all.
  SharedUserBase base;
  // The lock comes before the files are opened. If a step fails the later ones are not tried, and
  // the name index stays empty.
  if (!base.Lock() || !base.OpenUsers() || !base.OpenActivity()) return;
  // Both references point to files held by base, which must therefore live through sorting and
  // drawing.
  DosFile& users = base.Users();
  DosFile& activity = base.Activity();
  DosFile layouts;
  if (FileSizeBytes(activity) == 0) Config.ActivityDays = 0;

  WriteHeading("Erstelle User-Statistiken");
  WriteText(FormatReportLabel("Sortiere Daten"));
  // Has to be complete before any list is drawn, because even the last user can still change a
  // ranking.
  CollectUsers(users, activity);
  WriteLine(" OK!");

  // Without a layout file no lists are written, but the tables and the name index stay filled for
  // later use.
  if (OpenLayoutFile(layouts)) {
    WriteUserLists(layouts, users, activity);
    CloseFile(layouts);
  }
}
