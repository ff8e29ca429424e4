/*
 * Runs BuildUserStatistics against the small BBS on the fake drive and checks what it leaves
 * behind. A test writes users and, where needed, activity records and layouts, adjusts Config and
 * builds; it then reads the ranked lists, the name index, the display and JSON files or the
 * console text. Config, the lists and the index live outside the test class, so a change to files,
 * clock or Config shows only after another build. Expected lists name users by record number,
 * counted from 0 in the order written.
 */
#include "statistics/user_statistics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/tasks.h"
#include "statistics/user_statistics_fixture.h"

namespace {

using stats_test::Activity;
using stats_test::Layout;
using testbase::User;

class UserStatistics : public stats_test::StatisticsTest {
 protected:
  // Copies out record numbers up to the list's own count, so comparing the whole vector checks
  // length and order at once.
  std::vector<int> Ranked(int list) {
    std::vector<int> records;
    for (int i = 0; i < UserTopListCount(list); ++i) records.push_back(UserTopList(list)[i].record);
    return records;
  }
};

// Sets just the counters the ranking tests compare; the remaining fields are as User makes them.
UserRecord Counted(const std::string& name, int32_t calls, int32_t credit, uint16_t messages) {
  UserRecord user = User(name);
  user.noCalls = calls;
  user.credit = credit;
  user.msgsPosted = messages;
  return user;
}

// A tie goes to the lower record in rising and falling lists alike, so one is not simply the other
// reversed: with calls 10, 20, 10, 5 the best callers are 1, 0, 2, 3 and the fewest calls 3, 0, 2,
// 1. The credit of 70000 does not fit 16 bits, and -3 must sort below 0 rather than as a huge
// unsigned number.
TEST_F(UserStatistics, RanksByValueWithTiesInFileOrder) {
  // Calls and messages tie between records 0 and 2; record 1 owes credit.
  WriteUsers({Counted("Anna", 10, 5, 3), Counted("Bernd", 20, -3, 0), Counted("Carla", 10, 0, 3),
              Counted("Dieter", 5, 70000, 9)});
  BuildUserStatistics();
  struct Case {
    int list;
    std::vector<int> expected;
  } cases[] = {
      {kBestCallers, {1, 0, 2, 3}},
      {kFewestCalls, {3, 0, 2, 1}},
      {kBestWriters, {3, 0, 2, 1}},
      {kLaziestWriters, {1, 0, 2, 3}},
      // A debt is the least credit, not the most.
      {kMostCredit, {3, 0, 2, 1}},
      {kLeastCredit, {1, 2, 0, 3}},
  };
  for (const Case& c : cases) EXPECT_EQ(Ranked(c.list), c.expected) << "list " << c.list;
}

TEST_F(UserStatistics, KeepsThirtyEntriesAndDropsTheThirtyFirst) {
  std::vector<UserRecord> users;
  // Equal calls leave file order as the sole criterion, so record 30 is the one without a place in
  // either list.
  for (int i = 0; i < 31; ++i) users.push_back(Counted("User " + std::to_string(i), 7, 0, 0));
  WriteUsers(users);
  BuildUserStatistics();
  std::vector<int> first30;
  for (int i = 0; i < 30; ++i) first30.push_back(i);
  EXPECT_EQ(Ranked(kBestCallers), first30);
  EXPECT_EQ(Ranked(kFewestCalls), first30);

  // A 32nd user with more calls enters at the top and pushes record 29 out.
  users.push_back(Counted("Late", 8, 0, 0));
  WriteUsers(users);
  // Builds afresh from the rewritten file: record 31 leads with 8 calls, records 0 to 28 follow,
  // and nothing of the first build may remain.
  BuildUserStatistics();
  std::vector<int> withLate = {31};
  for (int i = 0; i < 29; ++i) withLate.push_back(i);
  EXPECT_EQ(Ranked(kBestCallers), withLate);
}

// The order is that of the next birthday seen from today. On 10 March 2026 record 1 has its day, 2
// follows tomorrow and 3 in December; then come the days already past this year, 4 (1 January), 5
// (29 February, taken as 1 March) and 0 (yesterday). Records 6 to 8 hold no real date and appear
// nowhere.
TEST_F(UserStatistics, BirthdaysInOrderAroundToday) {
  const char* births[] = {"03-09-80", "03-10-90", "03-11-85", "12-31-70", "01-01-99",
                          "02-29-96", "  -  -  ", "02-29-97", "13-01-80"};
  std::vector<UserRecord> users;
  for (const char* birth : births) {
    UserRecord user = User(birth);
    user.birthDate = birth;
    users.push_back(user);
  }
  WriteUsers(users);
  struct Case {
    int year, month, day;
    std::vector<int> expected;
  } cases[] = {
      // Today, the coming ones from the nearest, then the past ones from the
      // longest ago; 29 February counts as 1 March in 2026.
      {2026, 3, 10, {1, 2, 3, 4, 5, 0}},
      {2026, 3, 1, {5, 0, 1, 2, 3, 4}},
      {2026, 2, 28, {5, 0, 1, 2, 3, 4}},
      // In a leap year 29 February is a day of its own.
      {2028, 2, 29, {5, 0, 1, 2, 3, 4}},
      {2028, 3, 1, {0, 1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    // The clock has to be set before the build, which orders the list by it; the user file stays
    // the same for all cases.
    fake->SetClock(c.year, c.month, c.day);
    BuildUserStatistics();
    EXPECT_EQ(Ranked(kBirthdays), c.expected) << c.year << "-" << c.month << "-" << c.day;
  }
  // Empty and impossible birth dates are in none of the birth date lists.
  EXPECT_EQ(Ranked(kOldestUsers), (std::vector<int>{3, 0, 2, 1, 5, 4}));
  // Both age lists come from the loop's last build. The six valid dates all differ, so this order
  // is the exact reverse of the oldest users.
  EXPECT_EQ(Ranked(kYoungestUsers), (std::vector<int>{4, 5, 1, 2, 0, 3}));
}

// The fixture's clock stands at 10 March 2026. An invalid date gives 0 days, which puts Broken
// last among the loyal users but first among the new ones. Late's last call lies 282 days back and
// Early's a single day; that Late's last call is before its first does not matter, as each list
// uses its own date.
TEST_F(UserStatistics, MembershipDaysCountAnInvalidDateAsZero) {
  UserRecord early = User("Early"), broken = User("Broken"), late = User("Late");
  early.firstDate = "01-15-95";
  early.lastDate = "03-09-26";
  broken.firstDate = "02-30-20";
  late.firstDate = "03-01-26";
  late.lastDate = "06-01-25";
  WriteUsers({early, broken, late});
  BuildUserStatistics();
  EXPECT_EQ(Ranked(kLoyalUsers), (std::vector<int>{0, 2, 1}));
  EXPECT_EQ(Ranked(kNewUsers), (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(Ranked(kLongestAway), (std::vector<int>{2, 0, 1}));
  // From 1 March to 10 March are 9 days; the first day itself is not counted.
  EXPECT_EQ(TopListValue(UserTopList(kLoyalUsers)[1]), 9u);
}

// Each case writes a single user, so a list holds one entry or none. Wanting hidden users does not
// bring back a deleted one, and a flag mask is compared bit by bit: 0x03 meets the demand for
// 0x02, 0x01 does not.
TEST_F(UserStatistics, LeavesOutDeletedHiddenAndFilteredUsers) {
  struct Case {
    const char* what;
    uint8_t attribute, attribute2, flagA;
    bool hiddenWanted;
    uint8_t mustBeSet, mustBeClear;
    bool listed;
  } cases[] = {
      {"plain user", 0, 0, 0, false, 0, 0, true},
      {"deleted", kUserDeleted, 0, 0, true, 0, 0, false},
      {"hidden", 0, kUserHidden, 0, false, 0, 0, false},
      {"hidden, hidden users wanted", 0, kUserHidden, 0, true, 0, 0, true},
      {"lacks a flag that must be set", 0, 0, 0x01, false, 0x02, 0, false},
      {"has the flag that must be set", 0, 0, 0x03, false, 0x02, 0, true},
      {"has a flag that must be clear", 0, 0, 0x01, false, 0, 0x01, false},
  };
  for (const Case& c : cases) {
    UserRecord user = Counted("Tester", 5, 0, 0);
    user.attribute = c.attribute;
    user.attribute2 = c.attribute2;
    user.flags[0] = c.flagA;
    WriteUsers({user});
    // Written in both directions on each round, since Config keeps the value of the case before.
    SetBit(Config.OptionBits, kOptStatsHidden, c.hiddenWanted);
    Config.StatsFlagFilter = FlagCondition{{c.mustBeSet, 0, 0, 0}, {c.mustBeClear, 0, 0, 0}};
    BuildUserStatistics();
    EXPECT_EQ(UserTopListCount(kBestCallers), c.listed ? 1 : 0) << c.what;
    // The lists of recent days must apply the same selection as those of the totals.
    EXPECT_EQ(UserTopListCount(kRecentWriters), c.listed ? 1 : 0) << c.what;
    // Whoever is left out is still found by name.
    EXPECT_EQ(FindInNameIndex("TESTER"), 0) << c.what;
  }
}

TEST_F(UserStatistics, NameIndexKeepsTheLargestChecksums) {
  WriteUsers({User("Anna"), User("J\x81rgen M\x94ller")});  // "Jürgen Möller"
  BuildUserStatistics();
  // The lookup ignores case for umlauts too: in code page 437 ü is 81h and Ü 9Ah, ö 94h and Ö 99h.
  EXPECT_EQ(FindInNameIndex("J\x9a" "RGEN M\x99LLER"), 1);

  std::vector<UserRecord> users;
  for (int i = 0; i < 4100; ++i) users.push_back(User("Name " + std::to_string(i)));
  WriteUsers(users);
  BuildUserStatistics();
  // An assertion that stops the test, because the code below reads the index up to its last place.
  ASSERT_EQ(NameIndexCount(), kNameIndexSize);
  const SortEntry* index = NameIndex();
  for (int i = 1; i < NameIndexCount(); ++i)
    ASSERT_GE(SortKeyValue(index[i - 1].key), SortKeyValue(index[i].key));
  // The five smallest checksums fell out; every other name is found.
  uint32_t smallestKept = TopListValue(index[kNameIndexSize - 1]);
  int found = 0;
  for (int i = 0; i < 4100; ++i) {
    std::string name = users[i].name.str();
    int32_t record = FindInNameIndex(name);
    // The last index entry holds the smallest checksum kept, so this comparison tells which names
    // must be found without knowing them beforehand.
    if (NameCrc32(name) >= smallestKept) {
      EXPECT_EQ(record, i) << name;
      ++found;
    } else {
      EXPECT_EQ(record, -1) << name;
    }
  }
  // Guards the loop itself: exactly as many names as the index has places must have taken the
  // first branch.
  EXPECT_EQ(found, kNameIndexSize);
  EXPECT_EQ(FindInNameIndex("Nobody"), -1);
}

// Day 0 to day 6 make up the 7 recent days, so Busy counts 5 calls and not 55. Two days of 60000
// add up to 120000, more than a 16-bit sum could hold.
TEST_F(UserStatistics, RecentDaysFromTheActivityFile) {
  std::vector<UserRecord> users = {User("Quiet"), User("Busy"), User("Beyond the activity file")};
  // Total calls must not slip into the recent list: this user has no activity record and is listed
  // last with 0.
  users[2].noCalls = 99;
  WriteUsers(users);
  ActivityRecord quiet = Activity(), busy = Activity();
  quiet.dayCalls[0] = 1;
  busy.dayCalls[6] = 5;  // still inside 7 days
  busy.dayCalls[7] = 50;  // outside
  busy.dayUploadsK[0] = 60000;
  busy.dayUploadsK[1] = 60000;
  WriteActivity({quiet, busy});
  BuildUserStatistics();
  EXPECT_EQ(Ranked(kRecentCallers), (std::vector<int>{1, 0, 2}));
  EXPECT_EQ(TopListValue(UserTopList(kRecentCallers)[0]), 5u);
  EXPECT_EQ(TopListValue(UserTopList(kRecentUploadersK)[0]), 120000u);
  EXPECT_EQ(TopListValue(UserTopList(kRecentCallers)[2]), 0u);
}

TEST_F(UserStatistics, WritesTheListsThroughTheirLayouts) {
  UserRecord anna = Counted("Anna Alt", 120, 0, 4), bernd = Counted("Bernd Bauer", 80, 0, 0);
  anna.handle = "Annie";
  anna.location = "Kiel";
  bernd.location = "Husum";
  WriteUsers({anna, bernd});
  ActivityRecord recent = Activity();
  recent.dayCalls[0] = 3;
  recent.dayMsgs[1] = 2;
  WriteActivity({recent});
  // Fewer days on file than the 7 of RecentDays, so the rows show 3 as the span.
  Config.ActivityDays = 3;
  // A code's room reaches to the next code: %H and its nine blanks give 11 places, filled exactly
  // by "Bernd Bauer". Numbers stand at the right of their room, text at the left. Bernd has no
  // handle, so his name takes its place.
  WriteLayouts({{kBestCallers, Layout({"Die besten Anrufer", "%P. %H         %G         %C   &C   &M   %t"}, 10, "BEST")},
                {kRecentWriters, Layout({"%P %N", "---"}, 5, "RECENT")},
                {kFewestCalls, Layout({"no entry row here"}, 5, "NOENTRY")}});
  BuildUserStatistics();
  EXPECT_EQ(AsciiLines("BEST"), (std::vector<std::string>{
                                    "Die besten Anrufer",
                                    " 1. Annie      Kiel         120    3    2 3",
                                    // The name fills its room up to the next code.
                                    " 2. Bernd BauerHusum         80    0    0 3",
                                }));
  // The row without codes below the entry row closes the list once; the list length of 5 does not
  // add blank rows for two users.
  EXPECT_EQ(AsciiLines("RECENT"), (std::vector<std::string>{" 1 Anna Alt", " 2 Bernd Bauer", "---"}));
  EXPECT_TRUE(AsciiLines("NOENTRY").empty());
  // Compared as a whole, so an additional warning would fail here as well.
  EXPECT_EQ(fake->output, "■ Erstelle User-Statistiken\n"
                          "  ∙ Sortiere Daten............: " + std::string(40, 'o') + " OK!\n"
                          "  ∙ Erstelle Ausgabedateien...: " + std::string(40, 'o') + " OK!\n");
}

TEST_F(UserStatistics, JsonFilesHoldTheShownValuesOfTheListedUsersOnly) {
  UserRecord anna = Counted("Anna Alt", 120, -7, 4), hidden = Counted("Heimlich", 500, 0, 0),
             gone = Counted("Gel\x94scht", 400, 0, 0), mallory = Counted("<img src=x onerror=alert(1)>", 60, 0, 0);
  anna.handle = "Annie";
  anna.location = "K\x94ln \"Dom\"";
  anna.birthDate = "12-24-64";
  anna.firstDate = "03-01-26";
  anna.uploadsK = 70000;
  hidden.attribute2 = kUserHidden;
  gone.attribute = kUserDeleted;
  mallory.location = "C:\\\x07";
  mallory.birthDate = "02-30-99";
  WriteUsers({hidden, anna, gone, mallory});
  ActivityRecord recent = Activity();
  recent.dayCalls[0] = 3;
  // Activity records belong to users by position: the empty one is for the hidden user in record
  // 0, the second for Anna in record 1.
  WriteActivity({Activity(), recent});
  Config.ActivityDays = 3;
  WriteLayouts({{kBestCallers, Layout({"Die besten Anrufer", "%P. %H %G %C %U %c %B %F &C %t"}, 10, "BEST")},
                // A winner row above the entry rows shows entry 1 with its own codes.
                {kFewestCalls, Layout({"Sieger: %N (%A)", "%P %N"}, 10, "FEWEST")},
                {kBestWriters, Layout({"Schreiber", "%P %N"}, 0, "OFF")}});
  PublishJson();
  SetBit(Config.OptionBits, kOptAscii, 0);  // the JSON files come without display files
  BuildUserStatistics();
  // Ranks count listed users, so Anna is first although two others have more calls. The fields
  // follow the order of the codes in the row. Quotes, backslashes and control characters are
  // escaped as JSON demands, while other text such as the markup stays as it is; an impossible
  // date becomes null.
  EXPECT_EQ(JsonFile("BEST"),
            "{\n"
            "  \"schemaVersion\": 1,\n"
            "  \"kind\": \"userList\",\n"
            "  \"title\": \"Die besten Anrufer\",\n"
            "  \"rows\": [\n"
            "    {\"rank\": 1, \"handle\": \"Annie\", \"location\": \"Köln \\\"Dom\\\"\", \"calls\": 120, "
            "\"uploadsKb\": 70000, \"credit\": -7, \"birthDate\": \"1964-12-24\", \"firstCallDate\": \"2026-03-01\", "
            "\"recentCalls\": 3, \"recentDays\": 3},\n"
            "    {\"rank\": 2, \"handle\": \"<img src=x onerror=alert(1)>\", \"location\": \"C:\\\\\\u0007\", "
            "\"calls\": 60, \"uploadsKb\": 0, \"credit\": 0, \"birthDate\": null, \"firstCallDate\": null, "
            "\"recentCalls\": 0, \"recentDays\": 3}\n"
            "  ]\n"
            "}\n");
  // The user with 60 calls leads here. The winner row carries no rank because it has no %P, its
  // age is 0 for want of a valid birth date, and the entry rows go on with rank 2.
  EXPECT_NE(JsonFile("FEWEST").find("    {\"name\": \"<img src=x onerror=alert(1)>\", \"age\": 0},\n"
                                    "    {\"rank\": 2, \"name\": \"Anna Alt\"}\n  ]"),
            std::string::npos)
      << JsonFile("FEWEST");
  EXPECT_EQ(JsonFile("OFF"), "");
  EXPECT_TRUE(AsciiLines("BEST").empty());

  // Hidden users listed by choice are in the JSON file as on the page.
  SetBit(Config.OptionBits, kOptStatsHidden, 1);
  BuildUserStatistics();
  EXPECT_NE(JsonFile("BEST").find("{\"rank\": 1, \"handle\": \"Heimlich\""), std::string::npos);
}

TEST_F(UserStatistics, FailuresEndTheTask) {
  // No user base: reported, no heading, no index.
  BuildUserStatistics();
  // Comparing the complete output also proves that the heading was not printed.
  EXPECT_EQ(fake->output, "  ! Datei C:\\MSG\\users.bbs nicht gefunden\n");
  EXPECT_EQ(NameIndexCount(), 0);

  // A missing 30_days.bbs is created; being empty it resets the day count.
  WriteUsers({Counted("Anna", 1, 0, 0)});
  fake->output.clear();
  BuildUserStatistics();
  EXPECT_TRUE(HostFileExists(fake->Host("MSG/30_days.bbs")));
  // The fixture had set 30 days.
  EXPECT_EQ(Config.ActivityDays, 0);
  EXPECT_EQ(NameIndexCount(), 1);
  // Without layouts the lists are made, but nothing is written.
  EXPECT_NE(fake->output.find("  ! Datei C:\\TAVIK\\TAVIK!RA.cf2 nicht gefunden\n"), std::string::npos)
      << fake->output;
  EXPECT_EQ(UserTopListCount(kBestCallers), 1);
}

// The layout file ends after the second list. What was written before that stays, the remaining
// lists go without output, and the step still closes with OK.
TEST_F(UserStatistics, AShortLayoutFileEndsTheOutput) {
  WriteUsers({Counted("Anna", 1, 0, 0)});
  WriteLayouts({{kBestCallers, Layout({"%P %N"}, 5, "FIRST")}, {kBestUploaders, Layout({"%P %N"}, 0, "OFF")}});
  BuildUserStatistics();
  EXPECT_EQ(AsciiLines("FIRST"), (std::vector<std::string>{" 1 Anna"}));
  EXPECT_TRUE(AsciiLines("OFF").empty());
  // Two of 26 steps: two marks and the closing.
  EXPECT_NE(fake->output.find("Erstelle Ausgabedateien...: ooo OK!\n"), std::string::npos) << fake->output;
}

}  // namespace
