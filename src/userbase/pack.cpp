// The sort and pack of the user base. Records only pass through a few
// buffers of 1 MiB; what grows with the base is the sort table and its
// companions, a few dozen bytes a user, so memory stays small whatever the
// size of the base. All backups are written, flushed to disk and checked
// before the first former file is changed, and the new order is fetched from
// the backups, so an interrupted pack always leaves either the former file or
// its complete backup.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "core/helpers.h"
#include "core/program.h"
#include "core/replace_file.h"
#include "core/report.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "core/tasks.h"
#include "platform/os.h"
#include "userbase/user_record.h"
#include "userbase/userbase_lock.h"

namespace {

constexpr size_t kBlockBytes = 1024 * 1024;
// Blocks of a small base: every record size still fits many times.
constexpr size_t kSmallBlockBytes = 64 * 1024;
// Reading through a few unwanted records costs less than a seek and a read
// of their own, up to about this many bytes.
constexpr size_t kMaxGapBytes = 4096;
// What one seek and read of a scattered record costs, in bytes copied: above
// it, distributing the backup through the target file is the faster way.
constexpr size_t kSpanCostBytes = 8192;
// Records gathered per bucket before they go to the target file.
constexpr size_t kBucketBytes = 16 * 1024;

struct PackBuffers {
  std::vector<uint8_t> window;   // one block of records in their new order
  std::vector<uint8_t> span;     // consecutive records of a file, read at once
  std::vector<uint64_t> order;   // backup record << 32 | window slot, ascending
};

struct SideFile {
  std::string_view name;
  std::string_view backupName;
  uint32_t recordSize;
  bool byRecordNumber;  // 30_days.bbs follows users.bbs, not xiRecord
  DosFile file;
  DosFile backup;
};

// Where each kept user comes from.
struct PackPlan {
  std::vector<uint32_t> records;  // former record numbers, in new order
  std::vector<int32_t> formerXi;  // per new position
  uint32_t deleted = 0;
};

// Which former record each new position of a file takes.
struct NewOrder {
  const PackPlan* plan;
  bool byFormerXi;  // else by the former record number of users.bbs
};

int64_t SourceOf(const NewOrder& order, size_t j) {
  return order.byFormerXi ? order.plan->formerXi[j] : order.plan->records[j];
}

// What users.bbs needs done to each block in its final order.
struct UserFixup {
  PackPlan* plan;
  std::vector<UserIndexRecord>* index;
  ProgressState progress;
};

// ProgressStep counts in 16 bits; larger bases are scaled into that.
void AdvanceProgress(ProgressState& state, uint32_t done, uint32_t total) {
  if (total > 0xFFFF) {
    done = static_cast<uint32_t>(static_cast<uint64_t>(done) * 0xFFFF / total);
    total = 0xFFFF;
  }
  state.total = static_cast<uint16_t>(total == 0 ? 1 : total);
  ProgressStep(state, done);
}

// Copies `source` whole into the new backup beside the former one and
// checks it holds every byte. False (after a report) when it is not
// complete: the caller must not change anything then.
bool CopyToBackup(DosFile& source, ReplacementFile& backup, PackBuffers& buffers) {
  uint64_t copied = CopyFileBytes(source, backup.file, buffers.window.data(), buffers.window.size());
  if (FileSizeBytes(backup.file) == copied && copied == FileSizeBytes(source)) return true;
  WriteLine("  ! " + backup.target + " unvollständig - Userbase bleibt unverändert"_cp.str());
  return false;
}

// Reads exactly `bytes` at `position`; a file that shrank since it was
// checked is a read error.
void ReadExactly(DosFile& file, uint64_t position, uint8_t* buffer, size_t bytes) {
  SeekBytes(file, position);
  if (ReadBytes(file, buffer, bytes) != bytes) HaltOnFileError(file, os::kReadError, os::kCauseShortFile);
}

// Sorts the sources of window positions [start, start + count) that are whole
// records of the backup into buffers.order; the other positions get zeros.
void SortWindowSources(const NewOrder& newOrder, uint64_t backupRecords, uint32_t r, size_t start, size_t count,
                       PackBuffers& buffers) {
  std::vector<uint64_t>& order = buffers.order;
  order.clear();
  for (size_t i = 0; i < count; ++i) {
    int64_t from = SourceOf(newOrder, start + i);
    if (from >= 0 && static_cast<uint64_t>(from) < backupRecords)
      order.push_back(static_cast<uint64_t>(from) << 32 | i);
    else
      std::memset(buffers.window.data() + i * r, 0, r);
  }
  std::sort(order.begin(), order.end());
}

// The end of the span that starts at buffers.order[k]: neighbours that one
// read can fetch together.
size_t SpanEnd(const PackBuffers& buffers, size_t k, uint32_t r) {
  const uint64_t maxGap = kMaxGapBytes / r;
  const uint64_t spanRecords = buffers.span.size() / r;
  uint64_t first = buffers.order[k] >> 32, last = first;
  size_t end = k + 1;
  for (; end < buffers.order.size(); ++end) {
    uint64_t next = buffers.order[end] >> 32;
    if (next - first >= spanRecords || next - last > maxGap + 1) break;
    last = next;
  }
  return end;
}

// The reads a gather of the whole new order would make.
uint64_t CountGatherReads(const NewOrder& newOrder, uint64_t backupRecords, uint32_t r, size_t kept,
                          PackBuffers& buffers) {
  const size_t perBlock = buffers.window.size() / r;
  uint64_t reads = 0;
  for (size_t start = 0; start < kept; start += perBlock) {
    SortWindowSources(newOrder, backupRecords, r, start, std::min(perBlock, kept - start), buffers);
    for (size_t k = 0; k < buffers.order.size(); k = SpanEnd(buffers, k, r)) ++reads;
  }
  return reads;
}

void FixUpUsers(UserFixup& fixup, uint8_t* records, size_t start, size_t count) {
  const size_t kept = fixup.plan->records.size();
  for (size_t i = 0; i < count; ++i) {
    uint8_t* record = records + i * kUserRecordSize;
    uint32_t j = static_cast<uint32_t>(start + i);
    UserRecord user;
    std::memcpy(&user, record, sizeof user);
    fixup.plan->formerXi[j] = user.xiRecord;
    user.xiRecord = static_cast<int32_t>(j);
    (*fixup.index)[j] = MakeUserIndexRecord(user);
    std::memcpy(record, &user, sizeof user);
    // A single user draws the whole bar at once.
    uint32_t last = static_cast<uint32_t>(kept - 1);
    AdvanceProgress(fixup.progress, last == 0 ? 1 : j, last == 0 ? 1 : last);
  }
}

// Writes the new order block by block, each block fetched from the backup
// with the wanted records read in file order, neighbours together: a base
// whose order hardly changes is read in large sequential blocks.
void GatherFromBackup(DosFile& backup, uint64_t backupRecords, DosFile& target, const NewOrder& newOrder,
                      size_t kept, PackBuffers& buffers, UserFixup* fixup) {
  const uint32_t r = backup.recordSize;
  const size_t perBlock = buffers.window.size() / r;
  uint8_t* window = buffers.window.data();
  SeekBytes(target, 0);
  for (size_t start = 0; start < kept; start += perBlock) {
    size_t count = std::min(perBlock, kept - start);
    SortWindowSources(newOrder, backupRecords, r, start, count, buffers);
    for (size_t k = 0; k < buffers.order.size();) {
      size_t end = SpanEnd(buffers, k, r);
      uint64_t first = buffers.order[k] >> 32;
      uint64_t last = buffers.order[end - 1] >> 32;
      ReadExactly(backup, first * r, buffers.span.data(), static_cast<size_t>(last - first + 1) * r);
      for (; k < end; ++k) {
        size_t slot = static_cast<uint32_t>(buffers.order[k]);
        std::memcpy(window + slot * r, buffers.span.data() + ((buffers.order[k] >> 32) - first) * r, r);
      }
    }
    if (fixup) FixUpUsers(*fixup, window, start, count);
    WriteBytes(target, window, count * r);
  }
}

// A scattered new order: the backup is read once front to back and each
// record put into the bucket of the block of positions it belongs to; a full
// bucket goes to that block's place in the target file. Then each block is
// read back, put in order and written in place. The target is written twice,
// but every transfer is large.
void DistributeFromBackup(DosFile& backup, uint64_t backupRecords, DosFile& target, const NewOrder& newOrder,
                          size_t kept, PackBuffers& buffers, UserFixup* fixup) {
  const uint32_t r = backup.recordSize;
  const size_t perBlock = buffers.window.size() / r;
  const size_t blocks = (kept + perBlock - 1) / perBlock;
  const size_t perBucket = std::max<size_t>(1, kBucketBytes / r);
  // (source << 32 | position) of every position that has a source, by source.
  std::vector<uint64_t> wanted;
  wanted.reserve(kept);
  for (size_t j = 0; j < kept; ++j) {
    int64_t from = SourceOf(newOrder, j);
    if (from >= 0 && static_cast<uint64_t>(from) < backupRecords) wanted.push_back(static_cast<uint64_t>(from) << 32 | j);
  }
  std::sort(wanted.begin(), wanted.end());
  // Where each block's records arrive, in arrival order.
  std::vector<uint32_t> arrivalStart(blocks + 1, 0);
  for (uint64_t w : wanted) ++arrivalStart[static_cast<uint32_t>(w) / perBlock + 1];
  for (size_t b = 0; b < blocks; ++b) arrivalStart[b + 1] += arrivalStart[b];
  std::vector<uint32_t> arrival(wanted.size());
  {
    std::vector<uint32_t> next(arrivalStart.begin(), arrivalStart.end() - 1);
    for (uint64_t w : wanted) {
      uint32_t j = static_cast<uint32_t>(w);
      arrival[next[j / perBlock]++] = j;
    }
  }

  std::vector<uint8_t> buckets(blocks * perBucket * r);
  std::vector<uint32_t> inBucket(blocks, 0), written(blocks, 0);
  auto flush = [&](size_t b) {
    SeekBytes(target, (static_cast<uint64_t>(b) * perBlock + written[b]) * r);
    WriteBytes(target, buckets.data() + b * perBucket * r, inBucket[b] * r);
    written[b] += inBucket[b];
    inBucket[b] = 0;
  };
  const size_t perChunk = buffers.span.size() / r;
  for (size_t k = 0; k < wanted.size();) {
    // Read the chunk holding the next wanted record; stretches nobody wants are skipped.
    uint64_t first = wanted[k] >> 32;
    size_t count = static_cast<size_t>(std::min<uint64_t>(perChunk, backupRecords - first));
    ReadExactly(backup, first * r, buffers.span.data(), count * r);
    for (; k < wanted.size() && (wanted[k] >> 32) < first + count; ++k) {
      size_t b = static_cast<uint32_t>(wanted[k]) / perBlock;
      std::memcpy(buckets.data() + (b * perBucket + inBucket[b]) * r,
                  buffers.span.data() + ((wanted[k] >> 32) - first) * r, r);
      if (++inBucket[b] == perBucket) flush(b);
    }
  }
  for (size_t b = 0; b < blocks; ++b)
    if (inBucket[b] > 0) flush(b);

  uint8_t* window = buffers.window.data();
  for (size_t b = 0; b < blocks; ++b) {
    size_t start = b * perBlock;
    size_t count = std::min(perBlock, kept - start);
    size_t arrived = arrivalStart[b + 1] - arrivalStart[b];
    std::memset(window, 0, count * r);  // positions without a source stay zero
    ReadExactly(target, static_cast<uint64_t>(start) * r, buffers.span.data(), arrived * r);
    for (size_t i = 0; i < arrived; ++i)
      std::memcpy(window + (arrival[arrivalStart[b] + i] - start) * r, buffers.span.data() + i * r, r);
    if (fixup) FixUpUsers(*fixup, window, start, count);
    SeekBytes(target, static_cast<uint64_t>(start) * r);
    WriteBytes(target, window, count * r);
  }
  SeekBytes(target, static_cast<uint64_t>(kept) * r);
}

// Rewrites `target` from the start with its `kept` records in the new order,
// fetched from its backup, and cuts it there. A torn last record of the
// backup counts as missing.
void WriteInNewOrder(DosFile& backup, DosFile& target, const NewOrder& newOrder, size_t kept, PackBuffers& buffers,
                     UserFixup* fixup) {
  const uint32_t r = backup.recordSize;
  const uint64_t backupRecords = FileSizeBytes(backup) / r;
  uint64_t reads = CountGatherReads(newOrder, backupRecords, r, kept, buffers);
  if (reads * kSpanCostBytes > 2 * static_cast<uint64_t>(kept) * r)
    DistributeFromBackup(backup, backupRecords, target, newOrder, kept, buffers, fixup);
  else
    GatherFromBackup(backup, backupRecords, target, newOrder, kept, buffers, fixup);
  TruncateFile(target);
  FlushFile(target);
}

uint64_t PackKey(const UserRecord& user) {
  if (IsSysopUser(user)) return kSysopSortKey;
  // "Don't Sort" (and any kind the sort does not know) keeps the former order.
  if (Config.SortOrder == 0 || Config.SortOrder > kSortLastDate) return 0;
  return SortKeyValue(MakeSortKey(user, Config.SortOrder, Config.SecondarySortOrder).bytes);
}

// The number of records the pack reports: a torn last record counts.
uint32_t ReportedUsers(DosFile& users, uint32_t records) {
  return records + (FileSizeBytes(users) % kUserRecordSize != 0 ? 1 : 0);
}

// Keys the first `records` whole records of users.bbs; a short record after
// them counts as deleted. A base beyond the sort's ceiling keeps its file
// order: only its deleted users go.
PackPlan SortUsers(DosFile& users, uint32_t records, bool sorted, PackBuffers& buffers) {
  struct Keyed {
    uint64_t key;
    uint32_t record;
  };
  PackPlan plan;
  uint32_t total = ReportedUsers(users, records);
  WriteText(FormatReportLabel(sorted ? "Sortiere User" : "Entferne gelöschte User"_cp.str()));
  ProgressState progress;
  std::vector<Keyed> table;
  table.reserve(records);
  const size_t perBlock = buffers.window.size() / kUserRecordSize;
  SeekRecord(users, 0);
  uint32_t n = 0;
  while (n < records) {
    size_t got = ReadRecords(users, buffers.window.data(), std::min<size_t>(perBlock, records - n));
    if (got == 0) break;
    for (size_t i = 0; i < got; ++i, ++n) {
      UserRecord user;
      std::memcpy(&user, buffers.window.data() + i * kUserRecordSize, sizeof user);
      if (IsDeletedUser(user))
        ++plan.deleted;
      else
        table.push_back({sorted ? PackKey(user) : 0, n});
      AdvanceProgress(progress, n + 1, total);
    }
  }
  plan.deleted += total - n;  // the torn record, and any that vanished meanwhile
  if (n < total) AdvanceProgress(progress, total, total);
  // Larger keys first; equal keys keep their file order.
  std::stable_sort(table.begin(), table.end(), [](const Keyed& a, const Keyed& b) { return a.key > b.key; });
  plan.records.reserve(table.size());
  for (const Keyed& entry : table) plan.records.push_back(entry.record);
  WriteLine(" OK!");
  WriteLine("  → "_cp.str() + LongToStr(static_cast<int32_t>(plan.deleted)) + " User gelöscht"_cp.str());
  return plan;
}

// The side files there are, open.
bool OpenSideFiles(std::vector<SideFile>& sides) {
  for (SideFile& side : sides) {
    if (!FileExists(UserBasePath(side.name))) continue;
    if (!OpenUserBaseFileOrReport(side.file, side.name, side.recordSize, os::kModeCompatibility, kOpenExisting)) return false;
  }
  return true;
}

// The former backups stay until the new ones are whole, so the new ones need
// room of their own.
bool HasRoomForBackups(DosFile& users, std::vector<SideFile>& sides) {
  uint64_t needed = FileSizeBytes(users);
  for (SideFile& side : sides)
    if (side.file.isOpen()) needed += FileSizeBytes(side.file);
  uint64_t freeBytes = 0, totalBytes = 0;
  if (!os::CurrentFiles().DiskSpace(UserBasePath("users.bak"), &freeBytes, &totalBytes) ||
      needed <= freeBytes)
    return true;
  WriteLine("  ! Zu wenig Platz für die Sicherungen in "_cp.str() + DirectoryPart(UserBasePath("users.bak")) + ": " +
            std::to_string(needed) + " Bytes nötig, "_cp.str() + std::to_string(freeBytes) +
            " frei - Userbase bleibt unverändert"_cp.str());
  return false;
}

// Every backup is written beside the former one, then all are flushed and
// put in their place together; the former backups stay whole until then. The
// new backups are left open for reading. False (after a report) when one
// cannot be made: nothing of the user base has changed.
bool MakeBackups(DosFile& users, DosFile& usersBackup, std::vector<SideFile>& sides, PackBuffers& buffers) {
  struct Backup {
    DosFile* source;
    DosFile* backup;
    std::string_view name;
  };
  std::vector<Backup> backups{{&users, &usersBackup, "users.bak"}};
  for (SideFile& side : sides)
    if (side.file.isOpen()) backups.push_back({&side.file, &side.backup, side.backupName});
  // The exit handler holds their addresses: they must not move.
  ReplacementFile made[4];
  ReplacementFile* list[4];
  size_t opened = 0;
  bool whole = true;
  for (; opened < backups.size() && whole; ++opened) {
    if (!OpenReplacementOrReport(made[opened], UserBasePath(backups[opened].name))) break;
    list[opened] = &made[opened];
    whole = CopyToBackup(*backups[opened].source, made[opened], buffers);
  }
  if (!whole || opened < backups.size()) {
    for (size_t k = 0; k < opened; ++k) DropReplacement(made[k]);
    return false;
  }
  if (!CommitReplacementsOrReport(list, opened)) return false;
  for (const Backup& b : backups)
    if (!OpenUserBaseFileOrReport(*b.backup, b.name, b.source->recordSize, os::kModeCompatibility, kOpenExisting)) return false;
  return true;
}

void CloseSideFiles(std::vector<SideFile>& sides) {
  for (SideFile& side : sides) {
    CloseFile(side.backup);
    CloseFile(side.file);
  }
}

// Writes the kept users in their new order from users.bak; returns their
// index records.
std::vector<UserIndexRecord> WriteSortedUsers(DosFile& users, DosFile& backup, PackPlan& plan,
                                              PackBuffers& buffers) {
  WriteText(FormatReportLabel("Schreibe Userbase"));
  const size_t kept = plan.records.size();
  plan.formerXi.resize(kept);
  std::vector<UserIndexRecord> index(kept);
  UserFixup fixup{&plan, &index, {}};
  WriteInNewOrder(backup, users, NewOrder{&plan, false}, kept, buffers, &fixup);
  WriteLine(" OK!");
  return index;
}

void ReorderSideFile(SideFile& side, const PackPlan& plan, PackBuffers& buffers) {
  if (!side.file.isOpen()) return;
  WriteInNewOrder(side.backup, side.file, NewOrder{&plan, !side.byRecordNumber}, plan.records.size(), buffers, nullptr);
  CloseFile(side.backup);
  CloseFile(side.file);
}

std::vector<SideFile> SideFiles() {
  std::vector<SideFile> sides;
  sides.push_back({kUsersXiFile, "usersxi.bak", kUserXiRecordSize, false, {}, {}});
  sides.push_back({kLastReadFile, "lastread.bak", kLastReadRecordSize, false, {}, {}});
  sides.push_back({kActivityFile, "30_days.bak", kActivityRecordSize, true, {}, {}});
  return sides;
}

// Everything the pack has rewritten so far goes back on the way out.
void UndoUnfinishedPack(void*) {
  WriteLine("  ! Sortierung abgebrochen - Userbase wird aus den Sicherungen wiederhergestellt"_cp);
  if (RestoreFromPackBackups()) WriteLine("  ∙ Userbase aus den Sicherungen wiederhergestellt"_cp);
}

// From here on a stop at any instant leaves the backups as the user base.
void MarkRewriteBegun(DosFile& usersBackup, std::vector<SideFile>& sides) {
  PackMark mark;
  mark.present = 1;
  mark.backupBytes[0] = FileSizeBytes(usersBackup);
  for (size_t n = 0; n < sides.size(); ++n) {
    if (!sides[n].backup.isOpen()) continue;
    mark.present |= static_cast<uint8_t>(1 << (n + 1));
    mark.backupBytes[n + 1] = FileSizeBytes(sides[n].backup);
  }
  WritePackMark(mark);
  AddExitUndo(&UndoUnfinishedPack, nullptr);
}

void MarkRewriteDone() {
  RemoveExitUndo(&UndoUnfinishedPack, nullptr);
  RemovePackMark();
}

void PackLockedUserBase();

}  // namespace

void SortAndPackUserBase() {
  // What the lock or the open report stands under the pack's heading.
  SetPendingHeading("Sortiere Userbase");
  DosFile lock;
  if (LockUserBase(lock, true)) {
    PackLockedUserBase();
    ReleaseLock(lock);
  }
  SetPendingHeading("");
}

namespace {

void PackLockedUserBase() {
  DosFile users;
  if (!OpenUserBaseFileOrReport(users, kUsersFile, kUserRecordSize, os::kModeCompatibility, kOpenExisting)) return;
  uint32_t records = FileSizeRecords(users);
  // Before anything can fail, so each report stands under the pack's heading.
  WriteHeading("Sortiere Userbase : "_cp.str() + LongToStr(static_cast<int32_t>(ReportedUsers(users, records))) +
               " User");
  const bool sorted = records <= kMaxSortableUsers;
  if (!sorted)
    WriteLine("  ! Userbase zu groß zum Sortieren (höchstens 65536 User) - nur gelöschte User werden entfernt"_cp);
  // A small base needs no large blocks (the fuzz target packs one per input,
  // and allocating and zeroing 2 MiB was most of its work).
  const size_t blockBytes = static_cast<size_t>(
      std::clamp<uint64_t>(FileSizeBytes(users), kSmallBlockBytes, kBlockBytes));
  PackBuffers buffers;
  buffers.window.resize(blockBytes);
  buffers.span.resize(blockBytes);
  // Enough for a window of the smallest records.
  buffers.order.reserve(blockBytes / kUserXiRecordSize);
  std::vector<SideFile> sides = SideFiles();
  DosFile usersBackup;
  if (!OpenSideFiles(sides) || !HasRoomForBackups(users, sides) || !MakeBackups(users, usersBackup, sides, buffers)) {
    CloseSideFiles(sides);
    CloseFile(usersBackup);
    CloseFile(users);
    return;
  }
  PackPlan plan = SortUsers(users, records, sorted, buffers);
  MarkRewriteBegun(usersBackup, sides);
  std::vector<UserIndexRecord> index = WriteSortedUsers(users, usersBackup, plan, buffers);
  CloseFile(usersBackup);
  CloseFile(users);
  WriteLine("  ∙ Sortiere Extrainformationen"_cp);
  for (SideFile& side : sides) ReorderSideFile(side, plan, buffers);
  RebuildUserIndexFrom(index.data(), index.size());
  MarkRewriteDone();
}

}  // namespace
