// Dates: RemoteAccess's "MM-DD-YY" texts, day numbers, Unix and DOS stamps.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct DateRec {
  int16_t year = 0, month = 0, day = 0, dayOfWeek = -1;
};

struct DateTimeRec {
  DateRec date;
  int16_t hour = 0, minute = 0, second = 0;
};

struct TimeOfDay {
  int16_t hour = 0, minute = 0, second = 0;
};

DateRec Today();
TimeOfDay NowTime();
int32_t DayNumber(const DateRec& date);
DateRec DateFromDayNumber(int32_t n);
bool IsValidDate(const DateRec& date);
int AgeInYears(const DateRec& date);
// A two-digit year into today's century, or the one before when the date
// would lie after today.
void PutIntoPastCentury(DateRec& date, const DateRec& today);
uint16_t DaysSince(DateRec& date);  // puts the year into its century
int32_t UnixTime(const DateTimeRec& dateTime);
int32_t UnixNow();
std::string DateToText(const DateRec& date);
DateRec TextToDate(std::string_view text);
std::string TimeToText(int hour, int minute, int second);
std::string TodayText();
std::string NowText();
std::string DateAfterDays(int16_t n);
bool IsValidDateText(std::string_view text);
int AgeOfDateText(std::string_view text);
uint16_t DaysSinceText(std::string_view text);
DateTimeRec UnpackDosDateTime(uint32_t stamp);
std::string DisplayDate(std::string_view text);
std::string DisplayDateDashed(std::string_view text);
std::string DisplayDateOrInvalid(std::string_view text);
