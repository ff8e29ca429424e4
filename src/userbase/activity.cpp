// The 30-day activity file: once a day every user's running totals are
// compared with those seen the day before and the growth is booked.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/cp437.h"
#include "core/program.h"
#include "core/replace_file.h"
#include "core/report.h"
#include "core/setup_config.h"
#include "core/tasks.h"
#include "platform/os.h"
#include "userbase/user_record.h"
#include "userbase/userbase_lock.h"

namespace {

constexpr int kDays = 30;
constexpr size_t kUsersPerBlock = 256;

template <class T>
void AgeDays(T* days) {
  std::memmove(days + 1, days, (kDays - 1) * sizeof(T));
}

// Books a change d into element 0; a decrease is taken back from the older days.
template <class T>
void BookChange(T* days, int64_t d, int64_t maximum) {
  if (d >= 0) {
    days[0] = static_cast<T>(std::min(d, maximum));
    return;
  }
  days[0] = 0;
  for (int k = 1; k < kDays; ++k) {
    d += days[k];
    days[k] = 0;
    if (d >= 0) {
      days[k] = static_cast<T>(d);
      return;
    }
  }
}

// Only the low 16 bits of the former total were kept. Below 65536 the change
// is exact; past it the change is taken modulo 65536, as a signed step, so
// that ordinary daily growth is still booked as such.
int64_t ChangeSince(int32_t current, uint16_t last) {
  if (current >= 0 && current <= 0xFFFF) return static_cast<int64_t>(current) - last;
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(current) - last));
}

void BookCounter(uint8_t* days, uint16_t& last, int32_t current) {
  if (last == 0)
    days[0] = 0;  // nothing known yet to compare with
  else
    BookChange(days, ChangeSince(current, last), 255);
  last = static_cast<uint16_t>(current);
}

void BookKilobytes(uint16_t* days, int32_t& last, int32_t current) {
  if (last == 0)
    days[0] = 0;
  else
    BookChange(days, static_cast<int64_t>(current) - last, 65535);
  last = current;
}

}  // namespace

void BookActivityDay(ActivityRecord& record, const UserRecord& user) {
  AgeDays(record.dayCalls);
  AgeDays(record.dayMsgs);
  AgeDays(record.dayUploads);
  AgeDays(record.dayDownloads);
  BookCounter(record.dayCalls, record.lastCalls, user.noCalls);
  BookCounter(record.dayMsgs, record.lastMsgs, user.msgsPosted);
  BookCounter(record.dayUploads, record.lastUploads, user.uploads);
  BookCounter(record.dayDownloads, record.lastDownloads, user.downloads);
  AgeDays(record.dayUploadsK);
  AgeDays(record.dayDownloadsK);
  BookKilobytes(record.dayUploadsK, record.lastUploadsK, user.uploadsK);
  BookKilobytes(record.dayDownloadsK, record.lastDownloadsK, user.downloadsK);
}

struct ActivityWindowSums ActivityWindowSums(const ActivityRecord& record, int days) {
  struct ActivityWindowSums sums {};
  days = std::clamp(days, 0, kDays);
  for (int k = 0; k < days; ++k) {
    sums.calls = static_cast<uint16_t>(sums.calls + record.dayCalls[k]);
    sums.msgs = static_cast<uint16_t>(sums.msgs + record.dayMsgs[k]);
    sums.uploads = static_cast<uint16_t>(sums.uploads + record.dayUploads[k]);
    sums.downloads = static_cast<uint16_t>(sums.downloads + record.dayDownloads[k]);
    sums.uploadsK += record.dayUploadsK[k];
    sums.downloadsK += record.dayDownloadsK[k];
  }
  return sums;
}

namespace {

void BookDayInActivityFile(SharedUserBase& base) {
  if (Config.ActivityDays < kDays) ++Config.ActivityDays;
  if (!base.OpenActivity()) return;
  DosFile& activity = base.Activity();
  if (FileSizeBytes(activity) == 0) Config.ActivityDays = 0;
  if (!base.OpenUsers()) return;
  DosFile& users = base.Users();
  // Written whole beside the file and put in its place: a run stopped half
  // way must not leave some users with the day booked and others without.
  ReplacementFile booked;
  if (!OpenReplacementOrReport(booked, UserBasePath(kActivityFile))) return;
  // Records the file holds whole; a torn last one is replaced by a fresh record.
  uint32_t existing = FileSizeRecords(activity);
  std::vector<UserRecord> userBlock(kUsersPerBlock);
  std::vector<ActivityRecord> activityBlock(kUsersPerBlock);
  SeekRecord(users, 0);
  uint32_t start = 0;
  while (size_t got = ReadRecords(users, userBlock.data(), userBlock.size())) {
    size_t have = start < existing ? std::min<size_t>(got, existing - start) : 0;
    SeekRecord(activity, start);
    have = ReadRecords(activity, activityBlock.data(), have);
    std::memset(static_cast<void*>(activityBlock.data() + have), 0, (got - have) * sizeof(ActivityRecord));
    for (size_t i = 0; i < got; ++i) BookActivityDay(activityBlock[i], userBlock[i]);
    WriteBytes(booked.file, activityBlock.data(), got * sizeof(ActivityRecord));
    start += static_cast<uint32_t>(got);
  }
  // Records beyond the last user stay as they were.
  if (static_cast<uint64_t>(start) * kActivityRecordSize < FileSizeBytes(activity)) {
    SeekRecord(activity, start);
    while (size_t got = ReadBytes(activity, activityBlock.data(), activityBlock.size() * sizeof(ActivityRecord)))
      WriteBytes(booked.file, activityBlock.data(), got);
  }
  base.CloseFiles();
  // The day is stored as booked next: the commit puts the new name on disk first.
  CommitReplacementOrReport(booked);
}

}  // namespace

void UpdateActivityFile() {
  SetPendingHeading("Aktivität der letzten 30 Tage"_cp);
  SharedUserBase base;
  if (base.Lock()) BookDayInActivityFile(base);
  base.Release();
  SetPendingHeading("");
}
