#include "setup/user_store.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "core/cp437.h"
#include "core/dates.h"
#include "core/file_access.h"
#include "core/state.h"
#include "setup/menu_engine.h"
#include "setup/notice_box.h"
#include "userbase/userbase_lock.h"

namespace {

const auto kUserBaseChangedText =
    "Die Userbase wurde inzwischen verändert: der User wurde nicht gespeichert"_cp;
const auto kUserBaseFullText =
    "Die Userbase hat inzwischen 65536 User, mehr nimmt sie nicht auf: der neue User wurde nicht "
    "gespeichert"_cp;

// Where each date and its century lie in the record.
struct DatePlace {
  size_t text, century;
};
constexpr DatePlace kDatePlaces[] = {
    {offsetof(UserRecord, lastDate), 985},
    {offsetof(UserRecord, firstDate), 988},
    {offsetof(UserRecord, birthDate), 991},
    {offsetof(UserRecord, subDate), 994},
};
constexpr UserDate kAllDates[] = {kLastDate, kFirstDate, kBirthDate, kSubDate};

const uint8_t* Bytes(const UserRecord& user) { return reinterpret_cast<const uint8_t*>(&user); }
uint8_t* Bytes(UserRecord& user) { return reinterpret_cast<uint8_t*>(&user); }

const String<8>& DateOf(const UserRecord& user, UserDate date) {
  return *reinterpret_cast<const String<8>*>(Bytes(user) + kDatePlaces[date].text);
}

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

void SetCentury(UserRecord& user, UserDate date, std::string_view century) {
  uint8_t* field = Bytes(user) + kDatePlaces[date].century;
  field[0] = 2;
  field[1] = static_cast<uint8_t>(century[0]);
  field[2] = static_cast<uint8_t>(century[1]);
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

// Record n is still the user that was loaded: same name, and every byte the
// sysop left alone as it was read.
bool StillTheLoadedUser(const UserRecord& onDisk, const UserRecord& loaded, const UserRecord& changed) {
  if (onDisk.name.view() != loaded.name.view()) return false;
  const uint8_t *disk = Bytes(onDisk), *was = Bytes(loaded), *now = Bytes(changed);
  for (size_t i = 0; i < sizeof(UserRecord); ++i)
    if (now[i] == was[i] && disk[i] != was[i]) return false;
  return true;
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

bool IndexEntryChanged(const UserRecord& loaded, const UserRecord& changed) {
  UserIndexRecord was = MakeUserIndexRecord(loaded), now = MakeUserIndexRecord(changed);
  return was.nameCrc != now.nameCrc || was.handleCrc != now.handleCrc;
}

}  // namespace

bool CarriesCentury(const UserRecord& user, UserDate date) {
  const uint8_t* field = Bytes(user) + kDatePlaces[date].century;
  return field[0] == 2 && IsDigit(field[1]) && IsDigit(field[2]);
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

bool WriteUserInPlace(uint32_t n, const UserRecord& loaded, const UserRecord& changed) {
  DosFile lock;
  if (!LockUserBase(lock, false)) return false;
  DosFile users;
  bool written = false;
  if (!OpenUserBaseFile(users, kUsersFile, kUserRecordSize, os::kModeDenyNone, kOpenExisting)) {
    UserRecord onDisk;
    bool same = n < FileSizeRecords(users);
    if (same) {
      ReadUser(users, n, onDisk);
      same = StillTheLoadedUser(onDisk, loaded, changed);
    }
    if (same) {
      WriteUser(users, n, changed);
      if (IndexEntryChanged(loaded, changed)) WriteIndexEntry(users, n, changed);
      written = true;
    } else {
      ShowNoticeBox(kUserBaseChangedText);
      Engine.userIndexValid = false;
    }
    CloseFile(users);
  }
  ReleaseLock(lock);
  return written;
}

void StoreEditedUser() {
  if (Engine.editedUser < 0) {
    FillNewUserCenturies(CurrentUser);
    int32_t n = AppendUser(CurrentUser);
    if (n == kUserBaseFull) ShowNoticeBox(kUserBaseFullText);
    if (n < 0) return;
    Engine.editedUser = n;
  } else {
    UpdateEditedCenturies(CurrentUser, Engine.loadedUser);
    if (!WriteUserInPlace(static_cast<uint32_t>(Engine.editedUser), Engine.loadedUser, CurrentUser)) return;
  }
  Engine.loadedUser = CurrentUser;
}
