#include "callers/last_callers.h"

#include <cstring>

#include "callers/caller_log.h"
#include "core/cp437.h"
#include "core/dates.h"
#include "core/helpers.h"
#include "core/program.h"
#include "core/report.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "core/tasks.h"
#include "display/display_files.h"
#include "statistics/layout.h"
#include "userbase/user_record.h"

namespace {

// A byte far beyond any day file: its lock stands for "appending to ls0".
constexpr uint32_t kAppendLockOffset = 0x7FFFFFF0u;
// A byte of lsb beyond 4 GiB, where neither a DOS program's locks nor the
// append lock can be: held while ls0 is opened by name, made or moved. lsb,
// because it is never renamed: a lock on ls0 would go with the file to ls1.
constexpr uint64_t kDayFilesLockOffset = uint64_t{1} << 40;
// A rotation moves three names and copies one day; a holder that keeps the
// lock longer is stuck, and this run leaves the day files to a later one.
constexpr int kDayFilesWaitMilliseconds = 30000;
constexpr size_t kPendingCalls = 128;

// The call file is read below the last-callers page in WorkBuffer.
constexpr size_t kCallBlockBytes =
    kWorkBufferSize - static_cast<size_t>(kLastCallersDocumentRows) * kDocumentRowSize;

bool OpenDayFile(DosFile& file, char letter) {
  return OpenFileOrReport(file, DayFileName(letter), kCallRecordSize, os::kModeDenyNone,
                          kOpenOrCreate);
}

// True when held (the lock goes with lsb's handle); false after a report.
bool LockDayFiles(DosFile& lsb) {
  if (!OpenDayFile(lsb, 'b')) return false;
  int code = WaitForLock(lsb, kDayFilesLockOffset, os::kLockExclusive, kDayFilesWaitMilliseconds);
  if (code == 0) return true;
  if (code == os::kLockViolation)
    WriteLine("  ! Lastcaller-Tagesdateien von einer anderen Line gesperrt - nicht geändert"_cp);
  else
    ReportFileError(lsb.name, code);
  CloseFile(lsb);
  return false;
}

// Under the lock, so that no line looks for ls0 in the moment another has
// moved it to ls1: making it anew there would truncate the new ls0 that the
// other line makes just then.
bool OpenTodaysFile(DosFile& ls0) {
  DosFile lock;
  if (!LockDayFiles(lock)) return false;
  bool opened = OpenDayFile(ls0, '0');
  CloseFile(lock);
  return opened;
}

// ---------------------------------------------------------------------------
// The list

int FindGroupRows(const LayoutConfig& layout, int (&rows)[kCallerGroups]) {
  int count = 0;
  for (int r = 0; r < kLayoutRows && count < kCallerGroups; ++r)
    if (HasEntryCode(layout.Rows[r].text.view(), kLastCallerList)) rows[count++] = r;
  return count;
}

bool IsCallerShown(const CallRecord& call) {
  if (!Option(kOptLastCallersSysop) && UpperCaseGerman(call.name.view()) == UpperCaseGerman(SysopName))
    return false;
  if (!Option(kOptLastCallersHidden) && (call.attribute & 1)) return false;
  if (!Option(kOptLastCallersLocal) && call.rate == 0) return false;
  return true;
}

// The last group whose level the caller reaches; group 1 below all of them.
int CallerGroup(const CallRecord& call, int groups) {
  int group = 0;
  for (int k = 1; k < groups; ++k)
    if (Config.GroupLevels[k - 1] <= call.Security) group = k;
  return group;
}

std::string_view ShownHandle(const CallRecord& call) {
  return call.handle.empty() ? call.name.view() : call.handle.view();
}

// Each value of a caller row by its placeholder code, in one place for the
// page and the JSON file: put.Number(code, value, width), put.Text(code, text).
template <class Put>
void PutCallerValues(const Put& put, const CallRecord& call, int number) {
  // Two digits as the layouts expect them; a busy day's 100th call keeps
  // all its digits rather than showing as "10".
  int width = 2;
  for (int rest = number / 100; rest > 0; rest /= 10) ++width;
  put.Number(kCallerNumber, number, width);
  put.Text(kCallerName, call.name.view());
  put.Text(kCallerHandle, ShownHandle(call));
  put.Text(kCallerCity, call.city.view());
  put.Text(kCallerLogin, call.logonTime.view());
  put.Text(kCallerLogoff, call.logoffTime.view());
  put.Number(kCallerRate, call.rate, 5);
  put.Number(kCallerCalls, call.calls, 4);
  put.Text(kCallerFlags, CallerFlagColumn(call.Flags));
  put.Number(kCallerLine, call.line, 2);
}

struct CallerPageRow {
  DisplayDocument& document;
  int row;
  const PlaceholderColumns& at;
  void Number(int code, int32_t value, int width) const {
    // A local call's rate is 0; the list shows the local connect text for it.
    if (code == kCallerRate && value == 0)
      PlaceValue(document, row, at[code], Config.LocalConnectText.view());
    else
      PlaceNumber(document, row, at[code], value, width);
  }
  void Text(int code, std::string_view text) const { PlaceValue(document, row, at[code], text); }
};

struct CallerJsonRow {
  const JsonEntry& shown;
  void Number(int code, int32_t value, int) const { shown.Number(code, value); }
  void Text(int code, std::string_view text) const { shown.Text(code, text); }
};

// Places the shown calls from the file's start; returns the next free row.
int PlaceCallerRows(DosFile& calls, DisplayDocument& document, const LayoutConfig& layout,
                    const int (&groupRows)[kCallerGroups], int groups, int row, ListJson& json) {
  PlaceholderColumns columns[kCallerGroups];
  for (int g = 0; g < groups; ++g)
    columns[g] = FindPlaceholders(layout.Rows[groupRows[g]].text.view(), kLastCallerList);
  uint32_t size = calls.recordSize > kCallRecordSize ? kCallRecordSize : calls.recordSize;
  size_t perBlock = kCallBlockBytes / calls.recordSize;
  int shown = 0;
  SeekRecord(calls, 0);
  while (row < kCallerRowLimit) {
    size_t got = ReadRecords(calls, WorkBuffer, perBlock);
    for (size_t i = 0; i < got && row < kCallerRowLimit; ++i) {
      CallRecord call{};  // lastcall.bbs has no flags and no level
      std::memcpy(&call, WorkBuffer + i * calls.recordSize, size);
      if (!IsCallerShown(call)) continue;
      int g = CallerGroup(call, groups);
      PlaceTemplateRow(document, row, layout, groupRows[g]);
      PutCallerValues(CallerPageRow{document, row, columns[g]}, call, ++shown);
      JsonEntry entry{EntryRow(json, shown), columns[g], kLastCallerList};
      PutCallerValues(CallerJsonRow{entry}, call, shown);
      ++row;
    }
    if (got < perBlock) break;
  }
  return row;
}

// ---------------------------------------------------------------------------
// The day files

// The last record of this line in ls0, looked for from the end.
bool FindLastCallOfLine(DosFile& ls0, CallRecord& found) {
  const uint32_t perBlock = kWorkBufferSize / kCallRecordSize;
  uint32_t end = FileSizeRecords(ls0);
  while (end > 0) {
    uint32_t first = end > perBlock ? end - perBlock : 0;
    SeekRecord(ls0, first);
    size_t got = ReadRecords(ls0, WorkBuffer, end - first);
    for (size_t i = got; i-- > 0;) {
      std::memcpy(&found, WorkBuffer + i * kCallRecordSize, kCallRecordSize);
      if (found.line == LineNumber) return true;
    }
    end = first;
  }
  return false;
}

void CopyDayFile(DosFile& from, DosFile& to) {
  const size_t perBlock = kWorkBufferSize / kCallRecordSize;
  SeekRecord(from, 0);
  SeekRecord(to, 0);
  for (;;) {
    size_t got = ReadRecords(from, WorkBuffer, perBlock);
    WriteRecords(to, WorkBuffer, got);
    if (got < perBlock) break;
  }
}

bool ReportIfFailed(const std::string& name, int code) {
  ReportFileError(name, code);
  return code != 0;
}

bool IsFromToday(const CallRecord& call, const DateRec& today) {
  return call.LogoffDay == today.day && call.LogoffMonth == today.month;
}

// The day is over when the newest record of any line is older than today: a
// line without calls yesterday must not add today's calls to yesterday's file.
bool DayIsOver(DosFile& ls0, const DateRec& today, CallRecord& newest) {
  uint32_t records = FileSizeRecords(ls0);
  if (records == 0) return false;
  SeekRecord(ls0, records - 1);
  ReadRecord(ls0, &newest);
  return !IsFromToday(newest, today);
}

// lsb keeps the busier of itself and ls0, then ls0 -> ls1 -> ls2. False when
// a file could not be moved; what was not moved yet stays.
bool MoveDayFiles(DosFile& ls0, DosFile& lsb) {
  if (FileSizeRecords(ls0) > FileSizeRecords(lsb)) CopyDayFile(ls0, lsb);
  CloseFile(ls0);
  std::string ls0Name = DayFileName('0'), ls1Name = DayFileName('1'), ls2Name = DayFileName('2');
  if (FileExists(ls2Name) && ReportIfFailed(ls2Name, DeleteFile(ls2Name))) return false;
  if (FileExists(ls1Name) && ReportIfFailed(ls1Name, RenameFile(ls1Name, ls2Name))) return false;
  if (ReportIfFailed(ls0Name, RenameFile(ls0Name, ls1Name))) return false;
  // A line starting meanwhile may have made the new ls0 already; its calls stay.
  if (!OpenDayFile(ls0, '0')) Halt(40);
  return true;
}

// A new day, for every line at once: the first line to take the lock moves
// the files, the others find that done. ls0 is opened anew under the lock;
// after another line's rotation the old handle is yesterday's file, now ls1.
// False when the task cannot go on; the day files stay as they are.
bool RotateDayFiles(DosFile& ls0, const DateRec& today) {
  DosFile lsb;
  if (!LockDayFiles(lsb)) return false;
  CloseFile(ls0);
  if (!OpenDayFile(ls0, '0')) Halt(40);
  CallRecord newest;
  bool done = !DayIsOver(ls0, today, newest) || MoveDayFiles(ls0, lsb);
  CloseFile(lsb);  // and with it the lock
  return done;
}

struct LogSources {
  DosFile log, ls0, users, index;
};

void CloseLogSources(LogSources& files) {
  CloseFile(files.log);
  CloseFile(files.ls0);
  CloseFile(files.users);
  CloseFile(files.index);
}

// Everything is opened before anything is changed, so a missing file leaves
// the day files as they were.
bool OpenLogSources(LogSources& files) {
  if (!OpenFileOrReport(files.log, LogFileName, 1, os::kModeDenyNone, kOpenExisting)) return false;
  bool ok = OpenTodaysFile(files.ls0) &&
            OpenUserBaseFileOrReport(files.users, kUsersFile, kUserRecordSize, os::kModeDenyNone, kOpenExisting) &&
            OpenUserBaseFileOrReport(files.index, kUsersIndexFile, kUserIndexRecordSize, os::kModeDenyNone,
                                     kOpenExisting);
  if (!ok) CloseLogSources(files);
  return ok;
}

uint32_t LogoffKey(const CallRecord& call) {
  std::string_view logoff = call.logoffTime.view();
  return LogTimeKey(call.LogoffMonth, call.LogoffDay, TimeTextPart(logoff, 0),
                    TimeTextPart(logoff, 3), call.LogoffSeconds);
}

// Where the scan of this line starts and whether the day files are to rotate.
struct ScanPlan {
  uint32_t target = 0, firstEnd = 0;
  bool rotate = false;
};

ScanPlan PlanScan(DosFile& ls0, const DateRec& today) {
  ScanPlan plan;
  plan.target = plan.firstEnd = LogTimeKey(today.month, today.day, 0, 0, 0);
  CallRecord newest, last;
  plan.rotate = DayIsOver(ls0, today, newest);
  if (!FindLastCallOfLine(ls0, last)) return plan;
  // Go on after this line's last recorded call when it was of the day in ls0:
  // the calls since then that ended before midnight still belong to that day.
  bool sameDay = last.LogoffDay == newest.LogoffDay && last.LogoffMonth == newest.LogoffMonth;
  bool thisYear = last.LogoffMonth <= today.month;
  if ((plan.rotate ? sameDay : IsFromToday(last, today)) && thisYear) {
    plan.target = LogoffKey(last);
    plan.firstEnd = plan.target + 1;
  }
  return plan;
}

struct PendingCalls {
  CallRecord calls[kPendingCalls];
  size_t count = 0;
};

void FlushPendingCalls(DosFile& ls0, PendingCalls& pending) {
  AppendCallRecords(ls0, pending.calls, pending.count);
  pending.count = 0;
}

// Reads this line's new calls from the log into ls0, rotating the day files
// before the first call of today. False when the task cannot go on.
bool RecordNewCalls(LogSources& files, bool& newDay) {
  DateRec today = Today();
  ScanPlan plan = PlanScan(files.ls0, today);
  newDay = false;

  static CallerLog scan;  // its block is too large for every stack
  AttachCallerLog(scan, files.log, today.month);
  scan.firstEndKey = plan.firstEnd;
  FindLogStart(scan, plan.target);

  CallerUserFiles users{&files.users, &files.index, WorkBuffer, kWorkBufferSize};
  static PendingCalls pending;
  pending.count = 0;
  while (!scan.reader.endOfLog) {
    CallRecord& call = pending.calls[pending.count];
    ReadNextCall(scan, users, call);
    if (call.Flags & kCallNotStored) continue;
    if (plan.rotate && IsFromToday(call, today)) {
      CallRecord first = call;
      FlushPendingCalls(files.ls0, pending);
      if (!RotateDayFiles(files.ls0, today)) return false;
      plan.rotate = false;
      newDay = true;
      pending.calls[0] = first;
    }
    if (++pending.count == kPendingCalls) FlushPendingCalls(files.ls0, pending);
  }
  FlushPendingCalls(files.ls0, pending);
  if (plan.rotate) {
    if (!RotateDayFiles(files.ls0, today)) return false;
    newDay = true;
  }
  return true;
}

void ReportCallCount(DosFile& calls) {
  WriteLine("  ∙ "_cp.str() + LongToStr(static_cast<int32_t>(FileSizeRecords(calls))) +
            " Anrufer heute");
}

void PublishFromLog() {
  LogSources files;
  if (!OpenLogSources(files)) return;
  bool newDay = false;
  bool recorded = RecordNewCalls(files, newDay);
  CloseFile(files.log);
  CloseFile(files.users);
  CloseFile(files.index);
  if (!recorded) {
    CloseFile(files.ls0);
    return;
  }
  ReportCallCount(files.ls0);
  WriteCallerList(files.ls0, '0');
  CloseFile(files.ls0);
  if (!newDay) return;
  for (char letter : {'1', '2', 'b'}) {
    DosFile day;
    if (!OpenDayFile(day, letter)) continue;
    WriteCallerList(day, letter == 'b' ? 'B' : letter);
    CloseFile(day);
  }
}

void PublishFromLastCallFile() {
  DosFile calls;
  if (!OpenFileOrReport(calls, SystemDir + "lastcall.bbs", kLastCallRecordSize, os::kModeDenyNone,
                      kOpenExisting))
    return;
  ReportCallCount(calls);
  WriteCallerList(calls, '0');
  CloseFile(calls);
}

}  // namespace

std::string DayFileName(char letter) { return ProgramBasePath + "ls" + letter; }

std::string CallerFlagColumn(uint16_t flags) {
  static constexpr char kLetters[] = "NUDSRPCGL";
  std::string column;
  for (int k = 1; k <= 9; ++k)
    if (Option(kOptFlagNewUser + k - 1)) column += (flags & (1u << k)) ? kLetters[k - 1] : '-';
  return column;
}

void AppendCallRecords(DosFile& dayFile, const CallRecord* records, size_t count) {
  if (count == 0) return;
  // Each line finds the end and writes under the lock, so no line writes over
  // records another has just appended; a torn record at the end is written
  // over. Without the lock it still appends.
  bool locked = LockRegion(dayFile, kAppendLockOffset, 1, false) == 0;
  SeekRecord(dayFile, FileSizeRecords(dayFile));
  WriteRecords(dayFile, records, count);
  if (locked) LockRegion(dayFile, kAppendLockOffset, 1, true);
}

void WriteCallerList(DosFile& calls, char dayLetter) {
  LayoutConfig layout;
  if (!ReadLayout(kLastCallersLayout, layout)) return;
  int groupRows[kCallerGroups];
  int groups = FindGroupRows(layout, groupRows);
  if (groups == 0) return;
  std::string name = layout.OutputName.str().substr(0, 7) + dayLetter;
  layout.OutputName.assign(name);
  DisplayDocument document = LastCallersDocument();
  ClearDocument(document);
  int row = 0;
  for (int t = 0; t < groupRows[0]; ++t) PlaceTemplateRow(document, row++, layout, t);
  ListJson json = StartListJson(kLastCallerList);
  row = PlaceCallerRows(calls, document, layout, groupRows, groups, row, json);
  for (int t = groupRows[groups - 1] + 1; t < kLayoutRows; ++t)
    PlaceTemplateRow(document, row++, layout, t);
  WriteListFiles(document, layout, json);
}

void BuildLastCallers() {
  WriteHeading("Lastcallers"_cp);
  if (Option(kOptLastCallersFromLog))
    PublishFromLog();
  else
    PublishFromLastCallFile();
}
