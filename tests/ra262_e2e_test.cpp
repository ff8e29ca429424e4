// The files in the forms of RemoteAccess 2.50 and of 2.62 (the year 2000
// forms of 2.60 on): samples of both, the graph drawn from either form of
// timelog.bbs, and the centuries of users.bbs kept through the daily event.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "callers/call_record.h"
#include "core/cp437.h"
#include "core/fixed_string.h"
#include "e2e_support.h"
#include "messaging/message_writer.h"
#include "support/message_base_check.h"
#include "userbase/user_record.h"

namespace {

// Offsets in a users.bbs record: each date and, from 2.60 on, its century (a string[2]).
struct UserDate {
  const char* name;
  size_t date, century;
};
constexpr UserDate kUserDates[] = {
    {"lastDate", 425, 985}, {"firstDate", 887, 988}, {"birthDate", 896, 991}, {"subDate", 905, 994}};
constexpr size_t kCenturyBytes = 994 + 3 - 985;

std::string Str(const std::string& record, size_t offset, size_t capacity) {
  size_t length = std::min<size_t>(static_cast<uint8_t>(record[offset]), capacity);
  return record.substr(offset + 1, length);
}

int ThisYear() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_year + 1900;
}

// What is wrong with the centuries of one users.bbs record of the given form.
std::string CenturyProblems(const std::string& record, bool y2k) {
  std::string problems;
  const int year = ThisYear();
  for (const UserDate& d : kUserDates) {
    const std::string date = Str(record, d.date, 8), century = Str(record, d.century, 2);
    const bool isDate = date.size() == 8 && date[2] == '-' && date[5] == '-' && date[6] != ' ';
    if (!y2k || !isDate) {
      if (record.compare(d.century, 3, std::string(3, '\0')) != 0) problems += std::string(d.name) + " has a century; ";
      continue;
    }
    const int full = std::atoi(century.c_str()) * 100 + std::atoi(date.substr(6).c_str());
    const bool future = std::string(d.name) == "subDate";
    if (century.size() != 2 || full < year - 100 || full > year + (future ? 11 : 0))
      problems += std::string(d.name) + " " + date + " in century \"" + century + "\"; ";
  }
  return problems;
}

struct Sample {
  const char* option;
  bool y2k;
};
constexpr Sample kSamples[] = {{"", false}, {"--ra 2.50", false}, {"--ra 2.62", true}};

// What the sample writes is what RemoteAccess writes: messages.ra records
// carry the numbers messages.rdx maps, sysinfo.bbs is its whole record
// naming the latest caller, timelog.bbs and users.bbs are of the version's form.
TEST(RemoteAccessForms, TheSampleWritesTheFilesOfItsVersion) {
  std::string counters[2];
  for (const Sample& s : kSamples) {
    e2e::SampleBbs bbs(std::string("--users 60 --calls 80 --days 3 ") + s.option);
    ASSERT_TRUE(bbs.generated) << s.option << bbs.generatorOutput;

    std::string rdx = e2e::ReadFile(bbs.Path("RA/MESSAGES.RDX")), areas = e2e::ReadFile(bbs.Path("RA/MESSAGES.RA"));
    std::set<uint16_t> mapped;
    for (size_t n = 1; 2 * n <= rdx.size(); ++n) {
      uint16_t position = 0;
      std::memcpy(&position, rdx.data() + 2 * (n - 1), 2);
      if (position == 0) continue;
      ASSERT_LE(position * sizeof(MessageAreaRecord), areas.size()) << n;
      MessageAreaRecord area{};
      std::memcpy(&area, areas.data() + (position - 1) * sizeof area, sizeof area);
      EXPECT_EQ(area.areaNum, n) << "record " << position;
      mapped.insert(area.areaNum);
    }
    EXPECT_EQ(mapped.size() * sizeof(MessageAreaRecord), areas.size());

    std::string sysinfo = e2e::ReadFile(bbs.Path("RA/SYSINFO.BBS"));
    std::string lastcall = e2e::ReadFile(bbs.Path("RA/LASTCALL.BBS"));
    ASSERT_EQ(sysinfo.size(), 168u);
    ASSERT_GE(lastcall.size(), kLastCallRecordSize);
    const std::string latest = lastcall.substr(lastcall.size() - kLastCallRecordSize);
    EXPECT_EQ(Str(sysinfo, 4, 35), Str(latest, offsetof(CallRecord, name), 35));
    EXPECT_EQ(Str(sysinfo, 40, 35), Str(latest, offsetof(CallRecord, handle), 35));
    EXPECT_EQ(sysinfo.substr(76), std::string(92, '\0'));

    // The same counters in both forms; the date with its century from 2.62 on.
    std::string timelog = e2e::ReadFile(bbs.Path("RA/TIMELOG.BBS"));
    ASSERT_EQ(timelog.size(), s.y2k ? 73u : 71u) << s.option;
    ASSERT_EQ(timelog[0], s.y2k ? 10 : 8) << s.option;
    const std::string date = timelog.substr(1, timelog[0]);
    EXPECT_EQ(date.substr(0, 6).find_first_not_of("0123456789-"), std::string::npos) << date;
    if (s.y2k) EXPECT_TRUE(date.substr(6, 2) == "19" || date.substr(6, 2) == "20") << date;
    counters[s.y2k] = date.substr(0, 6) + date.substr(date.size() - 2) + timelog.substr(timelog[0] + 1);

    std::string users = e2e::ReadFile(bbs.Path("RA/MSGBASE/users.bbs"));
    ASSERT_EQ(users.size() % sizeof(UserRecord), 0u);
    std::set<std::string> centuries;
    for (size_t at = 0; at < users.size(); at += sizeof(UserRecord)) {
      const std::string record = users.substr(at, sizeof(UserRecord));
      EXPECT_EQ(CenturyProblems(record, s.y2k), "") << s.option << " " << Str(record, 0, 35);
      centuries.insert(record.substr(985, kCenturyBytes));
    }
    if (s.y2k) EXPECT_GT(centuries.size(), 1u) << "all users born in one century";
  }
  EXPECT_EQ(counters[1], counters[0]);
}

// The same board counted by 2.50 and by 2.62: the graph is byte for byte the same.
TEST(RemoteAccessForms, BothFormsOfTheTimeLogDrawTheSameGraph) {
  std::string graphs[2];
  for (const Sample& s : {kSamples[0], kSamples[2]}) {
    e2e::SampleBbs bbs(std::string("--users 40 --calls 120 --days 3 --lines 1 ") + s.option);
    ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
    e2e::RunResult r = bbs.Run("-G");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_FALSE(e2e::Contains(r.output, "  ! ")) << r.output;
    const std::string ascii = e2e::ReadFile(bbs.Path("TAVIK/DISPLAY/graph1.asc"));
    EXPECT_NE(ascii.find("GτapH s¡∩cε "_cp.str()), std::string::npos) << s.option;
    graphs[s.y2k] = ascii + e2e::ReadFile(bbs.Path("TAVIK/DISPLAY/graph1.ans"));
  }
  EXPECT_FALSE(graphs[0].empty());
  EXPECT_EQ(graphs[1], graphs[0]);
}

// The batch tasks move and rewrite whole records: every user keeps the
// centuries of 2.62 through the pack, the level update and the greetings.
TEST(RemoteAccessForms, CenturiesStayWithTheirUsersThroughTheDailyEvent) {
  e2e::SampleBbs bbs("--ra 2.62");
  ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
  const std::string path = bbs.Path("RA/MSGBASE/users.bbs");
  struct Stored {
    size_t number;
    std::string record;
  };
  auto records = [](const std::string& users) {
    std::map<std::string, Stored> byName;
    for (size_t at = 0; at + sizeof(UserRecord) <= users.size(); at += sizeof(UserRecord)) {
      std::string record = users.substr(at, sizeof(UserRecord));
      byName[Str(record, 0, 35)] = {at / sizeof(UserRecord), record};
    }
    return byName;
  };
  const std::string formerBytes = e2e::ReadFile(path);
  const std::map<std::string, Stored> former = records(formerBytes);
  ASSERT_EQ(former.size() * sizeof(UserRecord), formerBytes.size()) << "two users share a name";

  e2e::RunResult r = bbs.Run("-E");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::string nowBytes = e2e::ReadFile(path);
  ASSERT_EQ(nowBytes.size() % sizeof(UserRecord), 0u);
  const std::map<std::string, Stored> now = records(nowBytes);

  const size_t security = offsetof(UserRecord, security);
  size_t moved = 0, rewritten = 0;
  for (const auto& [name, stored] : now) {
    auto was = former.find(name);
    ASSERT_NE(was, former.end()) << name;
    const std::string& record = stored.record;
    EXPECT_EQ(record.substr(985, kCenturyBytes), was->second.record.substr(985, kCenturyBytes)) << name;
    EXPECT_EQ(CenturyProblems(record, true), "") << name;
    moved += stored.number != was->second.number;
    rewritten += record.compare(security, 2, was->second.record, security, 2) != 0;
  }
  // Not a run that left the records alone: the pack dropped and moved users,
  // the level update changed levels.
  EXPECT_LT(now.size(), former.size());
  EXPECT_GT(moved, 0u);
  EXPECT_GT(rewritten, 0u) << r.output;
}

}  // namespace
