#include "setup/user_store.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "core/cp437.h"
#include "core/dates.h"
#include "core/file_access.h"
#include "core/state.h"
#include "setup/menu_engine.h"
#include "setup/notice_box.h"
#include "ui/screen.h"
#include "userbase/user_merge.h"
#include "userbase/userbase_lock.h"

namespace {

const auto kUserBaseFullText =
    "Die Userbase hat inzwischen 65536 User, mehr nimmt sie nicht auf: der neue User wurde nicht "
    "gespeichert"_cp;
const auto kUserGoneText = "Diesen User gibt es in der Userbase nicht mehr"_cp;
const auto kUserTwiceText = "Diesen User gibt es jetzt mehrmals in der Userbase"_cp;
const auto kRecordBusyText =
    "Der User ist von einem anderen Programm gesperrt: nichts geschrieben, die Änderung bleibt erhalten"_cp;
const auto kRecordWaitText = "Der User wird gerade von einem anderen Programm geschrieben - warte ..."_cp;
const auto kBaseBusyText = "Userbase gesperrt: nichts geschrieben, die Änderung bleibt erhalten"_cp;
const auto kConflictText = ": diese Felder hat ein anderes Programm inzwischen auch geändert"_cp;

// A node holds a record for one write; a sysop should not wait longer.
constexpr int kRecordWaitMilliseconds = 4000;
// A user that keeps moving under the save (packs in a row) is given up.
constexpr int kStoreAttempts = 8;

// Where each date and its century lie in the record.
struct DatePlace {
  String<8> UserRecord::*text;
  String<2> UserRecord::*century;
};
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
  int century = (year / 100) % 100;
  return std::string{static_cast<char>('0' + century / 10), static_cast<char>('0' + century % 10)};
}

// An existing user: each date the sysop changed takes its century along.
void UpdateEditedCenturies(UserRecord& user, const UserRecord& loaded) {
  for (UserDate date : kAllDates) {
    if (!CarriesCentury(user, date) || DateOf(user, date).view() == DateOf(loaded, date).view()) continue;
    std::string century = CenturyOfDate(DateOf(user, date).view(), date);
    if (!century.empty()) SetCentury(user, date, century);
  }
}

// The sysop's record, the pattern of what this board keeps in a record.
bool ReadSysopRecord(UserRecord& sysop) {
  if (SysopName.empty() || !FileExists(UserBasePath(kUsersFile))) return false;
  DosFile users;
  if (OpenUserBaseFile(users, kUsersFile, kUserRecordSize, os::kModeDenyNone, kOpenExisting)) return false;
  RecordBlockReader reader;
  StartBlockReader(reader, users);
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

// Index entry n in one write; an index that ends before n is first filled up
// from users.bbs in the same write, so that no user is left without an entry.
void WriteIndexEntry(DosFile& users, uint32_t n, const UserRecord& user) {
  DosFile index;
  if (OpenUserBaseFile(index, kUsersIndexFile, kUserIndexRecordSize, os::kModeDenyNone, kOpenOrCreate)) return;
  uint32_t have = FileSizeRecords(index);
  uint32_t first = have < n ? have : n;
  std::vector<UserIndexRecord> entries;
  if (first < n) {
    RecordBlockReader reader;
    StartBlockReader(reader, users, first);
    UserRecord other;
    while (first + entries.size() < n && ReadNextUser(reader, other)) entries.push_back(MakeUserIndexRecord(other));
    entries.resize(n - first, UserIndexRecord{0xFFFFFFFFu, 0xFFFFFFFFu});
  }
  entries.push_back(MakeUserIndexRecord(user));
  SeekRecord(index, first);
  WriteRecords(index, entries.data(), entries.size());
  CloseFile(index);
}

bool SameIndexEntry(const UserRecord& a, const UserRecord& b) {
  UserIndexRecord x = MakeUserIndexRecord(a), y = MakeUserIndexRecord(b);
  return x.nameCrc == y.nameCrc && x.handleCrc == y.handleCrc;
}

// A record a node is writing is waited for a moment, and the help row says so.
bool LockRecordForTheSetup(DosFile& users, uint32_t n) {
  if (LockUserRecord(users, n, 0) == 0) return true;
  SaveArea(0, HelpRow(), kScreenColumns, 1);
  WriteField(kRecordWaitText, 0, HelpRow(), kScreenColumns);
  PresentScreen();
  bool locked = LockUserRecord(users, n, kRecordWaitMilliseconds) == 0;
  RestoreArea();
  return locked;
}

bool AllAnswered(const std::vector<size_t>& conflicts, const std::vector<size_t>& answered) {
  for (size_t f : conflicts)
    if (std::find(answered.begin(), answered.end(), f) == answered.end()) return false;
  return true;
}

enum class Step { kWritten, kGone, kTwice, kBusy, kMoved, kAsk };

struct Attempt {
  uint32_t hint;
  const UserRecord& loaded;
  const UserRecord& edited;
  std::vector<size_t> answered;  // conflicts the sysop has decided
  bool editedWins = false;
  std::vector<size_t> conflicts;  // to ask about (kAsk)
  UserRecord written{};
  uint32_t at = 0;
};

// One go under the record's lock: find the user, re-read it, merge, write.
Step TryStore(DosFile& users, Attempt& a) {
  int64_t found = FindUserRecord(users, a.loaded, a.hint);
  if (found == kUserNotFound) return Step::kGone;
  if (found == kUserAmbiguous) return Step::kTwice;
  const uint32_t n = static_cast<uint32_t>(found);
  a.hint = n;
  if (!LockRecordForTheSetup(users, n)) return Step::kBusy;
  Step step = Step::kMoved;
  UserRecord stored;
  if (n < FileSizeRecords(users)) {
    ReadUser(users, n, stored);
    if (SameUser(stored, a.loaded)) step = Step::kAsk;
  }
  if (step == Step::kAsk) {
    a.conflicts = ConflictingFields(a.loaded, stored, a.edited);
    if (AllAnswered(a.conflicts, a.answered)) {
      a.written = MergeUser(a.loaded, stored, a.edited, a.editedWins);
      WriteUser(users, n, a.written);
      if (!SameIndexEntry(a.written, stored)) WriteIndexEntry(users, n, a.written);
      a.at = n;
      step = Step::kWritten;
    }
  }
  UnlockUserRecord(users, n);
  return step;
}

}  // namespace

bool CarriesCentury(const UserRecord& user, UserDate date) {
  const String<2>& century = user.*kDatePlaces[date].century;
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

void ShowUserNotFound(int64_t found, std::string_view what) {
  std::string text(found == kUserAmbiguous ? std::string_view(kUserTwiceText) : std::string_view(kUserGoneText));
  ShowNoticeBox(text + std::string(what));
}

bool LockUserBaseForTheSetup(DosFile& lock) {
  SetOutputWindow(1, HelpRow() + 1, kScreenColumns, HelpRow() + 1);
  bool locked = LockUserBase(lock, false);
  SetOutputWindow(1, 1, kScreenColumns, ScreenRows());
  return locked;
}

StoreOutcome StoreUserAsLoaded(uint32_t hint, const UserRecord& loaded, const UserRecord& edited,
                               UserRecord& written, uint32_t& at) {
  Attempt attempt{hint, loaded, edited};
  for (int tries = 0; tries < kStoreAttempts; ++tries) {
    DosFile lock, users;
    if (!LockUserBaseForTheSetup(lock)) {
      ShowNoticeBox(kBaseBusyText);
      return StoreOutcome::kKeepEditing;
    }
    if (OpenUserBaseFile(users, kUsersFile, kUserRecordSize, os::kModeDenyNone, kOpenExisting)) {
      ReleaseLock(lock);
      return StoreOutcome::kKeepEditing;
    }
    Step step = TryStore(users, attempt);
    CloseFile(users);
    // The sysop may take his time over a box; no pack waits for that.
    ReleaseLock(lock);
    switch (step) {
      case Step::kWritten:
        // Stored elsewhere than listed: a pack has moved the users.
        if (attempt.at != hint) Engine.userIndexValid = false;
        written = attempt.written;
        at = attempt.at;
        return StoreOutcome::kWritten;
      case Step::kGone:
      case Step::kTwice:
        Engine.userIndexValid = false;
        ShowUserNotFound(step == Step::kGone ? kUserNotFound : kUserAmbiguous, ": nichts geschrieben"_cp);
        return StoreOutcome::kNotWritten;
      case Step::kBusy:
        ShowNoticeBox(kRecordBusyText);
        return StoreOutcome::kKeepEditing;
      case Step::kMoved:
        continue;
      case Step::kAsk: {
        ConflictAnswer answer = AskConflict(loaded.name.str() + std::string(std::string_view(kConflictText)),
                                            FieldNames(attempt.conflicts));
        if (answer == ConflictAnswer::kBack) return StoreOutcome::kKeepEditing;
        attempt.answered = attempt.conflicts;
        attempt.editedWins = answer == ConflictAnswer::kMine;
        continue;
      }
    }
  }
  ShowNoticeBox(kRecordBusyText);
  return StoreOutcome::kKeepEditing;
}

bool StoreEditedUser() {
  if (Engine.editedUser < 0) {
    FillNewUserCenturies(CurrentUser);
    int32_t n = AppendUser(CurrentUser);
    if (n == kUserBaseFull) ShowNoticeBox(kUserBaseFullText);
    if (n < 0) return true;
    Engine.editedUser = n;
    Engine.loadedUser = CurrentUser;
    return true;
  }
  UpdateEditedCenturies(CurrentUser, Engine.loadedUser);
  UserRecord written;
  uint32_t at = 0;
  switch (StoreUserAsLoaded(static_cast<uint32_t>(Engine.editedUser), Engine.loadedUser, CurrentUser, written, at)) {
    case StoreOutcome::kKeepEditing:
      return false;
    case StoreOutcome::kNotWritten:
      return true;
    case StoreOutcome::kWritten:
      break;
  }
  // What is on disk now is what the editor has loaded.
  CurrentUser = written;
  Engine.loadedUser = written;
  Engine.editedUser = static_cast<int32_t>(at);
  return true;
}
