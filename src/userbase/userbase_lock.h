// Exclusion across processes on the user base and on the daily event. The
// locks are host locks on users.bbs beyond anything a DOS program can lock,
// so RemoteAccess's own sharing is untouched, and they go with the process
// however it ends.
#pragma once

#include <cstdint>

#include "core/file_access.h"

// Held by one node's daily event at a time. False (after a report line) when
// another node's event kept it through the whole wait: nothing is done then.
// Without a users.bbs there is nothing to exclude and it is true at once.
bool LockDailyEvent(DosFile& lock);

// The pack holds the user base alone (exclusive); every other writer of the
// user base holds it together with the others. Taking it finishes first
// what an interrupted pack left behind. False (after a report line) when it
// is not to be had: the caller does nothing to the user base then.
bool LockUserBase(DosFile& lock, bool exclusive);

// Either lock goes with its file.
void ReleaseLock(DosFile& lock);

// The user base held shared and the files a task reads under it. Whatever it
// holds is closed, and the lock given up, when it goes out of scope, so an
// open that fails half way leaves nothing behind.
class SharedUserBase {
 public:
  SharedUserBase() = default;
  SharedUserBase(const SharedUserBase&) = delete;
  SharedUserBase& operator=(const SharedUserBase&) = delete;
  ~SharedUserBase() { Release(); }

  // Takes the lock; false (after its report) when it is not to be had.
  bool Lock() { return LockUserBase(lock_, false); }
  // users.bbs, which must exist, and 30_days.bbs, made when missing, opened
  // with DenyNone; false after the open's report.
  bool OpenUsers();
  bool OpenActivity();
  DosFile& Users() { return users_; }
  DosFile& Activity() { return activity_; }
  // Closes the files; the lock stays.
  void CloseFiles();
  // The files, then the lock.
  void Release();

 private:
  DosFile lock_, users_, activity_;
};

// User n's own lock, held alone by whoever re-reads and writes that record
// (on users.bbs as the writer opened it, beyond 4 GiB like the others). 0, or
// kLockViolation when another holder kept it through the wait.
int LockUserRecord(DosFile& users, uint32_t n, int maxMilliseconds);
void UnlockUserRecord(DosFile& users, uint32_t n);

// The pack's record that its backups are complete and the rewrite has
// begun; while it is there, the backups are the user base.
struct PackMark {
  uint64_t backupBytes[4] = {};  // users, usersxi, lastread, 30_days; with the flag below
  uint8_t present = 0;           // bit n: file n was backed up
};
void WritePackMark(const PackMark& mark);
void RemovePackMark();
// Puts the user base and its side files back from the backups the mark
// names, rebuilds the name index and removes the mark. False (after a report
// line) when a backup is not what the mark says; everything stays as it is.
bool RestoreFromPackBackups();
bool PackMarkExists();
