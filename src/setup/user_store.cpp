/*
 * Writes one user back while other programs may be changing the same base. SaveUserAsLoaded takes
 * the shared base lock, lets TryStore find, lock, re-read, merge and write the record, and
 * releases the base before it reports, repeating only when the record was no longer that user once
 * locked. The Attempt carries the last known record number and the result from one try to the
 * next. The rest keeps the two-digit centuries beside the four dates, for new users after the
 * pattern of the sysop's record and for edited ones after their own.
 */
#include "setup/user_store.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "core/dates.h"
#include "core/state.h"
#include "ui/screen.h"
#include "userbase/user_merge.h"
#include "userbase/userbase_lock.h"

namespace {

// A node holds a record for one write; a sysop should not wait longer.
constexpr int kRecordWaitMilliseconds = 4000;
// A user that keeps moving under the save (packs in a row) is given up.
constexpr int kStoreAttempts = 8;

// Where each date and its century lie in the record.
struct DatePlace {
  String<8> UserRecord::*text;
  String<2> UserRecord::*century;
};
// Indexed by UserDate, so the rows must stay in the order of that enum: kLastDate is row 0,
// kSubDate row 3.
constexpr DatePlace kDatePlaces[] = {
    {&UserRecord::lastDate, &UserRecord::lastDateCentury},
    {&UserRecord::firstDate, &UserRecord::firstDateCentury},
    {&UserRecord::birthDate, &UserRecord::birthDateCentury},
    {&UserRecord::subDate, &UserRecord::subDateCentury},
};
constexpr UserDate kAllDates[] = {kLastDate, kFirstDate, kBirthDate, kSubDate};

const String<8>& DateOf(const UserRecord& user, UserDate date) { return user.*kDatePlaces[date].text; }

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

void SetCentury(UserRecord& user, UserDate date, std::string_view century) {
  (user.*kDatePlaces[date].century).assign(century.substr(0, 2));
}

std::string TwoDigitCentury(int year) {
  // 1999 gives 19 and so "19"; 2026 gives "20".
  int century = (year / 100) % 100;
  return std::string{static_cast<char>('0' + century / 10), static_cast<char>('0' + century % 10)};
}

// The sysop's record, the pattern of what this board keeps in a record.
bool ReadSysopRecord(UserRecord& sysop) {
  // A missing base simply means there is no pattern; asking first keeps the open below from
  // reporting it as an error.
  if (SysopName.empty() || !FileExists(UserBasePath(kUsersFile))) return false;
  DosFile users;
  if (!OpenUserBaseFileOrReport(users, kUsersFile, kUserRecordSize, os::kModeDenyNone, kOpenExisting)) return false;
  RecordBlockReader reader;
  StartBlockReader(reader, users);
  // Without a match `sysop` keeps whatever was read last, so it may be used only when the result
  // is true.
  bool found = false;
  while (!found && ReadNextUser(reader, sysop)) found = IsSysopUser(sysop);
  CloseFile(users);
  return found;
}

// A new user keeps the centuries where the sysop's record does; a field that
// holds no date yet gets today's century.
void FillNewUserCenturies(UserRecord& user) {
  UserRecord sysop;
  if (!ReadSysopRecord(sysop)) return;
  for (UserDate date : kAllDates) {
    if (!CarriesCentury(sysop, date)) continue;
    std::string century = CenturyOfDate(DateOf(user, date).view(), date);
    SetCentury(user, date, century.empty() ? TwoDigitCentury(Today().year) : century);
  }
}

void StoreIndexEntry(DosFile& users, uint32_t n, const UserRecord& user) {
  DosFile index;
  // By now the user record is written, and it stays written if the index cannot be opened. A
  // missing index is created; `users` is handed on so that a short one can be filled up to entry
  // `n`.
  if (!OpenUserBaseFileOrReport(index, kUsersIndexFile, kUserIndexRecordSize, os::kModeDenyNone, kOpenOrCreate)) return;
  WriteUserIndexEntry(index, users, n, user);
  CloseFile(index);
}

// Only the checksums of name and handle are compared, so a new location or call count leaves the
// index file alone.
bool SameIndexEntry(const UserRecord& a, const UserRecord& b) {
  UserIndexRecord x = MakeUserIndexRecord(a), y = MakeUserIndexRecord(b);
  return x.nameCrc == y.nameCrc && x.handleCrc == y.handleCrc;
}

// A record a node is writing is waited for a moment, and the caller is told.
bool LockRecordForTheSetup(DosFile& users, uint32_t n, void (*waiting)(bool)) {
  // The first try does not wait, so the notice appears only when the record is really held. Every
  // true is followed by a false, also when the wait fails.
  if (LockUserRecord(users, n, 0) == 0) return true;
  if (waiting) waiting(true);
  bool locked = LockUserRecord(users, n, kRecordWaitMilliseconds) == 0;
  if (waiting) waiting(false);
  return locked;
}

bool AllAnswered(const std::vector<size_t>& conflicts, const std::vector<size_t>& answered) {
  // No conflicts at all also gives true, which lets an ordinary save write on its first try. One
  // field beyond those answered gives false, and the sysop is asked again.
  for (size_t f : conflicts)
    if (std::find(answered.begin(), answered.end(), f) == answered.end()) return false;
  return true;
}

enum class Step { kWritten, kGone, kTwice, kBusy, kMovedMeanwhile, kAsk };

// `hint` follows the user from try to try, while `request.hint` stays what the caller gave. The
// request is held by reference and must outlive the attempt.
struct Attempt {
  const UserSaveRequest& request;
  uint32_t hint;
  UserSaveResult result;
};

// One go under the record's lock: find the user, re-read it, merge, write.
Step TryStore(DosFile& users, Attempt& a) {
  const UserRecord& loaded = a.request.loaded;
  int64_t found = FindUserRecord(users, loaded, a.hint);
  if (found == kUserNotFound) return Step::kGone;
  if (found == kUserAmbiguous) return Step::kTwice;
  const uint32_t n = static_cast<uint32_t>(found);
  a.hint = n;
  if (!LockRecordForTheSetup(users, n, a.request.waiting)) return Step::kBusy;
  Step step = Step::kMovedMeanwhile;
  UserRecord stored;
  // The search ran before the record was locked, so what it found is checked again under the lock:
  // the record must still exist and still be this user. Otherwise nothing is written and the
  // caller searches anew.
  if (n < FileSizeRecords(users)) {
    ReadUser(users, n, stored);
    if (SameUser(stored, loaded)) step = Step::kAsk;
  }
  if (step == Step::kAsk) {
    // kAsk stands until the conflicts prove to be answered; only then does the write turn it into
    // kWritten.
    a.result.conflicts = ConflictingFields(loaded, stored, a.request.edited);
    if (AllAnswered(a.result.conflicts, a.request.answered)) {
      a.result.written = MergeUser(loaded, stored, a.request.edited, a.request.editedWins);
      WriteUser(users, n, a.result.written);
      // Compared with the record on disk, not with `loaded`, since the entry has to follow what is
      // being replaced.
      if (!SameIndexEntry(a.result.written, stored)) StoreIndexEntry(users, n, a.result.written);
      a.result.at = n;
      // Compares every byte, reserved ones included. If a node has counted a call since loading,
      // the bytes differ and the outcome is kMerged.
      a.result.outcome = std::memcmp(&stored, &loaded, sizeof stored) == 0 ? UserSave::kStored : UserSave::kMerged;
      step = Step::kWritten;
    }
  }
  // Reached by every path that got the lock, written or not.
  UnlockUserRecord(users, n);
  return step;
}

}  // namespace

bool CarriesCentury(const UserRecord& user, UserDate date) {
  const String<2>& century = user.*kDatePlaces[date].century;
  // Characters count from 1. Asking for two digits keeps other bytes at this place, "AB" for
  // instance, from being taken for a century and overwritten.
  return century.length == 2 && IsDigit(century.at(1)) && IsDigit(century.at(2));
}

std::string CenturyOfDate(std::string_view text, UserDate date) {
  if (!IsValidDateText(text)) return {};
  DateRec day = TextToDate(text);
  DateRec today = Today();
  if (date != kSubDate) {
    PutIntoPastCentury(day, today);
    return TwoDigitCentury(day.year);
  }
  // A subscription runs out within fifty years either way.
  day.year = static_cast<int16_t>(today.year - today.year % 100 + day.year % 100);
  if (day.year > today.year + 50) day.year = static_cast<int16_t>(day.year - 100);
  if (day.year < today.year - 50) day.year = static_cast<int16_t>(day.year + 100);
  return TwoDigitCentury(day.year);
}

bool LockUserBaseForTheSetup(SharedUserBase& base) {
  SetOutputWindow(1, ScreenRows(), kScreenColumns, ScreenRows());
  bool locked = base.Lock();
  // Set to the whole screen whether or not the lock was got, and not to whatever window was in use
  // before.
  SetOutputWindow(1, 1, kScreenColumns, ScreenRows());
  return locked;
}

void UpdateEditedCenturies(UserRecord& user, const UserRecord& loaded) {
  for (UserDate date : kAllDates) {
    // An unchanged date keeps its century as stored, even if today's date would now suggest
    // another.
    if (!CarriesCentury(user, date) || DateOf(user, date).view() == DateOf(loaded, date).view()) continue;
    std::string century = CenturyOfDate(DateOf(user, date).view(), date);
    if (!century.empty()) SetCentury(user, date, century);
  }
}

int32_t AppendNewUser(UserRecord& user) {
  FillNewUserCenturies(user);
  return AppendUser(user);
}

UserSaveResult SaveUserAsLoaded(const UserSaveRequest& request) {
  Attempt attempt{request, request.hint, {}};
  for (int tries = 0; tries < kStoreAttempts; ++tries) {
    SharedUserBase base;
    if (!LockUserBaseForTheSetup(base)) return {UserSave::kBaseBusy};
    if (!base.OpenUsers()) return {UserSave::kNotOpened};
    Step step = TryStore(base.Users(), attempt);
    // The sysop may take his time over a box; no pack waits for that.
    base.Release();
    switch (step) {
      case Step::kWritten:
        // Compared with the caller's number, because attempt.hint has already moved along with the
        // user.
        if (attempt.result.at != request.hint) attempt.result.outcome = UserSave::kMoved;
        return attempt.result;
      case Step::kGone: return {UserSave::kGone};
      case Step::kTwice: return {UserSave::kTwice};
      case Step::kBusy: return {UserSave::kRecordBusy};
      case Step::kAsk:
        attempt.result.outcome = UserSave::kConflict;
        return attempt.result;
      case Step::kMovedMeanwhile: continue;
    }
  }
  // All tries found the record changed between search and lock; nothing was written, and the
  // caller sees it as a busy record.
  return {UserSave::kRecordBusy};
}
