/*
 * Checks the date arithmetic against known day numbers, a walk over two centuries and tables of
 * texts with their expected results. Tests that depend on today install a fake clock through
 * ScopedFakeOs, so their results do not change with the real date. The expected day counts in the
 * century test come from DayNumber itself, so they mean something only while the first test holds.
 */
#include "core/dates.h"

#include <gtest/gtest.h>

#include "core/helpers.h"
#include "core/setup_config.h"
#include "support/fake_os.h"

namespace {

// Leaves the weekday at -1, as TextToDate and DateFromDayNumber do.
DateRec Date(int year, int month, int day) {
  return DateRec{static_cast<int16_t>(year), static_cast<int16_t>(month), static_cast<int16_t>(day), -1};
}

TEST(DayNumbers, KnownValueAndRoundTripOverTwoCenturies) {
  EXPECT_EQ(DayNumber(Date(2000, 1, 1)), 2451545);
  EXPECT_EQ(DayNumber(Date(1970, 1, 1)), 2440588);
  // Every day from 1 March 1900 to the end of 2099, in calendar order.
  int32_t first = DayNumber(Date(1900, 3, 1)), last = DayNumber(Date(2099, 12, 31));
  DateRec previous = DateFromDayNumber(first - 1);
  EXPECT_EQ(previous.year, 1900);
  EXPECT_EQ(previous.month, 2);
  EXPECT_EQ(previous.day, 28);  // 1900 is no leap year here
  // Each day number must convert to a valid date and back to itself, and that date must follow the
  // one before it as the next day, the first of the next month or 1 January; a repeated date
  // fails.
  for (int32_t n = first; n <= last; ++n) {
    DateRec d = DateFromDayNumber(n);
    ASSERT_EQ(d.dayOfWeek, -1);
    ASSERT_TRUE(IsValidDate(d)) << n;
    ASSERT_EQ(DayNumber(d), n);
    bool nextDay = d.year == previous.year && d.month == previous.month && d.day == previous.day + 1;
    bool nextMonth = d.year == previous.year && d.month == previous.month + 1 && d.day == 1;
    bool nextYear = d.year == previous.year + 1 && d.month == 1 && d.day == 1;
    ASSERT_TRUE(nextDay || nextMonth || nextYear) << d.year << "-" << d.month << "-" << d.day;
    previous = d;
  }
}

// Blank and non-numeric parts convert to 0, so those texts fail with month 0. 02-29-00 passes,
// because year 0 divides by 4.
TEST(DateTexts, Validity) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"  -  -  ", false}, {"02-29-96", true}, {"02-29-97", false}, {"13-01-99", false},
      {"00-10-99", false}, {"04-31-99", false}, {"04-30-99", true},  {"12-31-00", true},
      {"01-00-99", false}, {"", false},         {"02-29-00", true},  {"xx-01-99", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidDateText(c.text), c.valid) << '"' << c.text << '"';
}

TEST(DateTexts, ConversionsBothWays) {
  EXPECT_EQ(DateToText(Date(2003, 5, 7)), "05-07-03");
  EXPECT_EQ(DateToText(Date(96, 12, 24)), "12-24-96");
  EXPECT_EQ(DateToText(Date(2000, 1, 1)), "01-01-00");
  DateRec d = TextToDate("12-24-96 and more");
  EXPECT_EQ(d.year, 96);
  EXPECT_EQ(d.month, 12);
  EXPECT_EQ(d.day, 24);
  EXPECT_EQ(d.dayOfWeek, -1);
  d = TextToDate("ab-24-9");
  EXPECT_EQ(d.month, 0);  // a part that does not convert counts as 0
  EXPECT_EQ(d.day, 24);
  EXPECT_EQ(d.year, 9);
  // Day and year lie past the end of the text and become 0.
  d = TextToDate("12");
  EXPECT_EQ(d.day, 0);
  EXPECT_EQ(d.year, 0);
  EXPECT_EQ(TimeToText(9, 5, 0), "09:05:00");
  EXPECT_EQ(TimeToText(23, 59, 59), "23:59:59");
}

TEST(Clock, TodayNowAndDaysAhead) {
  ScopedFakeOs fake;
  fake->SetClock(2026, 12, 22, 7, 8, 9);
  DateRec today = Today();
  EXPECT_EQ(today.year, 2026);
  EXPECT_EQ(today.month, 12);
  EXPECT_EQ(today.day, 22);
  EXPECT_EQ(today.dayOfWeek, 2);  // a Tuesday
  EXPECT_EQ(TodayText(), "12-22-26");
  EXPECT_EQ(NowText(), "07:08:09");
  EXPECT_EQ(DateAfterDays(0), TodayText());
  EXPECT_EQ(DateAfterDays(10), "01-01-27");
  // No 29 February lies between, so 365 days back is the same day a year earlier.
  EXPECT_EQ(DateAfterDays(-365), "12-22-25");
  fake->SetClock(2024, 2, 28);
  EXPECT_EQ(DateAfterDays(1), "02-29-24");
  EXPECT_EQ(DateAfterDays(2), "03-01-24");
}

// On 2026-12-22 the text 12-23-26 must count from 1926-12-23, which makes 36524 days, still within
// the 16-bit result.
TEST(Clock, DaysSincePutsTwoDigitYearsIntoTheirCentury) {
  ScopedFakeOs fake;
  struct Case {
    int clockYear, clockMonth, clockDay;
    const char* text;
    int fullYear;  // the year the date counts from
  } cases[] = {
      {2026, 12, 22, "12-22-26", 2026},  // today: 0 days
      {2026, 12, 22, "12-23-26", 1926},  // later this year: a hundred years back
      {2026, 12, 22, "01-05-26", 2026},
      {2001, 6, 1, "05-01-99", 1999},
      {1999, 6, 1, "05-01-01", 1901},
      {2000, 1, 1, "12-31-99", 1999},
  };
  for (const Case& c : cases) {
    fake->SetClock(c.clockYear, c.clockMonth, c.clockDay);
    // d has a two-digit year until DaysSince changes it, so the expected count takes its year from
    // the table, and d.year is checked after the call.
    DateRec d = TextToDate(c.text);
    int32_t expected = DayNumber(Date(c.clockYear, c.clockMonth, c.clockDay)) -
                       DayNumber(Date(c.fullYear, d.month, d.day));
    EXPECT_EQ(DaysSince(d), expected) << c.text;
    EXPECT_EQ(d.year, c.fullYear) << c.text;  // the caller's record carries the century
    EXPECT_EQ(DaysSinceText(c.text), expected) << c.text;
  }
  fake->SetClock(2026, 12, 22);
  EXPECT_EQ(DaysSinceText("12-22-26"), 0);
  EXPECT_EQ(DaysSinceText("  -  -  "), 0);
  // 97 is no leap year, so the date is refused before a century is put in.
  DateRec invalid = Date(97, 2, 29);
  EXPECT_EQ(DaysSince(invalid), 0);
  EXPECT_EQ(invalid.year, 97);  // left alone
}

// A two-digit year is subtracted as it stands: 2026 - 75 = 1951, or 1950 on the day before the
// birthday, and the remainder by 100 leaves 51 or 50.
TEST(Clock, AgeCountsTheNewYearOnTheBirthday) {
  ScopedFakeOs fake;
  struct Case {
    int clockYear, clockMonth, clockDay;
    DateRec birth;
    int age;
  } cases[] = {
      {2026, 12, 22, Date(75, 12, 22), 51},   // the birthday itself
      {2026, 12, 22, Date(75, 12, 23), 50},   // the day before it
      {2026, 12, 22, Date(1975, 11, 30), 51}, // four-digit year
      {1999, 6, 1, Date(75, 1, 1), 24},
      {2026, 1, 1, Date(26, 1, 1), 0},
      {2026, 1, 1, Date(26, 1, 2), 99},       // not yet born this century: 99
      {2026, 1, 1, Date(97, 2, 29), 0},       // invalid
  };
  for (const Case& c : cases) {
    fake->SetClock(c.clockYear, c.clockMonth, c.clockDay);
    EXPECT_EQ(AgeInYears(c.birth), c.age) << c.birth.year << "-" << c.birth.month << "-" << c.birth.day;
  }
  fake->SetClock(2026, 3, 10);
  EXPECT_EQ(AgeOfDateText("03-10-70"), 56);
  EXPECT_EQ(AgeOfDateText("  -  -  "), 0);
}

TEST(Stamps, UnixTimeAndDosStamps) {
  EXPECT_EQ(UnixTime(DateTimeRec{Date(1970, 1, 1), 0, 0, 0}), 0);
  EXPECT_EQ(UnixTime(DateTimeRec{Date(2000, 1, 1), 0, 0, 1}), 946684801);
  EXPECT_EQ(UnixTime(DateTimeRec{Date(1996, 12, 24), 13, 45, 58}), 851435158);
  // 32-bit seconds wrap in January 2038, as the message bases keep them.
  EXPECT_EQ(UnixTime(DateTimeRec{Date(2038, 1, 19), 3, 14, 8}), -2147483647 - 1);

  ScopedFakeOs fake;
  fake->SetClock(2026, 12, 22, 18, 30, 15);
  EXPECT_EQ(UnixNow(), 1797964215);

  // Packs the fields as DOS does: years from 1980, and seconds halved, so odd seconds cannot be
  // stored.
  uint32_t date = ((1996 - 1980) << 9) | (12 << 5) | 24;
  uint32_t time = (13 << 11) | (45 << 5) | (58 / 2);
  DateTimeRec t = UnpackDosDateTime(date << 16 | time);
  EXPECT_EQ(t.date.year, 1996);
  EXPECT_EQ(t.date.month, 12);
  EXPECT_EQ(t.date.day, 24);
  EXPECT_EQ(t.date.dayOfWeek, -1);
  EXPECT_EQ(t.hour, 13);
  EXPECT_EQ(t.minute, 45);
  EXPECT_EQ(t.second, 58);
  // All bits set shows that the fields are not range-checked: 1980 + 127 = 2107 and 31 * 2 = 62.
  t = UnpackDosDateTime(0xFFFFFFFFu);
  EXPECT_EQ(t.date.year, 2107);
  EXPECT_EQ(t.second, 62);
}

// DisplayDate rearranges without judging, so month 13 and blank texts come through;
// DisplayDateOrInvalid replaces them with a word padded to 8 characters, the width of a date. With
// the day first, even an empty text gives 8 characters.
TEST(DisplayForms, FollowTheDateFormatOption) {
  ScopedFakeOs fake;
  struct Case {
    bool dayFirst;
    const char* text;
    const char* shown;
    const char* dashed;
    const char* orInvalid;
  } cases[] = {
      {false, "12-24-96", "12-24-96", "12-24-96", "12-24-96"},
      {true, "12-24-96", "24.12.96", "24-12-96", "24.12.96"},
      {true, "  -  -  ", "  .  .  ", "  -  -  ", "Invalid "},
      {false, "13-01-99", "13-01-99", "13-01-99", "Invalid "},
      {true, "", "  .  .  ", "  -  -  ", "Invalid "},
  };
  for (const Case& c : cases) {
    // Config is global, so each case sets or clears the option itself instead of relying on what
    // was left.
    SetBit(Config.OptionBits, kOptDateFormatDMY, c.dayFirst);
    EXPECT_EQ(DisplayDate(c.text), c.shown) << c.text;
    EXPECT_EQ(DisplayDateDashed(c.text), c.dashed) << c.text;
    EXPECT_EQ(DisplayDateOrInvalid(c.text), c.orInvalid) << c.text;
  }
}

}  // namespace
