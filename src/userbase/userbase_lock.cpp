#include "userbase/userbase_lock.h"

#include <cstring>
#include <vector>

#include "core/cp437.h"
#include "core/program.h"
#include "core/report.h"
#include "core/setup_config.h"
#include "platform/os.h"
#include "userbase/user_record.h"

namespace {

constexpr uint64_t kUserBaseLockOffset = uint64_t{1} << 40;
constexpr uint64_t kDailyEventLockOffset = kUserBaseLockOffset + 1;
// One byte per record, well apart from the two above.
constexpr uint64_t kUserRecordLockOffset = kUserBaseLockOffset + (uint64_t{1} << 32);
// A pack of the largest base takes seconds and a whole event minutes; a
// holder that keeps it longer is stuck, and this run must not wait for ever.
constexpr int kUserBaseWaitMilliseconds = 10 * 60 * 1000;
constexpr int kDailyEventWaitMilliseconds = 10 * 60 * 1000;

constexpr std::string_view kPackMarkFile = "userpack.flg";
constexpr char kPackMarkMagic[8] = {'T', 'V', 'K', 'P', 'A', 'C', 'K', '2'};
// A mark of the version before, which named no backups: the fixed names hold.
constexpr char kFormerPackMarkMagic[8] = {'T', 'V', 'K', 'P', 'A', 'C', 'K', '1'};

struct FormerPackMarkRecord {
  char magic[8];
  uint8_t present;
  uint8_t reserved[7];
  uint64_t backupBytes[4];
  uint32_t crc;  // of everything before it
} __attribute__((packed));
static_assert(sizeof(FormerPackMarkRecord) == 52);

// The backups the restore takes, by name and length: the mark is written
// only once they are in their place, so it says which files are the base.
struct PackMarkRecord {
  char magic[8];
  uint8_t present;
  uint8_t reserved[7];
  uint64_t backupBytes[4];
  char backupNames[4][13];  // DOS names, zero-padded
  uint32_t crc;             // of everything before it
} __attribute__((packed));
static_assert(sizeof(PackMarkRecord) == 104);

struct BaseFile {
  std::string_view name;
  std::string_view backupName;
  uint32_t recordSize;
};
constexpr BaseFile kBaseFiles[4] = {
    {kUsersFile, "users.bak", kUserRecordSize},
    {kUsersXiFile, "usersxi.bak", kUserXiRecordSize},
    {kLastReadFile, "lastread.bak", kLastReadRecordSize},
    {kActivityFile, "30_days.bak", kActivityRecordSize},
};

// The lock file is users.bbs itself; a board without one has nothing to guard.
bool OpenLockFile(DosFile& lock) {
  if (!FileExists(UserBasePath(kUsersFile))) return false;
  return OpenUserBaseFileOrReport(lock, kUsersFile, kUserRecordSize, os::kModeDenyNone, kOpenExisting);
}

template <class Record>
bool IsWholeMark(const Record& record, size_t got, const char (&magic)[8]) {
  return got == sizeof record && std::memcmp(record.magic, magic, sizeof record.magic) == 0 &&
         Crc32Block(&record, offsetof(Record, crc)) == record.crc;
}

// The mark and the names of the backups it relies on.
bool ReadPackMark(PackMark& mark, std::string (&backupNames)[4]) {
  DosFile file;
  if (!OpenUserBaseFileOrReport(file, kPackMarkFile, 1, os::kModeDenyNone, kOpenExisting)) return false;
  PackMarkRecord record{};
  size_t got = ReadBytes(file, &record, sizeof record);
  CloseFile(file);
  for (int n = 0; n < 4; ++n) backupNames[n] = kBaseFiles[n].backupName;
  FormerPackMarkRecord former{};
  std::memcpy(&former, &record, sizeof former);
  // A mark cut short was never finished: the rewrite had not begun.
  if (IsWholeMark(former, got, kFormerPackMarkMagic)) {
    mark.present = former.present;
    std::memcpy(mark.backupBytes, former.backupBytes, sizeof mark.backupBytes);
    return true;
  }
  if (!IsWholeMark(record, got, kPackMarkMagic)) return false;
  mark.present = record.present;
  std::memcpy(mark.backupBytes, record.backupBytes, sizeof mark.backupBytes);
  for (int n = 0; n < 4; ++n) backupNames[n].assign(record.backupNames[n], strnlen(record.backupNames[n], 12));
  return true;
}

bool BackupIsWhole(std::string_view backupName, uint64_t bytes) {
  DosFile backup;
  if (!OpenUserBaseFileOrReport(backup, backupName, 1, os::kModeDenyNone, kOpenExisting)) return false;
  bool whole = FileSizeBytes(backup) == bytes;
  CloseFile(backup);
  if (!whole)
    WriteLine("  ! "_cp.str() + UserBasePath(backupName) + " unvollständig - nicht wiederhergestellt"_cp.str());
  return whole;
}

// In place: RemoteAccess may hold the file open.
void CopyBackBackup(const BaseFile& base, std::string_view backupName, std::vector<uint8_t>& block) {
  DosFile backup, target;
  if (!OpenUserBaseFileOrReport(backup, backupName, 1, os::kModeDenyNone, kOpenExisting)) return;
  if (!OpenUserBaseFileOrReport(target, base.name, 1, os::kModeDenyNone, kOpenOrCreate)) {
    CloseFile(backup);
    return;
  }
  CopyFileBytes(backup, target, block.data(), block.size());
  TruncateFile(target);
  FlushFile(target);
  CloseFile(target);
  CloseFile(backup);
}

// A mark on the board means a pack stopped half way: the backups are the user base.
bool FinishInterruptedPack() {
  if (!PackMarkExists()) return true;
  WriteLine("  ! Abgebrochene Sortierung der Userbase gefunden"_cp);
  if (!RestoreFromPackBackups()) return false;
  WriteLine("  ∙ Userbase aus den Sicherungen wiederhergestellt"_cp);
  return true;
}

void RemoveUnfinishedMark(void*) { DeleteFile(UserBasePath(kPackMarkFile)); }

}  // namespace

bool PackMarkExists() { return FileExists(UserBasePath(kPackMarkFile)); }

void WritePackMark(const PackMark& mark) {
  PackMarkRecord record{};
  std::memcpy(record.magic, kPackMarkMagic, sizeof record.magic);
  record.present = mark.present;
  std::memcpy(record.backupBytes, mark.backupBytes, sizeof record.backupBytes);
  for (int n = 0; n < 4; ++n)
    kBaseFiles[n].backupName.copy(record.backupNames[n], sizeof record.backupNames[n] - 1);
  record.crc = Crc32Block(&record, offsetof(PackMarkRecord, crc));
  // A mark that failed half way means nothing; it does not stay behind.
  AddExitUndo(&RemoveUnfinishedMark, nullptr);
  DosFile file;
  if (!OpenUserBaseFileOrReport(file, kPackMarkFile, 1, os::kModeCompatibility, kCreateOrTruncate)) Halt(os::kWriteError);
  WriteBytes(file, &record, sizeof record);
  FlushFile(file);
  CloseFile(file);
  // The backups' names and the mark's must be on disk before the first rewrite.
  if (os::CurrentFiles().SyncDirectoryOf(UserBasePath(kPackMarkFile)) != 0)
    HaltOnFileError(DirectoryPart(UserBasePath(kPackMarkFile)), false, os::kWriteError);
  RemoveExitUndo(&RemoveUnfinishedMark, nullptr);
}

void RemovePackMark() {
  int code = DeleteFile(UserBasePath(kPackMarkFile));
  if (code != 0 && code != os::kFileNotFound)
    HaltOnFileError(UserBasePath(kPackMarkFile), false, os::kWriteError, os::kCauseAccessDenied);
  os::CurrentFiles().SyncDirectoryOf(UserBasePath(kPackMarkFile));
}

bool RestoreFromPackBackups() {
  PackMark mark;
  std::string backupNames[4];
  if (!ReadPackMark(mark, backupNames)) {
    RemovePackMark();
    return true;
  }
  for (int n = 0; n < 4; ++n)
    if ((mark.present & (1 << n)) && !BackupIsWhole(backupNames[n], mark.backupBytes[n])) return false;
  std::vector<uint8_t> block(1024 * 1024);
  for (int n = 0; n < 4; ++n)
    if (mark.present & (1 << n)) CopyBackBackup(kBaseFiles[n], backupNames[n], block);
  RebuildUserIndex();
  RemovePackMark();
  return true;
}

bool LockDailyEvent(DosFile& lock) {
  if (!OpenLockFile(lock)) return true;
  int code = WaitForLock(lock, kDailyEventLockOffset, os::kLockExclusive, 0);
  if (code == os::kLockViolation) {
    WriteLine("  ∙ Das Tagesevent läuft auf einer anderen Line - warte"_cp);
    code = WaitForLock(lock, kDailyEventLockOffset, os::kLockExclusive, kDailyEventWaitMilliseconds);
  }
  if (code == 0) return true;
  WriteLine("  ! Das Tagesevent einer anderen Line läuft noch - hier nicht ausgeführt"_cp);
  CloseFile(lock);
  return false;
}

bool LockUserBase(DosFile& lock, bool exclusive) {
  if (!OpenLockFile(lock)) return true;
  os::LockKind kind = exclusive ? os::kLockExclusive : os::kLockShared;
  int code = WaitForLock(lock, kUserBaseLockOffset, kind, kUserBaseWaitMilliseconds);
  bool repaired = true;
  if (code == 0 && PackMarkExists()) {
    // Repairs are made alone; whoever is first does it, the others find it
    // done. Two sharers waiting to be alone would wait for each other.
    if (!exclusive) {
      Unlock(lock, kUserBaseLockOffset);
      code = WaitForLock(lock, kUserBaseLockOffset, os::kLockExclusive, kUserBaseWaitMilliseconds);
    }
    if (code == 0) repaired = FinishInterruptedPack();
    if (code == 0 && repaired && !exclusive) code = WaitForLock(lock, kUserBaseLockOffset, kind, 0);
  }
  if (code == 0 && repaired) return true;
  WriteLine(code == 0 ? "  ! Userbase nicht wiederhergestellt - bleibt unverändert"_cp.str()
                      : "  ! Userbase ist von einem anderen Programm gesperrt - nicht geändert"_cp.str());
  CloseFile(lock);
  return false;
}

void ReleaseLock(DosFile& lock) { CloseFile(lock); }

bool SharedUserBase::OpenUsers() {
  return OpenUserBaseFileOrReport(users_, kUsersFile, kUserRecordSize, os::kModeDenyNone, kOpenExisting);
}

bool SharedUserBase::OpenActivity() {
  return OpenUserBaseFileOrReport(activity_, kActivityFile, kActivityRecordSize, os::kModeDenyNone, kOpenOrCreate);
}

void SharedUserBase::CloseFiles() {
  CloseFile(activity_);
  CloseFile(users_);
}

void SharedUserBase::Release() {
  CloseFiles();
  ReleaseLock(lock_);
}

int LockUserRecord(DosFile& users, uint32_t n, int maxMilliseconds) {
  return WaitForLock(users, kUserRecordLockOffset + n, os::kLockExclusive, maxMilliseconds);
}

void UnlockUserRecord(DosFile& users, uint32_t n) { Unlock(users, kUserRecordLockOffset + n); }
