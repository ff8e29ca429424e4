// The calls of the sample: RemoteAccess's log of every line (LOG1.TXT, ...),
// lastcall.bbs and timelog.bbs, made from the users the users generator wrote,
// and the last-callers and graph settings of tavik!ra.cf1.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string_view>
#include <string>
#include <vector>

#include "callers/call_record.h"
#include "callers/usage_graph.h"
#include "core/dates.h"
#include "core/helpers.h"
#include "samplebbs/samplebbs.h"
#include "userbase/user_record.h"

namespace {

// Date and AtDated look the name up as month - 1, so the table has to start with January.
constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Starts with Sunday and is indexed by (day + 1) % 7, which makes day number 0 a Monday. The
// weekday sums of WriteTimeLog use the same index.
constexpr const char* kWeekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// Callers an hour, relative: quiet mornings, busy evenings.
constexpr int kHourWeights[24] = {6, 4, 2, 1, 1, 1, 1, 2, 3, 4, 5, 5,
                                  6, 6, 6, 7, 8, 10, 12, 14, 16, 16, 13, 9};
// The entries given twice, 14400 and 28800, carry double weight in an even pick. 0 is absent
// because it stands for a local call.
const std::vector<int> kRates = {2400, 9600, 14400, 14400, 16800, 19200, 28800, 28800, 33600};
const std::vector<std::string> kFiles = {"WINZIP95.ZIP", "DOOM2.ZIP", "TAVIK10.ZIP", "PKZ204G.EXE",
                                         "NODELIST.Z51", "FPC32.ZIP", "TELIX.ZIP", "QEDIT.ZIP"};
const std::vector<std::string> kStrangers = {"Gast Besucher", "Test User", "Hans Unbekannt"};

// The pointer leads into the vector that Callers reads from users.bbs, so that vector must neither
// grow nor go away while a Caller is in use. WriteLastCallFile skips callers whose pointer is
// null.
struct Caller {
  std::string name;  // code page 437
  const UserRecord* user = nullptr;  // nullptr: not in the user base
};

// One call as LineCalls plans it; the line logs, lastcall.bbs and timelog.bbs are all made from
// these. The day belongs to the start: a call from 86000 to 87000 ends at second 600 of the next
// day, yet its end stays 87000 so that end - start gives the length.
struct Call {
  int line = 1;
  int32_t day = 0;  // day number
  int start = 0, end = 0;  // seconds of the day; end may pass midnight
  Caller caller;
  int rate = 0;  // 0: local
};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "samplebbs: %s\n", what.c_str());
  std::exit(1);
}

// Copies the raw bytes of the file over UserRecord objects, so the struct must have exactly the
// layout of a record on disk. A missing file ends the program, while an empty one gives an empty
// vector, which Callers rejects.
std::vector<UserRecord> ReadUsers(const SampleBbs& bbs) {
  std::ifstream in(bbs.msgBaseDir + "/" + std::string(kUsersFile), std::ios::binary);
  if (!in) Fail("callers need the users generator's users.bbs");
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The integer division drops an incomplete record at the end of the file, and the copy below
  // takes only the whole ones.
  std::vector<UserRecord> users(bytes.size() / sizeof(UserRecord));
  std::memcpy(static_cast<void*>(users.data()), bytes.data(), users.size() * sizeof(UserRecord));
  return users;
}

// Uses the date that main stored once at the start, so every call of this yields the same day even
// if the run itself passes midnight.
int32_t TodayNumber(const SampleBbs& bbs) {
  DateRec today{static_cast<int16_t>(bbs.todayYear), static_cast<int16_t>(bbs.todayMonth),
                static_cast<int16_t>(bbs.todayDay), -1};
  return DayNumber(today);
}

// Wraps at midnight, because the end of a call may exceed a day: 90061 becomes 3661 and prints as
// 01:01:01. The date is lost in this, so whoever prints the time must also see to the date header.
std::string Clock(int seconds) {
  seconds %= 86400;
  return TwoDigits(static_cast<uint16_t>(seconds / 3600)) + ":" +
         TwoDigits(static_cast<uint16_t>(seconds / 60 % 60)) + ":" +
         TwoDigits(static_cast<uint16_t>(seconds % 60));
}

// Draws an hour in proportion to kHourWeights. The weights add up to 158, so pick is 0 to 157; 0
// to 5 fall into hour 0, and 6 to 9 into hour 1.
int RandomHour(SampleBbs& bbs) {
  int total = 0;
  for (int w : kHourWeights) total += w;
  int pick = bbs.Uniform(0, total - 1);
  for (int h = 0; h < 24; ++h)
    if ((pick -= kHourWeights[h]) < 0) return h;
  // Not reached as long as pick is below the sum of the weights; it only gives the function a
  // value on every path.
  return 23;
}

// About three callers in a hundred are strangers without a user record. With no active users all
// of them are, which also keeps Pick away from an empty list.
Caller PickCaller(SampleBbs& bbs, const std::vector<const UserRecord*>& active) {
  if (bbs.Chance(0.03) || active.empty()) return Caller{bbs.Pick(kStrangers), nullptr};
  const UserRecord* user = bbs.Pick(active);
  return Caller{user->name.str(), user};
}

// The calls of one line, one after another, `count` of them over `days` days
// ending today (today only up to now).
std::vector<Call> LineCalls(SampleBbs& bbs, int line, int count, const std::vector<const UserRecord*>& active,
                            const UserRecord& sysop) {
  // Zero or negative days count as one, which puts all calls on today.
  int days = std::max(1, bbs.options.days);
  int32_t today = TodayNumber(bbs);
  int now = bbs.options.timeOfDay;
  std::vector<std::pair<int32_t, int>> starts;
  for (int n = 0; n < count; ++n) {
    // Both bounds of Uniform are inclusive, so seven days reach from today - 6 to today.
    int32_t day = today - bbs.Uniform(0, days - 1);
    int second = RandomHour(bbs) * 3600 + bbs.Uniform(0, 3599);
    // A start still to come today is drawn again, evenly between midnight and now; this second
    // draw ignores the hour weights.
    if (day == today && second > now) second = bbs.Uniform(0, std::max(0, now));
    starts.emplace_back(day, second);
  }
  std::sort(starts.begin(), starts.end());
  // Calls of up to 55 minutes, shorter when they are too many to fit.
  int gap = static_cast<int>(static_cast<int64_t>(days) * 86400 / std::max(1, count));
  // Four fifths of the average gap leave room between calls. 30 days with 2000 calls give a gap of
  // 1296 seconds and calls of up to 1036; with 100 calls the gap is 25920 and the limit of 3300
  // applies. Very crowded lines still allow 60 seconds.
  int longest = std::clamp(gap * 4 / 5, 60, 55 * 60);
  std::vector<Call> calls;
  for (size_t n = 0; n < starts.size(); ++n) {
    Call call;
    call.line = line;
    call.day = starts[n].first;
    call.start = starts[n].second;
    if (!calls.empty()) {
      const Call& before = calls.back();
      // Seconds by which this call would begin too early, as a line takes one call at a time and
      // rests a minute in between. If the call before ended at 36600 and this one starts at 36500,
      // the result is 160 and the start moves to 36660. Counting from day 0 in 64 bits makes the
      // sum work across midnight.
      int64_t free = (static_cast<int64_t>(before.day) * 86400 + before.end + 60) -
                     (static_cast<int64_t>(call.day) * 86400 + call.start);
      if (free > 0) {
        // The shifted start can fall on the next day, so day and second are split anew; start
        // thereby stays below 86400.
        int64_t at = static_cast<int64_t>(call.day) * 86400 + call.start + free;
        call.day = static_cast<int32_t>(at / 86400);
        call.start = static_cast<int>(at % 86400);
      }
    }
    if (call.day > today || (call.day == today && call.start > now)) break;  // not yet called
    // The shortest call is a twentieth of the longest: 165 to 3300 seconds at the upper limit, 3
    // to 60 at the lower one.
    call.end = call.start + bbs.Uniform(longest / 20, longest);
    // A call that would still be running now is cut off at the present moment, but keeps at least
    // 30 seconds and may thus end slightly after now.
    if (call.day == today && call.end > now) call.end = std::max(call.start + 30, now);
    // Callers leaves the user named as sysop out of the active list, so this draw is what makes
    // him call.
    if (bbs.Chance(0.04)) {
      call.caller = Caller{sysop.name.str(), &sysop};
    } else {
      call.caller = PickCaller(bbs, active);
    }
    // The whole condition before the question mark decides: the sysop is local every time, anyone
    // else in one call of twenty. Comparing addresses is enough, since both pointers lead into the
    // same vector.
    call.rate = call.caller.user == &sysop || bbs.Chance(0.05) ? 0 : bbs.Pick(kRates);
    calls.push_back(call);
  }
  return calls;
}

// Collects a whole log in memory for LineLog to return. The rows from At carry neither date nor
// line number and belong to the last header written by Date, so each change of day or line needs a
// new header first.
struct LogWriter {
  std::string text;
  // The line that owns this log, and the one the headers return to after a call of another line.
  int line = 1;

  void Put(const std::string& row) { text += row + "\r\n"; }
  // Writes the header that the following At rows belong to. The year has two digits, so 1995 and
  // 2095 both print as 95.
  void Date(int32_t day, int forLine) {
    DateRec d = DateFromDayNumber(day);
    Put("----------  " + std::string(kWeekdays[(day + 1) % 7]) + " " +
        TwoDigits(static_cast<uint16_t>(d.day)) + " " + kMonths[d.month - 1] + " " +
        TwoDigits(static_cast<uint16_t>(d.year % 100)) + ", BBS-Sitzung (line #" +
        std::to_string(forLine) + ")");
  }
  void At(int seconds, const std::string& what) { Put("> " + Clock(seconds) + " " + what); }
  // The dated form that carries its own line number.
  void AtDated(int32_t day, int seconds, int forLine, const std::string& what) {
    DateRec d = DateFromDayNumber(day);
    Put("> " + TwoDigits(static_cast<uint16_t>(d.day)) + "-" + kMonths[d.month - 1] + " " +
        Clock(seconds) + " " + std::to_string(forLine) + " " + what);
  }
};

std::string KiloBytes(SampleBbs& bbs) { return std::to_string(bbs.Uniform(20, 2400)) + "k"; }

// What a caller did between on-line and off-line, one line each.
std::vector<std::string> Activities(SampleBbs& bbs, const SetupConfig& config) {
  std::vector<std::string> lines;
  int count = bbs.Uniform(4, 14);
  for (int k = 0; k < count; ++k) {
    // Twelve equally likely values: downloads and reading own two each, uploads, posts, pages,
    // chats and doors one each, and the default takes 9 to 11.
    switch (bbs.Uniform(0, 11)) {
      case 0: lines.push_back("Upload " + bbs.Pick(kFiles) + " (" + KiloBytes(bbs) + ")"); break;
      case 1:
      case 2: lines.push_back("Download " + bbs.Pick(kFiles) + " (" + KiloBytes(bbs) + ")"); break;
      case 3: lines.push_back("Message " + std::to_string(bbs.Uniform(1, 9000)) + " posted in area " + std::to_string(bbs.Uniform(1, 40))); break;
      case 4:
      case 5: lines.push_back("Reading messages in area " + std::to_string(bbs.Uniform(1, 40))); break;
      case 6: lines.push_back(config.LogEventTexts[0].str() + " the sysop, no answer"); break;
      case 7: lines.push_back(config.LogEventTexts[1].str() + " with the sysop for " + std::to_string(bbs.Uniform(1, 20)) + " minutes"); break;
      case 8: lines.push_back("Door " + config.LogEventTexts[2].str() + " started"); break;
      default: lines.push_back("Browsing file area " + std::to_string(bbs.Uniform(1, 40)) + ", " + std::to_string(bbs.Uniform(1, 90)) + " minutes left"); break;
    }
  }
  return lines;
}

// A short call of another line, written into this line's log the way a log
// shared by several lines holds it.
void OtherLineCall(SampleBbs& bbs, LogWriter& log, const Call& near, int otherLine,
                   const std::vector<const UserRecord*>& active) {
  Caller caller = PickCaller(bbs, active);
  int at = near.start;
  // Half of these calls switch the log to the other line with a header, the other half use rows
  // that name their line themselves.
  if (bbs.Chance(0.5)) {
    log.Date(near.day, otherLine);
    log.At(at, caller.name + " on-line at 28800");
    log.At(at + 30, "Download " + bbs.Pick(kFiles));
    log.At(at + 90, "User off-line");
    // Switches back to the log's own line. Without this header the rows WriteCall adds next would
    // count for the other line.
    log.Date(near.day, log.line);
  } else {
    log.AtDated(near.day, at, otherLine, caller.name + " on-line at 9600");
    log.AtDated(near.day, at + 60, otherLine, "User off-line");
    // The last dated row names the log's own line again, so it does here what the closing header
    // does in the other form.
    log.AtDated(near.day, at + 61, log.line, "Carrier check, line free");
  }
}

// Writes one call in order of time: on-line, the activities, the end, the exit to DOS. LineLog
// must already have put the header for the day of the call.
void WriteCall(SampleBbs& bbs, LogWriter& log, const Call& call, const SetupConfig& config) {
  if (bbs.Chance(0.3)) log.Date(call.day, log.line);  // a fresh session
  bool pastMidnight = false;
  // Puts the next day's header once, before the first row at or after midnight: a row at 86450
  // becomes that header and then 00:00:50. This works only while rows are passed in ascending
  // time.
  auto at = [&](int seconds, const std::string& what) {
    if (seconds >= 86400 && !pastMidnight) {
      log.Date(call.day + 1, log.line);
      pastMidnight = true;
    }
    log.At(seconds, what);
  };
  // Local logins have no rate in the log, so the log scan never records them.
  at(call.start, call.caller.name + " on-line at " +
                     (call.rate == 0 ? std::string("Local") : std::to_string(call.rate)));
  std::vector<std::string> during = Activities(bbs, config);
  // The seconds left between the on-line row and a possible Lost carrier row; at least 1, so that
  // the spacing below does not go negative for a tiny call.
  int span = std::max(1, call.end - call.start - 2);
  // Spaces the activities evenly. A call from 1000 to 1302 has a span of 300, so five activities
  // land at 1051, 1101 and so on to 1251, all before the end.
  for (size_t k = 0; k < during.size(); ++k)
    at(call.start + 1 + static_cast<int>(span * (k + 1) / (during.size() + 1)), during[k]);
  bool lost = bbs.Chance(0.08);
  if (lost) at(call.end - 1, "Lost carrier");
  // A lost call gets its off-line row only half of the time, so a reader of the log also meets
  // calls that have no such row.
  if (!lost || bbs.Chance(0.5)) at(call.end, "User off-line");
  at(call.end + 1, "Exit to DOS with errorlevel " + std::to_string(lost ? 2 : 1));
}

// Joins the calls of one line into a log, adding headers at day changes and now and then a call of
// another line. The calls must come in order of time, as LineCalls returns them. Without calls the
// log holds just today's opening rows.
std::string LineLog(SampleBbs& bbs, int line, const std::vector<Call>& calls,
                    const std::vector<const UserRecord*>& active, const SetupConfig& config) {
  LogWriter log;
  log.line = line;
  int32_t day = calls.empty() ? TodayNumber(bbs) : calls.front().day;
  log.Date(day, line);
  // The end of a call from before the log began: no on-line to go with it.
  log.At(30, "Download " + bbs.Pick(kFiles));
  log.At(45, "User off-line");
  for (const Call& call : calls) {
    // When the call before ran past midnight, WriteCall has already written the new header and day
    // was moved on below, so the header is not repeated here.
    if (call.day != day) {
      day = call.day;
      log.Date(day, line);
    }
    // Only with several lines, as the other line is the next one in a circle: of three lines, 1 is
    // followed by 2 and 3 by 1.
    if (bbs.options.lines > 1 && bbs.Chance(0.1))
      OtherLineCall(bbs, log, call, line % bbs.options.lines + 1, active);
    WriteCall(bbs, log, call, config);
    if (call.end >= 86400) day = call.day + 1;  // its last lines were tomorrow's
  }
  return log.text;
}

// lastcall.bbs: the latest callers of all lines, RemoteAccess's 118-byte records.
void WriteLastCallFile(SampleBbs& bbs, std::vector<Call> calls) {
  // Orders by the moment of logging off, counted over all days, so a call past midnight sorts by
  // its real end. The vector is this function's own copy, which leaves the caller's order alone.
  std::sort(calls.begin(), calls.end(), [](const Call& a, const Call& b) {
    return a.day * 86400ll + a.end < b.day * 86400ll + b.end;
  });
  std::string records;
  // The cut to 30 comes before strangers are skipped, so the file may hold fewer records.
  size_t first = calls.size() > 30 ? calls.size() - 30 : 0;
  for (size_t n = first; n < calls.size(); ++n) {
    const Call& call = calls[n];
    if (!call.caller.user) continue;
    CallRecord record{};
    record.line = static_cast<uint8_t>(call.line);
    record.name.assign(call.caller.name);
    record.handle.assign(call.caller.user->handle.view());
    record.city.assign(call.caller.user->location.view());
    record.rate = static_cast<uint16_t>(call.rate);
    record.calls = call.caller.user->noCalls;
    // Clock gives HH:MM:SS; the record takes the first five characters, HH:MM.
    record.logonTime.assign(Clock(call.start).substr(0, 5));
    record.logoffTime.assign(Clock(call.end).substr(0, 5));
    record.attribute = IsHiddenUser(*call.caller.user) ? 1 : 0;
    // The length comes from the constant for the file format, not from sizeof CallRecord.
    records.append(reinterpret_cast<const char*>(&record), kLastCallRecordSize);
    // Overwritten on each pass, so the latest caller with a user record remains in the shared bbs
    // when the loop ends.
    bbs.lastCaller = record.name.str();
    bbs.lastHandle = record.handle.str();
  }
  WriteHostFile(bbs.raDir + "/LASTCALL.BBS", records);
}

// timelog.bbs of line 1: counting began half a year before the log, at the same pace.
void WriteTimeLog(SampleBbs& bbs, const std::vector<Call>& calls) {
  int logDays = std::max(1, bbs.options.days);
  // The log covers only logDays, so the totals are scaled up: 30 days of log make 210 counted days
  // and a pace of 7.
  int countedDays = logDays + 180;
  TimeLogRecord record;
  std::memset(&record, 0, sizeof record);
  const DateRec start = DateFromDayNumber(TodayNumber(bbs) - countedDays);
  record.startDate.assign(DateToText(start));
  std::vector<double> minutes(24, 0.0);
  std::vector<double> weekdays(7, 0.0);
  for (const Call& call : calls) {
    if (call.line != 1) continue;
    // Counts each started minute in the hour it begins in. A call from 3590 to 3720 adds one
    // minute to hour 0 and two to hour 1; % 24 brings the time after midnight back to hour 0.
    for (int s = call.start; s < call.end; s += 60) minutes[(s / 3600) % 24] += 1.0;
    // The full length goes to the weekday on which the call started, even if it ended on the next.
    weekdays[(call.day + 1) % 7] += (call.end - call.start) / 60.0;
  }
  double pace = static_cast<double>(countedDays) / logDays;
  // Limits each sum to what 16 bits hold before the cast, as converting a larger double to
  // uint16_t is undefined.
  for (int h = 0; h < 24; ++h)
    record.busyMinutes[h] = static_cast<uint16_t>(std::min(65535.0, minutes[h] * pace));
  for (int d = 0; d < 7; ++d) {
    uint16_t value = static_cast<uint16_t>(std::min(65535.0, weekdays[d] * pace));
    // Stores each weekday as two bytes, low byte first: 1000 is 0x03E8 and becomes E8 03.
    record.weekdays[2 * d] = static_cast<uint8_t>(value & 0xFF);
    record.weekdays[2 * d + 1] = static_cast<uint8_t>(value >> 8);
  }
  // Versions below 2.60 get the record as built above; later ones get the other record type, with
  // the same counters and a four-digit year in the start date.
  if (bbs.options.raVersion < 260) {
    WriteHostFile(bbs.raDir + "/TIMELOG.BBS", &record, sizeof record);
    return;
  }
  TimeLog262Record y2k;
  std::memset(&y2k, 0, sizeof y2k);
  y2k.startDate.assign(TwoDigits(static_cast<uint16_t>(start.month)) + "-" +
                       TwoDigits(static_cast<uint16_t>(start.day)) + "-" + std::to_string(start.year));
  // The sizes come from the target, so both record types must keep these arrays in the same size
  // and form.
  std::memcpy(y2k.busyMinutes, record.busyMinutes, sizeof y2k.busyMinutes);
  std::memcpy(y2k.weekdays, record.weekdays, sizeof y2k.weekdays);
  WriteHostFile(bbs.raDir + "/TIMELOG.BBS", &y2k, sizeof y2k);
}

// Must run before any log is made, because Activities builds its rows from LogEventTexts.
void CallerSettings(SampleBbs& bbs) {
  SetupConfig& c = bbs.config;
  c.LogEventTexts[0].assign("Paged");
  c.LogEventTexts[1].assign("Chatted");
  c.LogEventTexts[2].assign("Online-Games");
  c.LocalConnectText.assign("Lokal");
  c.GroupLevels[0] = 20;
  c.GroupLevels[1] = 100;
  c.GroupLevels[2] = 200;
  SetBit(c.OptionBits, kOptLastCallersLocal, 1);
  SetBit(c.OptionBits, kOptLastCallersSysop, 0);
  SetBit(c.OptionBits, kOptLastCallersHidden, 0);
  SetBit(c.OptionBits, kOptLastCallersFromLog, 1);
  // The bounds are inclusive, so this sets nine consecutive options.
  for (int bit = kOptFlagNewUser; bit <= kOptFlagNewUser + 8; ++bit) SetBit(c.OptionBits, bit, 1);
  SetBit(c.OptionBits, kOptEventGraph, 1);
  SetConfigRaString(bbs, 1410, "C:\\RA\\LOG*N.TXT", 60);
}

// Plans the calls of every line first, then writes the line logs and finally the two files drawn
// from all calls together. The random draws follow this order, so moving a step changes the output
// of the same seed.
void Callers(SampleBbs& bbs) {
  CallerSettings(bbs);
  std::vector<UserRecord> users = ReadUsers(bbs);
  if (users.empty()) Fail("callers need at least one user");
  // The first user stands in as sysop if nobody bears the sample sysop's name.
  const UserRecord* sysop = &users[0];
  // Holds pointers into users, so that vector must not change from here on.
  std::vector<const UserRecord*> active;
  for (const UserRecord& user : users) {
    if (user.name.view() == kSampleSysopName)
      sysop = &user;
    else if (!IsDeletedUser(user))
      active.push_back(&user);
  }
  int lines = std::max(1, bbs.options.lines);
  std::vector<Call> all;
  std::vector<std::vector<Call>> perLine(static_cast<size_t>(lines));
  for (int line = 1; line <= lines; ++line) {
    // Shares the calls out and gives the remainder to the first lines: ten calls on three lines
    // make 4, 3 and 3.
    int count = bbs.options.calls / lines + (line <= bbs.options.calls % lines ? 1 : 0);
    perLine[line - 1] = LineCalls(bbs, line, count, active, *sysop);
    all.insert(all.end(), perLine[line - 1].begin(), perLine[line - 1].end());
  }
  for (int line = 1; line <= lines; ++line)
    WriteHostFile(bbs.raDir + "/LOG" + std::to_string(line) + ".TXT",
                  LineLog(bbs, line, perLine[line - 1], active, bbs.config));
  WriteLastCallFile(bbs, all);
  WriteTimeLog(bbs, all);
}

// The order must stay above that of the generator that writes users.bbs, as ReadUsers ends the
// program without that file.
RegisterGenerator reg(50, "callers", Callers);

}  // namespace
