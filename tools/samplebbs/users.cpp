// The user base: users.bbs, usersidx.bbs, usersxi.bbs, lastread.bbs and
// 30_days.bbs, as they lie the morning after a night's event (sorted by
// name, the sysop first, every xiRecord its record number) plus the users
// who called for the first time since (at the end, without activity record).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "core/dates.h"
#include "core/helpers.h"
#include "core/setup_config.h"
#include "samplebbs/samplebbs.h"
#include "userbase/user_record.h"

namespace {

// Builds a made-up user base in memory and writes it as five parallel record files. One sysop and
// a set of random callers are made first and sorted with the sysop kept in front; newcomers are
// appended after the sort, and a single loop then turns the list into records. Totals are drawn
// before the daily activity, which is cut to fit them. Randomness comes from the shared generator
// in bbs, so adding, dropping or reordering a draw changes everything made after it.
const std::vector<std::string> kHandleWords = {
    "Blackbird", "Zwerg",    "Nachteule", "Modemfan", "Phoenix",  "Cyberwolf", "Sysfux",  "Byteknacker",
    "Nightowl",  "Falke",    "Terminator", "Wizard",  "Hacker",   "Pirat",     "Krümel",  "Tüftler",
    "Ghost",     "Lonestar", "Speedy",    "Schlumpf", "Maverick", "Dragon",    "Orbit",   "Amiga-Fan"};

constexpr int kSysopLevel = 32000;

// One user on the way to the files. The two records are not cleared by default: the makers zero
// the user record and MakeActivity zeroes the activity.
struct Person {
  UserRecord user;
  ActivityRecord activity;
  // False leaves the user out of the activity file, which is harmless to the numbering only for
  // users at the end of the list.
  bool hasActivity = true;
  bool sortedPart = true;  // false: a first call since the last event
};

int32_t TodayNumber(const SampleBbs& bbs) {
  DateRec today{static_cast<int16_t>(bbs.todayYear), static_cast<int16_t>(bbs.todayMonth),
                static_cast<int16_t>(bbs.todayDay), -1};
  return DayNumber(today);
}

// The four dates of a user. From RemoteAccess 2.60 on the century of each
// lies in a string[2] of the record's former free space.
enum UserDate { kLastDate, kFirstDate, kBirthDate, kSubDate };
// Offsets from the start of the user record, in the order of UserDate. They lie 3 bytes apart, the
// length byte and two digits of a String<2>.
constexpr size_t kCenturyOffsets[] = {985, 988, 991, 994};
static_assert(kCenturyOffsets[0] >= offsetof(UserRecord, reserved968) &&
              kCenturyOffsets[3] + sizeof(String<2>) <= sizeof(UserRecord));

void SetDate(const SampleBbs& bbs, UserRecord& u, UserDate which, const DateRec& date) {
  String<8>* fields[] = {&u.lastDate, &u.firstDate, &u.birthDate, &u.subDate};
  // The table must follow the order of UserDate, as which is used as the index.
  fields[which]->assign(DateToText(date));
  if (bbs.options.raVersion < 260) return;
  String<2> century{};
  // The text field has no room for the century, so it goes separately: 1994 / 100 gives "19".
  century.assign(TwoDigits(static_cast<uint16_t>(date.year / 100)));
  std::memcpy(u.reserved968 + (kCenturyOffsets[which] - offsetof(UserRecord, reserved968)), &century, sizeof century);
}

void SetDate(const SampleBbs& bbs, UserRecord& u, UserDate which, int32_t dayNumber) {
  SetDate(bbs, u, which, DateFromDayNumber(dayNumber));
}

// A skewed count: most users small, a few very large (log-uniform).
int Skewed(SampleBbs& bbs, int maximum) {
  double u = static_cast<double>(bbs.Uniform(0, 1000000)) / 1000000.0;
  // Squaring u pushes the draws towards zero. With a maximum of 1500, u = 0.5 gives exp(0.25 * ln
  // 1501) = 6.2, cut to 6, so the result is 5; u = 0 gives 0. A maximum of 0 gives 0 as well.
  return static_cast<int>(std::exp(u * u * std::log(maximum + 1.0))) - 1;
}

void Assign(String<35>& field, const std::string& utf8) { field.assign(cp437::FromUtf8(utf8)); }

// Draws until a name is new, records it in taken and reports the sex through female. Names are
// compared in UTF-8, before conversion.
std::string UniqueName(SampleBbs& bbs, std::set<std::string>& taken, bool& female) {
  for (;;) {
    female = bbs.Chance(0.4);
    const std::string& first = bbs.Pick(female ? FemaleFirstNames() : FirstNames());
    // The joint pool holds female names too, so a draw from it has to be looked up. In all about
    // 64 of 100 callers are female: 0.4 + 0.6 * 36/90.
    if (!female) female = std::find(FemaleFirstNames().begin(), FemaleFirstNames().end(), first) != FemaleFirstNames().end();
    std::string name = first + " " + bbs.Pick(LastNames());
    if (taken.insert(name).second) return name;
    // A second try with a middle initial and a new last name, before the first name is drawn
    // again.
    std::string withInitial = first + " " + static_cast<char>('A' + bbs.Uniform(0, 25)) + ". " + bbs.Pick(LastNames());
    if (taken.insert(withInitial).second) return withInitial;
  }
}

// Gives 9 to 13 characters, from "030-10000" to "09999-9999999".
std::string Phone(SampleBbs& bbs) {
  std::string phone = "0";
  phone += std::to_string(bbs.Uniform(30, 9999));
  phone += '-';
  phone += std::to_string(bbs.Uniform(10000, 9999999));
  return phone;
}

// Expects a zeroed record and has to run before the caller's own settings: it assigns both
// attribute bytes whole and blanks the birth date, so flags or a birth date set earlier would be
// lost.
void FillCommonFields(SampleBbs& bbs, UserRecord& u) {
  u.screenWidth = 80;
  u.screenLength = static_cast<uint16_t>(bbs.Chance(0.8) ? 24 : 49);
  u.defaultProtocol = bbs.Chance(0.85) ? 'Z' : 'Y';
  u.language = 1;
  u.dateFormat = static_cast<uint8_t>(bbs.Chance(0.6) ? 1 : 0);
  u.group = 1;
  u.attribute = static_cast<uint8_t>(kUserClearScreen | kUserPagePausing | (bbs.Chance(0.9) ? kUserAnsi : 0) |
                                     (bbs.Chance(0.5) ? kUserFullScreenEditor : 0));
  u.attribute2 = static_cast<uint8_t>((bbs.Chance(0.6) ? kUserHotKeys : 0) | (bbs.Chance(0.2) ? kUserAvatar : 0) |
                                      (bbs.Chance(0.5) ? kUserFullScreenViewer : 0));
  // Only the four low flags of the first byte are drawn at random.
  u.flags[0] = static_cast<uint8_t>(bbs.Uniform(0, 255) & 0x0F);
  u.passwordCrc = NameCrc32(std::to_string(bbs.Uniform(1000, 999999)));
  u.dataPhone.assign(Phone(bbs));
  u.voicePhone.assign(Phone(bbs));
  u.lastTime.assign(TwoDigits(static_cast<uint16_t>(bbs.Uniform(0, 23))) + ":" +
                    TwoDigits(static_cast<uint16_t>(bbs.Uniform(0, 59))));
  u.msgArea = static_cast<uint16_t>(bbs.Uniform(1, 20));
  u.fileArea = static_cast<uint16_t>(bbs.Uniform(1, 40));
  // This blank form stays for users who give no birth date.
  u.birthDate.assign("  -  -  ");
  // RemoteAccess keeps more in the bytes this system does not read.
  if (bbs.Chance(0.1))
    for (uint8_t& b : u.reserved487) b = static_cast<uint8_t>(bbs.Uniform(0, 255));
}

void SetBirthDate(SampleBbs& bbs, UserRecord& u, int32_t today, bool birthdayToday) {
  if (!birthdayToday && bbs.Chance(0.15)) return;  // no birth date given
  // An age of about 16 to 70 years, counted in years of 365 days.
  DateRec d = DateFromDayNumber(today - bbs.Uniform(16 * 365, 70 * 365));
  if (birthdayToday) {
    d.month = static_cast<int16_t>(bbs.todayMonth);
    d.day = static_cast<int16_t>(bbs.todayDay);
    // 29 February exists only in leap years, so the year is moved back to a multiple of four: 1971
    // becomes 1968.
    if (d.month == 2 && d.day == 29) d.year = static_cast<int16_t>(d.year - d.year % 4);
  }
  SetDate(bbs, u, kBirthDate, d);
}

// Thirty days of activity that fit the user's totals; today's growth is not
// booked yet, so the first update of the day books it.
void MakeActivity(SampleBbs& bbs, Person& p, int32_t today, int32_t lastCall, int callsToday) {
  UserRecord& u = p.user;
  ActivityRecord& a = p.activity;
  std::memset(&a, 0, sizeof a);
  int rate = bbs.Uniform(5, 90);  // percent of days with a call
  bool poster = u.msgsPosted > 0;
  // What is still to be shared out over the days. Taking each day's figures from these keeps the
  // sum of the thirty days within the user's totals. Today's calls are held back, as no day slot
  // stands for today.
  int32_t callsLeft = u.noCalls - callsToday, msgsLeft = u.msgsPosted, upLeft = u.uploads, downLeft = u.downloads;
  int32_t upKLeft = u.uploadsK, downKLeft = u.downloadsK;
  for (int k = 0; k < 30; ++k) {
    // Slot 0 is yesterday and slot 29 lies thirty days back.
    int32_t day = today - 1 - k;
    // The day of the last call must show a call and later days none; earlier days follow the
    // user's rate. If the last call was today, all thirty days go by the rate.
    bool called = day == lastCall || (day < lastCall && bbs.Uniform(1, 100) <= rate);
    if (!called || callsLeft <= 0) continue;
    int calls = std::min<int32_t>(callsLeft, bbs.Uniform(1, 3));
    int msgs = poster ? std::min<int32_t>(msgsLeft, bbs.Uniform(0, 4)) : 0;
    int ups = std::min<int32_t>(upLeft, bbs.Chance(0.15) ? bbs.Uniform(1, 3) : 0);
    int downs = std::min<int32_t>(downLeft, bbs.Chance(0.6) ? bbs.Uniform(1, 6) : 0);
    int upK = std::min<int32_t>(upKLeft, ups * bbs.Uniform(50, 1500));
    int downK = std::min<int32_t>(downKLeft, downs * bbs.Uniform(50, 1500));
    a.dayCalls[k] = static_cast<uint8_t>(calls);
    a.dayMsgs[k] = static_cast<uint8_t>(msgs);
    a.dayUploads[k] = static_cast<uint8_t>(ups);
    a.dayDownloads[k] = static_cast<uint8_t>(downs);
    // The fields have 16 bits. The draws above reach at most 6 * 1500 = 9000, so the limit matters
    // only if those ranges grow.
    a.dayUploadsK[k] = static_cast<uint16_t>(std::min(upK, 65535));
    a.dayDownloadsK[k] = static_cast<uint16_t>(std::min(downK, 65535));
    callsLeft -= calls;
    msgsLeft -= msgs;
    upLeft -= ups;
    downLeft -= downs;
    upKLeft -= upK;
    downKLeft -= downK;
  }
  // The totals as of the last booking. With 120 calls, 2 of them today, 118 is stored and the next
  // update finds a growth of 2. The other totals are stored in full and show no growth.
  a.lastCalls = static_cast<uint16_t>(u.noCalls - callsToday);
  a.lastMsgs = u.msgsPosted;
  a.lastUploads = static_cast<uint16_t>(u.uploads);
  a.lastDownloads = static_cast<uint16_t>(u.downloads);
  a.lastUploadsK = u.uploadsK;
  a.lastDownloadsK = u.downloadsK;
}

// The caller must put this person first in the list, since the sort leaves the first entry in
// place.
Person MakeSysop(SampleBbs& bbs, int32_t today) {
  Person p;
  std::memset(&p.user, 0, sizeof p.user);
  UserRecord& u = p.user;
  Assign(u.name, kSampleSysopName);
  Assign(u.handle, "Sysop");
  u.location.assign(cp437::FromUtf8("Pinneberg"));
  FillCommonFields(bbs, u);
  u.security = kSysopLevel;
  std::memset(u.flags, 0xFF, sizeof u.flags);
  u.attribute |= kUserNoKill;
  SetDate(bbs, u, kFirstDate, today - 9 * 365);
  SetDate(bbs, u, kLastDate, today);
  SetDate(bbs, u, kSubDate, today + 3650);
  SetDate(bbs, u, kBirthDate, today - 47 * 365 - 100);
  u.noCalls = 4000 + bbs.Uniform(0, 3000);
  u.msgsPosted = static_cast<uint16_t>(2000 + bbs.Uniform(0, 2000));
  u.uploads = 1500 + bbs.Uniform(0, 500);
  u.downloads = 300 + bbs.Uniform(0, 300);
  u.uploadsK = u.uploads * 600;
  u.downloadsK = u.downloads * 450;
  u.sex = 1;
  // The last call is today and two calls are still to be booked.
  MakeActivity(bbs, p, today, today, 2);
  return p;
}

// Works from the dates to the counts to the activity, each step limited by the one before: the
// last call is not before the first, and messages and downloads are bounded by the number of
// calls.
Person MakeCaller(SampleBbs& bbs, std::set<std::string>& taken, int32_t today, bool birthdayToday) {
  Person p;
  std::memset(&p.user, 0, sizeof p.user);
  UserRecord& u = p.user;
  bool female = false;
  Assign(u.name, UniqueName(bbs, taken, female));
  u.sex = static_cast<uint8_t>(bbs.Chance(0.1) ? 0 : female ? 2 : 1);
  if (bbs.Chance(0.35)) Assign(u.handle, bbs.Pick(kHandleWords) + (bbs.Chance(0.3) ? std::to_string(bbs.Uniform(1, 99)) : ""));
  u.location.assign(cp437::FromUtf8(bbs.Pick(Cities())));
  FillCommonFields(bbs, u);
  SetBirthDate(bbs, u, today, birthdayToday);

  // Member since up to nine years; the last call mostly recent.
  int32_t first = today - bbs.Uniform(1, 9 * 365);
  // Without the limit, somebody who joined ten days ago could have last called years ago.
  int32_t sinceLast = std::min<int32_t>(today - first, Skewed(bbs, 1500));
  SetDate(bbs, u, kFirstDate, first);
  SetDate(bbs, u, kLastDate, today - sinceLast);
  // Members of less than a year count as one year, so the range of calls does not shrink to
  // nothing.
  int years = std::max(1, (today - first) / 365);
  u.noCalls = 1 + Skewed(bbs, 400 * years);
  // The cap keeps the value within the 16-bit field.
  u.msgsPosted = static_cast<uint16_t>(bbs.Chance(0.4) ? Skewed(bbs, std::min(60000, 5 * u.noCalls)) : 0);
  u.downloads = Skewed(bbs, 4 * u.noCalls);
  u.uploads = bbs.Chance(0.3) ? Skewed(bbs, u.downloads / 2 + 1) : 0;
  u.downloadsK = u.downloads * bbs.Uniform(80, 1200);
  u.uploadsK = u.uploads * bbs.Uniform(80, 1500);
  u.credit = bbs.Chance(0.1) ? bbs.Uniform(10, 500) * 10 : 0;
  u.lastDobCheck = static_cast<uint8_t>(bbs.Uniform(0, 30));
  // One byte wide, so the count stops at 255.
  u.lastPwdChange = static_cast<uint8_t>(std::min(u.noCalls, 255));

  // Repeated entries are weights: level 20 comes up in 3 of 9 draws, level 10 in 1 of 9.
  static const uint16_t levels[] = {10, 20, 20, 20, 50, 50, 100, 100, 200};
  u.security = levels[bbs.Uniform(0, 8)];
  if (u.noCalls > 500 && bbs.Chance(0.3)) u.security = 200;
  if (bbs.Chance(0.05)) u.attribute |= kUserDeleted;
  if (bbs.Chance(0.03)) u.attribute2 |= kUserHidden;
  if (bbs.Chance(0.05)) u.attribute |= kUserNoKill;
  if (bbs.Chance(0.1)) SetDate(bbs, u, kSubDate, today + bbs.Uniform(-200, 700));

  // The first call lies at least a day back, so one call has to remain for the time before today.
  // A user with a single call gets 0 here.
  int callsToday = sinceLast == 0 ? std::min(u.noCalls - 1, bbs.Uniform(1, 3)) : 0;
  MakeActivity(bbs, p, today, today - sinceLast, std::max(0, callsToday));
  return p;
}

// Called for the first time yesterday: RemoteAccess appended them after the
// last event, so they have no activity record yet.
Person MakeNewcomer(SampleBbs& bbs, std::set<std::string>& taken, int32_t today) {
  // Starts from an ordinary caller and then overwrites what does not suit a new user. The activity
  // made along the way is not written.
  Person p = MakeCaller(bbs, taken, today, false);
  UserRecord& u = p.user;
  u.attribute &= static_cast<uint8_t>(~kUserDeleted);
  SetDate(bbs, u, kFirstDate, today - 1);
  SetDate(bbs, u, kLastDate, today - bbs.Uniform(0, 1));
  u.noCalls = bbs.Uniform(1, 3);
  u.msgsPosted = static_cast<uint16_t>(bbs.Uniform(0, 1));
  u.uploads = 0;
  u.uploadsK = 0;
  u.downloads = bbs.Uniform(0, 4);
  u.downloadsK = u.downloads * bbs.Uniform(80, 900);
  // The same level that the system generator enters in config.ra for new users.
  u.security = 10;
  p.hasActivity = false;
  p.sortedPart = false;
  return p;
}

template <class T>
void WriteRecordFile(const SampleBbs& bbs, std::string_view name, const std::vector<T>& records) {
  // Writes the records as they lie in memory, so T must be a plain packed type or bytes. An empty
  // list gives an empty file.
  WriteHostFile(bbs.msgBaseDir + "/" + std::string(name), records.data(), records.size() * sizeof(T));
}

std::vector<uint8_t> ExtraInformation(SampleBbs& bbs) {
  std::vector<uint8_t> xi(kUserXiRecordSize, 0);
  // Some of RemoteAccess's extra information: a few filled bytes.
  for (int k = 0; k < 8; ++k) xi[static_cast<size_t>(bbs.Uniform(0, 199))] = static_cast<uint8_t>(bbs.Uniform(1, 255));
  return xi;
}

std::vector<uint8_t> LastReadPointers(SampleBbs& bbs, const UserRecord& u) {
  std::vector<uint8_t> pointers(kLastReadRecordSize, 0);
  // Half of those who never posted have read nothing: all their pointers stay 0.
  if (u.msgsPosted == 0 && bbs.Chance(0.5)) return pointers;
  for (int area = 0; area < 200; ++area) {
    if (!bbs.Chance(0.1)) continue;
    uint16_t value = static_cast<uint16_t>(bbs.Uniform(1, 5000));
    // Two bytes per area, low byte first; 200 areas need 400 bytes of the record.
    pointers[area * 2] = static_cast<uint8_t>(value);
    pointers[area * 2 + 1] = static_cast<uint8_t>(value >> 8);
  }
  return pointers;
}

// Needs at least the sysop in the list, as the range starts at the second entry. Larger key values
// come first, and people with equal keys keep the order in which they were made.
void SortByName(std::vector<Person>& people, const SetupConfig& config) {
  std::stable_sort(people.begin() + 1, people.end(), [&](const Person& a, const Person& b) {
    return SortKeyValue(MakeSortKey(a.user, config.SortOrder, config.SecondarySortOrder).bytes) >
           SortKeyValue(MakeSortKey(b.user, config.SortOrder, config.SecondarySortOrder).bytes);
  });
}

void Users(SampleBbs& bbs) {
  SetupConfig& c = bbs.config;
  SetBit(c.OptionBits, kOptEventSort, 1);
  c.SortOrder = 1;           // by name
  c.SecondarySortOrder = 2;  // then handle
  c.ActivityDays = 30;
  c.RecentDays = 7;

  int32_t today = TodayNumber(bbs);
  int total = std::max(1, bbs.options.users);
  // For 300 users this gives 2 newcomers and 3 birthdays, and the loop below makes 297 callers:
  // with the sysop 300 in all. Very small samples have neither.
  int newcomers = total >= 20 ? std::max(2, total / 150) : 0;
  int birthdays = total >= 10 ? std::max(3, total / 100) : 0;
  // The sysop's first and last name are both in the pools, so the full name is reserved before any
  // caller is drawn.
  std::set<std::string> taken{kSampleSysopName};

  std::vector<Person> people;
  people.push_back(MakeSysop(bbs, today));
  for (int n = 1; n < total - newcomers; ++n) people.push_back(MakeCaller(bbs, taken, today, n <= birthdays));
  SortByName(people, c);
  // Appended after the sort so that they stay at the end, behind everybody who has an activity
  // record.
  for (int n = 0; n < newcomers; ++n) people.push_back(MakeNewcomer(bbs, taken, today));

  std::vector<UserRecord> users;
  std::vector<UserIndexRecord> index;
  std::vector<ActivityRecord> activity;
  std::vector<uint8_t> xi, lastRead;
  for (size_t n = 0; n < people.size(); ++n) {
    UserRecord& u = people[n].user;
    // Has to be set before the record is copied into users and its index entry is made.
    u.xiRecord = static_cast<int32_t>(n);
    users.push_back(u);
    index.push_back(MakeUserIndexRecord(u));
    // The people without activity come last, so activity record n still belongs to user n.
    if (people[n].hasActivity) activity.push_back(people[n].activity);
    std::vector<uint8_t> x = ExtraInformation(bbs), l = LastReadPointers(bbs, u);
    xi.insert(xi.end(), x.begin(), x.end());
    lastRead.insert(lastRead.end(), l.begin(), l.end());
  }
  WriteRecordFile(bbs, kUsersFile, users);
  WriteRecordFile(bbs, kUsersIndexFile, index);
  WriteRecordFile(bbs, kUsersXiFile, xi);
  WriteRecordFile(bbs, kLastReadFile, lastRead);
  WriteRecordFile(bbs, kActivityFile, activity);
}

// Order 10 puts this after the system generator, which replaces the configuration record whose
// sort options are set here.
RegisterGenerator reg(10, "users", Users);

}  // namespace
