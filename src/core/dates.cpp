/*
 * Converts between calendar dates, eight-character date texts, day numbers, Unix seconds and DOS
 * stamps. Differences and shifts in days go through DayNumber, which turns month and year borders
 * into plain integer arithmetic. Dates read from text keep a two-digit year, and DaysSince gives
 * them a century before it counts. What depends on the present reads the clock through the OS
 * layer, so tests can set it.
 */
#include "core/dates.h"

#include "core/helpers.h"
#include "core/setup_config.h"
#include "platform/os.h"

namespace {

constexpr int16_t kDaysInMonth[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Character k (1-based) of a date text; a blank beyond its end.
char CharAt(std::string_view text, size_t k) { return k >= 1 && k <= text.size() ? text[k - 1] : ' '; }

// True when a lies after b, by year, then month, then day.
bool IsAfter(const DateRec& a, const DateRec& b) {
  if (a.year != b.year) return a.year > b.year;
  if (a.month != b.month) return a.month > b.month;
  return a.day > b.day;
}

DateRec DateOf(const os::ClockReading& now) {
  return DateRec{static_cast<int16_t>(now.year), static_cast<int16_t>(now.month),
                 static_cast<int16_t>(now.day), static_cast<int16_t>(now.dayOfWeek)};
}

}  // namespace

DateRec Today() { return DateOf(os::CurrentClock().Now()); }

TimeOfDay NowTime() {
  os::ClockReading now = os::CurrentClock().Now();
  return TimeOfDay{static_cast<int16_t>(now.hour), static_cast<int16_t>(now.minute),
                   static_cast<int16_t>(now.second)};
}

// Counts the year from March, with January and February as months 13 and 14 of the year before, so
// the leap day comes last and shifts no other month. 1970-01-01 becomes month 13 of 1969: 1 + 306
// + 25202 + 693960 + 1721119 = 2440588.
int32_t DayNumber(const DateRec& date) {
  int32_t year = date.year, month = date.month;
  if (month == 1 || month == 2) {
    month += 12;
    year -= 1;
  }
  return date.day + (153 * month - 457) / 5 + 1461 * (year % 100) / 4 +
         146097 * (year / 100) / 4 + 1721119;
}

// The inverse of DayNumber: splits off centuries, then years, then months counted from March as 0.
// For 2440588 that gives century 19, year 69 and month 10, day 1; months 10 and 11 belong to the
// next year, so the result is 1970-01-01. The day of the week is left at -1.
DateRec DateFromDayNumber(int32_t n) {
  int32_t a = 4 * (n - 1721119) - 1;
  int32_t century = a / 146097;
  int32_t b = (a % 146097) | 3;
  int32_t yearInCentury = b / 1461;
  b = ((b % 1461 + 4) / 4) * 5 - 3;
  int32_t month = b / 153;
  int32_t day = (b % 153 + 5) / 5;
  if (month > 9) {
    yearInCentury += 1;
    month -= 12;
  }
  month += 3;
  return DateRec{static_cast<int16_t>(century * 100 + yearInCentury), static_cast<int16_t>(month),
                 static_cast<int16_t>(day), -1};
}

bool IsValidDate(const DateRec& date) {
  if (date.month < 1 || date.month > 12 || date.year < 0 || date.day < 1) return false;
  if (date.day > kDaysInMonth[date.month - 1]) return false;
  // The table grants February 29 days; this takes the last one back outside leap years. It works
  // on two-digit years too, as 100 is a multiple of four.
  return !(date.month == 2 && date.day == 29 && date.year % 4 != 0);
}

int AgeInYears(const DateRec& date) {
  if (!IsValidDate(date)) return 0;
  DateRec today = Today();
  int diff = today.year - date.year;
  if (today.month < date.month || (today.month == date.month && today.day < date.day)) --diff;
  // Makes two-digit years work: in 2026 a birth year of 80 gives 1946 and so 46, or 45 before the
  // birthday.
  diff %= 100;
  return diff < 0 ? diff + 100 : diff;
}

void PutIntoPastCentury(DateRec& date, const DateRec& today) {
  // Any century already in the date is replaced. In 2026 the year 99 first becomes 2099, lies
  // ahead and falls back to 1999; a date equal to today stays.
  date.year = static_cast<int16_t>(today.year - today.year % 100 + date.year % 100);
  if (IsAfter(date, today)) date.year = static_cast<int16_t>(date.year - 100);
}

uint16_t DaysSince(DateRec& date) {
  // An invalid date counts as 0 days, the same result as today, and keeps its year.
  if (!IsValidDate(date)) return 0;
  DateRec today = Today();
  PutIntoPastCentury(date, today);
  return static_cast<uint16_t>(DayNumber(today) - DayNumber(date));
}

int32_t UnixTime(const DateTimeRec& dateTime) {
  // 32-bit arithmetic as the message bases store it: wraps after 2038.
  int64_t seconds = static_cast<int64_t>(DayNumber(dateTime.date) - 2440588) * 86400 +
                    dateTime.hour * 3600 + dateTime.minute * 60 + dateTime.second;
  return static_cast<int32_t>(static_cast<uint32_t>(seconds));
}

int32_t UnixNow() {
  // One clock reading, so that midnight cannot fall between date and time.
  os::ClockReading now = os::CurrentClock().Now();
  return UnixTime(DateTimeRec{DateOf(now), static_cast<int16_t>(now.hour), static_cast<int16_t>(now.minute),
                              static_cast<int16_t>(now.second)});
}

std::string DateToText(const DateRec& date) {
  int year = date.year % 100;
  if (year < 0) year += 100;
  return TwoDigits(static_cast<uint16_t>(date.month)) + "-" +
         TwoDigits(static_cast<uint16_t>(date.day)) + "-" + TwoDigits(static_cast<uint16_t>(year));
}

DateRec TextToDate(std::string_view text) {
  text = text.substr(0, 8);
  // A part beyond the end of a short text becomes empty, where substr could throw.
  auto part = [&](size_t from) { return from < text.size() ? text.substr(from, 2) : std::string_view(); };
  return DateRec{static_cast<int16_t>(StrToWord(part(6))), static_cast<int16_t>(StrToWord(part(0))),
                 static_cast<int16_t>(StrToWord(part(3))), -1};
}

std::string TimeToText(int hour, int minute, int second) {
  return TwoDigits(static_cast<uint16_t>(hour)) + ":" + TwoDigits(static_cast<uint16_t>(minute)) +
         ":" + TwoDigits(static_cast<uint16_t>(second));
}

std::string TodayText() { return DateToText(Today()); }

std::string NowText() {
  TimeOfDay time = NowTime();
  return TimeToText(time.hour, time.minute, time.second);
}

std::string DateAfterDays(int16_t n) { return DateToText(DateFromDayNumber(DayNumber(Today()) + n)); }

bool IsValidDateText(std::string_view text) { return IsValidDate(TextToDate(text)); }

int AgeOfDateText(std::string_view text) { return AgeInYears(TextToDate(text)); }

uint16_t DaysSinceText(std::string_view text) {
  DateRec date = TextToDate(text);
  return DaysSince(date);
}

// The high word holds the date, with years from 1980, the low word the time, with seconds in steps
// of two: a stored 29 means 58. Nothing is checked, so a zero stamp yields month 0 and day 0.
DateTimeRec UnpackDosDateTime(uint32_t stamp) {
  uint32_t date = stamp >> 16, time = stamp & 0xFFFF;
  DateTimeRec out;
  out.date = DateRec{static_cast<int16_t>(((date >> 9) & 0x7F) + 1980),
                     static_cast<int16_t>((date >> 5) & 0x0F), static_cast<int16_t>(date & 0x1F), -1};
  out.hour = static_cast<int16_t>((time >> 11) & 0x1F);
  out.minute = static_cast<int16_t>((time >> 5) & 0x3F);
  out.second = static_cast<int16_t>((time & 0x1F) * 2);
  return out;
}

std::string DisplayDate(std::string_view text) {
  if (!Option(kOptDateFormatDMY)) return std::string(text);
  // 12-02-26 becomes 02.12.26. The result has eight characters even for a shorter text, because
  // CharAt fills in blanks.
  return std::string{CharAt(text, 4), CharAt(text, 5), '.', CharAt(text, 1), CharAt(text, 2), '.',
                     CharAt(text, 7), CharAt(text, 8)};
}

std::string DisplayDateDashed(std::string_view text) {
  std::string out = DisplayDate(text);
  // The lengths are checked because DisplayDate returns the text as it came when the option is
  // off.
  if (out.size() >= 3) out[2] = '-';
  if (out.size() >= 6) out[5] = '-';
  return out;
}

std::string DisplayDateOrInvalid(std::string_view text) {
  // The trailing blank makes the word eight characters wide, like a date.
  return IsValidDateText(text) ? DisplayDate(text) : std::string("Invalid ");
}
