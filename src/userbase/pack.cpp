// The sort and pack of the user base. Every file is read once, whole; all
// backups are written, flushed to disk and checked before the first former
// file is changed, so that an interrupted pack always leaves either the
// former file or its complete backup.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "core/helpers.h"
#include "core/report.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "core/tasks.h"
#include "platform/os.h"
#include "userbase/user_record.h"

namespace {

constexpr size_t kWriteBlockBytes = 256 * 1024;

struct Bytes {
  const void* data;
  size_t size;
};

struct SideFile {
  std::string_view name;
  std::string_view backup;
  uint32_t recordSize;
  bool byRecordNumber;  // 30_days.bbs follows users.bbs, not xiRecord
  DosFile file;
  std::vector<uint8_t> contents;
};

// The former base as read.
struct FormerBase {
  std::vector<UserRecord> users;
  std::vector<uint8_t> tornTail;  // bytes of a last, short record
};

// Where each kept user comes from.
struct PackPlan {
  std::vector<SortEntry> table;       // in new order
  std::vector<int32_t> formerXi;      // per new position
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

std::vector<uint8_t> ReadWholeFile(DosFile& file) {
  std::vector<uint8_t> bytes(FileSizeBytes(file));
  SeekBytes(file, 0);
  bytes.resize(ReadBytes(file, bytes.data(), bytes.size()));
  return bytes;
}

FormerBase ReadFormerBase(DosFile& users) {
  FormerBase base;
  uint64_t size = FileSizeBytes(users);
  base.users.resize(size / kUserRecordSize);
  SeekBytes(users, 0);
  size_t got = ReadRecords(users, base.users.data(), base.users.size());
  base.users.resize(got);
  base.tornTail.resize(size % kUserRecordSize);
  SeekBytes(users, static_cast<uint64_t>(got) * kUserRecordSize);
  base.tornTail.resize(ReadBytes(users, base.tornTail.data(), base.tornTail.size()));
  return base;
}

void WriteInBlocks(DosFile& file, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t done = 0; done < size; done += kWriteBlockBytes)
    WriteBytes(file, p + done, std::min(kWriteBlockBytes, size - done));
}

// Writes the backup, flushes it to disk and checks its size. False (after a
// report) when it is not complete: the caller must not change anything then.
bool WriteBackup(std::string_view backupName, std::initializer_list<Bytes> parts) {
  DosFile backup;
  if (OpenUserBaseFile(backup, backupName, 1, os::kModeCompatibility, kCreateOrTruncate)) return false;
  uint64_t expected = 0;
  for (const Bytes& part : parts) {
    WriteInBlocks(backup, part.data, part.size);
    expected += part.size;
  }
  FlushFile(backup);
  uint64_t written = FileSizeBytes(backup);
  CloseFile(backup);
  if (written == expected) return true;
  WriteLine("  ! " + UserBasePath(backupName) + " unvollständig - Userbase bleibt unverändert"_cp.str());
  return false;
}

uint64_t PackKey(const UserRecord& user) {
  if (IsSysopUser(user)) return kSysopSortKey;
  // "Don't Sort" (and any kind the sort does not know) keeps the former order.
  if (Config.SortOrder == 0 || Config.SortOrder > kSortLastDate) return 0;
  return SortKeyValue(MakeSortKey(user, Config.SortOrder, Config.SecondarySortOrder).bytes);
}

PackPlan SortUsers(const FormerBase& base) {
  PackPlan plan;
  uint32_t total = static_cast<uint32_t>(base.users.size() + (base.tornTail.empty() ? 0 : 1));
  WriteHeading("Sortiere Userbase : "_cp.str() + LongToStr(static_cast<int32_t>(total)) + " User");
  WriteText(FormatReportLabel("Sortiere User"));
  ProgressState progress;
  plan.table.reserve(base.users.size());
  for (uint32_t n = 0; n < base.users.size(); ++n) {
    const UserRecord& user = base.users[n];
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
  if (!base.tornTail.empty()) {
    ++plan.deleted;
    AdvanceProgress(progress, total, total);
  }
  // Larger keys first; equal keys keep their file order.
  std::stable_sort(plan.table.begin(), plan.table.end(), [](const SortEntry& a, const SortEntry& b) {
    return SortKeyValue(a.key) > SortKeyValue(b.key);
  });
  WriteLine(" OK!");
  WriteLine("  → "_cp.str() + LongToStr(static_cast<int32_t>(plan.deleted)) + " User gelöscht"_cp.str());
  return plan;
}

bool BackUpSideFiles(std::vector<SideFile>& sides) {
  for (SideFile& side : sides) {
    if (!FileExists(UserBasePath(side.name))) continue;
    if (OpenUserBaseFile(side.file, side.name, side.recordSize, os::kModeCompatibility, kOpenExisting)) return false;
    side.contents = ReadWholeFile(side.file);
    if (!WriteBackup(side.backup, {{side.contents.data(), side.contents.size()}})) return false;
  }
  return true;
}

void CloseSideFiles(std::vector<SideFile>& sides) {
  for (SideFile& side : sides) CloseFile(side.file);
}

// Writes the kept users in their new order; returns their index records.
std::vector<UserIndexRecord> WriteSortedUsers(DosFile& users, const FormerBase& base, PackPlan& plan) {
  WriteText(FormatReportLabel("Schreibe Userbase"));
  size_t kept = plan.table.size();
  plan.formerXi.resize(kept);
  std::vector<UserIndexRecord> index(kept);
  std::vector<UserRecord> block;
  block.reserve(kWriteBlockBytes / sizeof(UserRecord));
  ProgressState progress;
  SeekBytes(users, 0);
  for (uint32_t j = 0; j < kept; ++j) {
    UserRecord user = base.users[plan.table[j].record];
    plan.formerXi[j] = user.xiRecord;
    user.xiRecord = static_cast<int32_t>(j);
    index[j] = MakeUserIndexRecord(user);
    block.push_back(user);
    if (block.size() == block.capacity()) {
      WriteRecords(users, block.data(), block.size());
      block.clear();
    }
    // A single user draws the whole bar at once.
    uint32_t last = static_cast<uint32_t>(kept - 1);
    AdvanceProgress(progress, last == 0 ? 1 : j, last == 0 ? 1 : last);
  }
  WriteRecords(users, block.data(), block.size());
  TruncateFile(users);
  WriteLine(" OK!");
  return index;
}

void ReorderSideFile(SideFile& side, const PackPlan& plan) {
  if (!side.file.isOpen()) return;
  size_t r = side.recordSize;
  size_t formerCount = side.contents.size() / r;  // a torn last record counts as missing
  std::vector<uint8_t> out(plan.table.size() * r, 0);
  for (size_t j = 0; j < plan.table.size(); ++j) {
    int64_t from = side.byRecordNumber ? plan.table[j].record : plan.formerXi[j];
    if (from >= 0 && static_cast<size_t>(from) < formerCount)
      std::memcpy(out.data() + j * r, side.contents.data() + static_cast<size_t>(from) * r, r);
  }
  SeekBytes(side.file, 0);
  WriteInBlocks(side.file, out.data(), out.size());
  TruncateFile(side.file);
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
  FormerBase base = ReadFormerBase(users);
  if (!WriteBackup("users.bak", {{base.users.data(), base.users.size() * sizeof(UserRecord)},
                                 {base.tornTail.data(), base.tornTail.size()}})) {
    CloseFile(users);
    return;
  }
  PackPlan plan = SortUsers(base);
  std::vector<SideFile> sides = SideFiles();
  if (!BackUpSideFiles(sides)) {
    CloseSideFiles(sides);
    CloseFile(users);
    return;
  }
  std::vector<UserIndexRecord> index = WriteSortedUsers(users, base, plan);
  CloseFile(users);
  WriteLine("  ∙ Sortiere Extrainformationen"_cp);
  for (SideFile& side : sides) ReorderSideFile(side, plan);
  RebuildUserIndexFrom(index.data(), index.size());
}
