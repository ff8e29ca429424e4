// The sort and pack of the user base. Memory stays the same whatever the size
// of the base: besides the sort table (8 bytes a user), the former xiRecords
// and the new index records (4 and 8 bytes a user), records only pass through
// a few buffers of 1 MiB. All backups are written, flushed to disk and checked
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
#include "core/report.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "core/tasks.h"
#include "platform/os.h"
#include "userbase/user_record.h"

namespace {

constexpr size_t kBlockBytes = 1024 * 1024;
// Reading through a few unwanted records costs less than a seek and a read
// of their own, up to about this many bytes.
constexpr size_t kMaxGapBytes = 4096;

struct PackBuffers {
  std::vector<uint8_t> window;   // one block of records in their new order
  std::vector<uint8_t> span;     // neighbouring records of a backup, read at once
  std::vector<int64_t> from;     // backup record of each window record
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
  std::vector<SortEntry> table;   // in new order
  std::vector<int32_t> formerXi;  // per new position
  uint32_t deleted = 0;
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

// Copies `source` whole into a new backup, flushes it to disk and checks it
// holds every byte. False (after a report) when it is not complete: the
// caller must not change anything then. The backup stays open for reading.
bool CopyToBackup(DosFile& source, std::string_view backupName, DosFile& backup, PackBuffers& buffers) {
  if (OpenUserBaseFile(backup, backupName, source.recordSize, os::kModeCompatibility, kCreateOrTruncate)) return false;
  std::vector<uint8_t>& block = buffers.window;
  SeekBytes(source, 0);
  uint64_t copied = 0;
  for (;;) {
    size_t got = ReadBytes(source, block.data(), block.size());
    WriteBytes(backup, block.data(), got);
    copied += got;
    if (got < block.size()) break;
  }
  FlushFile(backup);
  if (FileSizeBytes(backup) == copied && copied == FileSizeBytes(source)) return true;
  CloseFile(backup);
  WriteLine("  ! " + UserBasePath(backupName) + " unvollständig - Userbase bleibt unverändert"_cp.str());
  return false;
}

// Fills the window with `count` records of the backup in the order of
// buffers.from; a number that is no whole record of the backup gives zeros.
// The wanted records are read in file order, neighbours together, so a base
// whose order hardly changes is read in large sequential blocks.
void FetchFromBackup(DosFile& backup, uint64_t backupRecords, size_t count, PackBuffers& buffers) {
  const size_t r = backup.recordSize;
  const uint64_t maxGap = kMaxGapBytes / r;
  const uint64_t spanRecords = buffers.span.size() / r;
  uint8_t* window = buffers.window.data();
  std::vector<uint64_t>& order = buffers.order;
  order.clear();
  for (size_t i = 0; i < count; ++i) {
    int64_t from = buffers.from[i];
    if (from >= 0 && static_cast<uint64_t>(from) < backupRecords)
      order.push_back(static_cast<uint64_t>(from) << 32 | i);
    else
      std::memset(window + i * r, 0, r);
  }
  std::sort(order.begin(), order.end());
  for (size_t k = 0; k < order.size();) {
    uint64_t first = order[k] >> 32, last = first;
    size_t end = k + 1;
    for (; end < order.size(); ++end) {
      uint64_t next = order[end] >> 32;
      if (next - first >= spanRecords || next - last > maxGap + 1) break;
      last = next;
    }
    size_t bytes = static_cast<size_t>(last - first + 1) * r;
    SeekBytes(backup, first * r);
    // The backup was checked complete; one that shrank since is a read error.
    if (ReadBytes(backup, buffers.span.data(), bytes) != bytes) Halt(os::kReadError);
    for (; k < end; ++k) {
      size_t slot = static_cast<uint32_t>(order[k]);
      std::memcpy(window + slot * r, buffers.span.data() + ((order[k] >> 32) - first) * r, r);
    }
  }
}

uint64_t PackKey(const UserRecord& user) {
  if (IsSysopUser(user)) return kSysopSortKey;
  // "Don't Sort" (and any kind the sort does not know) keeps the former order.
  if (Config.SortOrder == 0 || Config.SortOrder > kSortLastDate) return 0;
  return SortKeyValue(MakeSortKey(user, Config.SortOrder, Config.SecondarySortOrder).bytes);
}

// Keys the first `records` whole records of users.bbs; a short record after
// them counts as deleted.
PackPlan SortUsers(DosFile& users, uint32_t records, PackBuffers& buffers) {
  PackPlan plan;
  bool torn = FileSizeBytes(users) % kUserRecordSize != 0;
  uint32_t total = records + (torn ? 1 : 0);
  WriteHeading("Sortiere Userbase : "_cp.str() + LongToStr(static_cast<int32_t>(total)) + " User");
  WriteText(FormatReportLabel("Sortiere User"));
  ProgressState progress;
  plan.table.reserve(records);
  const size_t perBlock = buffers.window.size() / kUserRecordSize;
  SeekRecord(users, 0);
  uint32_t n = 0;
  while (n < records) {
    size_t got = ReadRecords(users, buffers.window.data(), std::min<size_t>(perBlock, records - n));
    if (got == 0) break;
    for (size_t i = 0; i < got; ++i, ++n) {
      UserRecord user;
      std::memcpy(&user, buffers.window.data() + i * kUserRecordSize, sizeof user);
      if (IsDeletedUser(user)) {
        ++plan.deleted;
      } else {
        SortEntry entry{};
        SetSortKeyValue(entry.key, PackKey(user));
        entry.record = static_cast<uint16_t>(n);
        plan.table.push_back(entry);
      }
      AdvanceProgress(progress, n + 1, total);
    }
  }
  plan.deleted += total - n;  // the torn record, and any that vanished meanwhile
  if (n < total) AdvanceProgress(progress, total, total);
  // Larger keys first; equal keys keep their file order.
  std::stable_sort(plan.table.begin(), plan.table.end(), [](const SortEntry& a, const SortEntry& b) {
    return SortKeyValue(a.key) > SortKeyValue(b.key);
  });
  WriteLine(" OK!");
  WriteLine("  → "_cp.str() + LongToStr(static_cast<int32_t>(plan.deleted)) + " User gelöscht"_cp.str());
  return plan;
}

bool BackUpSideFiles(std::vector<SideFile>& sides, PackBuffers& buffers) {
  for (SideFile& side : sides) {
    if (!FileExists(UserBasePath(side.name))) continue;
    if (OpenUserBaseFile(side.file, side.name, side.recordSize, os::kModeCompatibility, kOpenExisting)) return false;
    if (!CopyToBackup(side.file, side.backupName, side.backup, buffers)) return false;
  }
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
  const size_t kept = plan.table.size();
  const size_t perBlock = buffers.window.size() / kUserRecordSize;
  const uint64_t backupRecords = FileSizeBytes(backup) / kUserRecordSize;
  plan.formerXi.resize(kept);
  std::vector<UserIndexRecord> index(kept);
  ProgressState progress;
  SeekBytes(users, 0);
  for (size_t start = 0; start < kept; start += perBlock) {
    size_t count = std::min(perBlock, kept - start);
    for (size_t i = 0; i < count; ++i) buffers.from[i] = plan.table[start + i].record;
    FetchFromBackup(backup, backupRecords, count, buffers);
    for (size_t i = 0; i < count; ++i) {
      uint8_t* record = buffers.window.data() + i * kUserRecordSize;
      uint32_t j = static_cast<uint32_t>(start + i);
      UserRecord user;
      std::memcpy(&user, record, sizeof user);
      plan.formerXi[j] = user.xiRecord;
      user.xiRecord = static_cast<int32_t>(j);
      index[j] = MakeUserIndexRecord(user);
      std::memcpy(record, &user, sizeof user);
      // A single user draws the whole bar at once.
      uint32_t last = static_cast<uint32_t>(kept - 1);
      AdvanceProgress(progress, last == 0 ? 1 : j, last == 0 ? 1 : last);
    }
    WriteRecords(users, buffers.window.data(), count);
  }
  TruncateFile(users);
  WriteLine(" OK!");
  return index;
}

void ReorderSideFile(SideFile& side, const PackPlan& plan, PackBuffers& buffers) {
  if (!side.file.isOpen()) return;
  const size_t r = side.recordSize;
  const size_t kept = plan.table.size();
  const size_t perBlock = buffers.window.size() / r;
  // A torn last record of the backup counts as missing.
  const uint64_t backupRecords = FileSizeBytes(side.backup) / r;
  SeekBytes(side.file, 0);
  for (size_t start = 0; start < kept; start += perBlock) {
    size_t count = std::min(perBlock, kept - start);
    for (size_t i = 0; i < count; ++i)
      buffers.from[i] = side.byRecordNumber ? plan.table[start + i].record : plan.formerXi[start + i];
    FetchFromBackup(side.backup, backupRecords, count, buffers);
    WriteBytes(side.file, buffers.window.data(), count * r);
  }
  TruncateFile(side.file);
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

}  // namespace

void SortAndPackUserBase() {
  DosFile users;
  if (OpenUserBaseFile(users, kUsersFile, kUserRecordSize, os::kModeCompatibility, kOpenExisting)) return;
  uint32_t records = FileSizeRecords(users);
  if (records > kMaxSortableUsers) {
    WriteLine("  ! Userbase zu groß: "_cp.str() + LongToStr(static_cast<int32_t>(records)) +
              " User, höchstens 65536 - nicht sortiert"_cp.str());
    CloseFile(users);
    return;
  }
  PackBuffers buffers;
  buffers.window.resize(kBlockBytes);
  buffers.span.resize(kBlockBytes);
  // Enough slots for a window of the smallest records.
  buffers.from.resize(kBlockBytes / kUserXiRecordSize);
  buffers.order.reserve(buffers.from.size());
  DosFile usersBackup;
  if (!CopyToBackup(users, "users.bak", usersBackup, buffers)) {
    CloseFile(users);
    return;
  }
  PackPlan plan = SortUsers(users, records, buffers);
  std::vector<SideFile> sides = SideFiles();
  if (!BackUpSideFiles(sides, buffers)) {
    CloseSideFiles(sides);
    CloseFile(usersBackup);
    CloseFile(users);
    return;
  }
  std::vector<UserIndexRecord> index = WriteSortedUsers(users, usersBackup, plan, buffers);
  CloseFile(usersBackup);
  CloseFile(users);
  WriteLine("  ∙ Sortiere Extrainformationen"_cp);
  for (SideFile& side : sides) ReorderSideFile(side, plan, buffers);
  RebuildUserIndexFrom(index.data(), index.size());
}
