// Batch tasks run for real with the n-th read, write or flush of the process
// failing, for every n until the run gets through untouched. After each
// fault the program must end with the input/output exit code, and nothing
// the sysop keeps may be lost: every user is in users.bbs or users.bak, every
// message base is as it was or holds whole messages its counters agree with,
// and the configuration record is the former or the new one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"
#include "stamped_user_base.h"
#include "support/message_base_check.h"
#include "userbase/user_record.h"

namespace {

namespace fs = std::filesystem;

// Every file of a tree by its path relative to the root.
std::map<std::string, std::string> TreeFiles(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file() && !entry.is_symlink())
      files[fs::relative(entry.path(), root).string()] = e2e::ReadFile(entry.path().string());
  return files;
}

// Lower-case relative path to actual relative path (the programs find files
// regardless of case; the checks must, too).
std::string Find(const std::map<std::string, std::string>& files, const std::string& lowerPath) {
  for (const auto& [path, bytes] : files) {
    std::string lower = path;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == lowerPath) return path;
  }
  return {};
}

const std::string* Get(const std::map<std::string, std::string>& files, const std::string& lowerPath) {
  std::string path = Find(files, lowerPath);
  if (path.empty()) return nullptr;
  return &files.at(path);
}

// Names of the users a users.bbs image holds, deleted ones included (the
// level update deletes by flag; the user is still there).
std::multiset<std::string> UserNames(const std::string& bytes, bool keptOnly) {
  std::multiset<std::string> names;
  for (const UserRecord& user : basecheck::Records<UserRecord>(bytes))
    if (!keptOnly || !IsDeletedUser(user)) names.insert(user.name.str());
  return names;
}

bool HoldsEveryUser(const std::string* bytes, const std::multiset<std::string>& wanted) {
  if (!bytes) return false;
  std::multiset<std::string> have = UserNames(*bytes, false);
  return std::includes(have.begin(), have.end(), wanted.begin(), wanted.end());
}

struct Scenario {
  const char* name;
  const char* arguments;
  std::vector<int> options;  // of the event's option bits, the ones set
};
void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

constexpr int kEventOptions[] = {kOptEventStatistics, kOptEventGraph, kOptEventLevelUpdate, kOptLevelMessage,
                                 kOptEventSort, kOptBirthdayGreetings, kOptNewUserGreetings};

class FaultInjection : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pristine_.generated) << pristine_.generatorOutput;
    e2e::ChangeConfig(pristine_, [](SetupConfig& c) {
      for (int bit : kEventOptions) e2e::SetOption(c, bit, false);
      for (int bit : GetParam().options) e2e::SetOption(c, bit, true);
    });
    before_ = TreeFiles(pristine_.root);
    char name[] = "/tmp/tvfiXXXXXX";
    work_ = mkdtemp(name);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(work_, ignored);
  }

  // Runs the task on a fresh copy of the sample in work directory `slot`.
  e2e::RunResult RunWithFault(const std::string& fault, const std::string& slot) {
    std::string dir = work_ + "/" + slot;
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    fs::copy(pristine_.root, dir, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    e2e::UseTestBuild(dir + "/TAVIK");
    return e2e::RunCommand(dir + "/TAVIK", std::string("./tavik!ra ") + GetParam().arguments,
                           {{"TAVIKRA_DRIVE_C", dir}, {"TAVIKRA_FAULTS", fault}});
  }

  // What was lost or mixed up by the run just made; empty when nothing was.
  std::string Losses(const std::string& slot) {
    std::map<std::string, std::string> after = TreeFiles(work_ + "/" + slot);
    std::string problems;
    auto note = [&](const std::string& text) { problems += "  " + text + "\n"; };

    const std::string* formerUsers = Get(before_, "ra/msgbase/users.bbs");
    std::multiset<std::string> everyone = UserNames(*formerUsers, true);
    const std::string* users = Get(after, "ra/msgbase/users.bbs");
    const std::string* usersBackup = Get(after, "ra/msgbase/users.bak");
    if (!HoldsEveryUser(users, everyone) && !HoldsEveryUser(usersBackup, everyone))
      note("neither users.bbs nor users.bak holds every user");
    // The pack's side files: each is as it was, or its backup is.
    for (const char* side : {"usersxi", "lastread", "30_days"}) {
      std::string file = std::string("ra/msgbase/") + side;
      const std::string* former = Get(before_, file + ".bbs");
      const std::string* now = Get(after, file + ".bbs");
      const std::string* backup = Get(after, file + ".bak");
      bool packed = usersBackup && *usersBackup == *formerUsers && users && *users != *formerUsers;
      if (former && packed && !(now && *now == *former) && !(backup && *backup == *former))
        note(std::string(side) + ".bbs changed without a complete backup");
    }

    const char* hudson[] = {"msginfo.bbs", "msgidx.bbs", "msgtoidx.bbs", "msghdr.bbs", "msgtxt.bbs"};
    bool hudsonUnchanged = true;
    std::string parts[5];
    for (int i = 0; i < 5; ++i) {
      const std::string* was = Get(before_, std::string("ra/msgbase/") + hudson[i]);
      const std::string* is = Get(after, std::string("ra/msgbase/") + hudson[i]);
      if ((was == nullptr) != (is == nullptr) || (was && *was != *is)) hudsonUnchanged = false;
      if (is) parts[i] = *is;
    }
    if (!hudsonUnchanged) {
      std::string problem = basecheck::HudsonProblem(parts[0], parts[1], parts[2], parts[3], parts[4]);
      if (!problem.empty()) note("Hudson base: " + problem);
    }
    for (const auto& [path, bytes] : after) {
      std::string lower = path;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (lower.size() < 4 || lower.substr(lower.size() - 4) != ".jhr") continue;
      const std::string* was = Get(before_, lower);
      if (was && *was == bytes) continue;
      std::string stem = lower.substr(0, lower.size() - 4);
      // An empty .JHR is a base not made yet: the writer makes it anew next time.
      const std::string* texts = Get(after, stem + ".jdt");
      const std::string* index = Get(after, stem + ".jdx");
      if (!was && bytes.empty() && (!texts || texts->empty()) && (!index || index->empty())) continue;
      std::string problem = basecheck::JamProblem(bytes, texts, index);
      if (!problem.empty()) note("JAM base " + path + ": " + problem);
    }

    const std::string* formerConfig = Get(before_, "tavik/tavik!ra.cf1");
    const std::string* config = Get(after, "tavik/tavik!ra.cf1");
    if (!config) {
      note("tavik!ra.cf1 is gone");
    } else if (*config != *formerConfig) {
      SetupConfig record{};
      std::memcpy(&record, config->data(), std::min(config->size(), sizeof record));
      uint32_t stored = record.Crc;
      record.Crc = SetupConfigPlaceholder;
      if (config->size() != sizeof(SetupConfig) || Crc32Block(&record, sizeof record) != stored)
        note("tavik!ra.cf1 is neither the former nor a whole new record");
    }
    return problems;
  }

  e2e::SampleBbs pristine_{"--users 40 --areas 3 --files 8 --calls 60 --days 2"};
  std::map<std::string, std::string> before_;
  std::string work_;
};

// The statistics alone make thousands of writes: the runs go in parallel
// batches, each in its own copy of the sample.
TEST_P(FaultInjection, NothingIsLostWhereverTheDiskFails) {
  struct Kind {
    const char* name;
    int exitCode;
  };
  struct Outcome {
    std::string fault;
    e2e::RunResult run;
    std::string losses;
  };
  const int parallel = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 2, 8);
  // A fault that a task reports and goes on from also ends with 0; the runs
  // are through when one shows the report of a run without faults.
  const e2e::RunResult clean = RunWithFault("", "clean");
  ASSERT_EQ(clean.exitCode, 0) << clean.output;
  ASSERT_TRUE(Losses("clean").empty()) << Losses("clean");
  for (Kind kind : {Kind{"read", 100}, Kind{"write", 101}, Kind{"sync", 101}}) {
    int failures = 0;
    int n = 1;
    bool through = false;
    while (!through) {
      std::vector<std::future<Outcome>> batch;
      for (int slot = 0; slot < parallel; ++slot)
        batch.push_back(std::async(std::launch::async, [this, &kind, slot, at = n + slot] {
          Outcome o;
          o.fault = std::string(kind.name) + "=" + std::to_string(at);
          o.run = RunWithFault(o.fault, std::to_string(slot));
          o.losses = Losses(std::to_string(slot));
          return o;
        }));
      for (auto& pending : batch) {
        Outcome o = pending.get();
        if (through) continue;
        EXPECT_TRUE(o.losses.empty()) << o.fault << ":\n" << o.losses << o.run.output;
        if (o.run.exitCode == 0 && o.run.output == clean.output) {
          through = true;  // the run made fewer calls: every n is covered
          continue;
        }
        if (o.run.exitCode != 0) EXPECT_EQ(o.run.exitCode, kind.exitCode) << o.fault << "\n" << o.run.output;
        if (!o.losses.empty() || (o.run.exitCode != 0 && o.run.exitCode != kind.exitCode)) ++failures;
        ++n;
      }
      ASSERT_LT(failures, 3) << "stopping " << kind.name << " faults after repeated failures";
      ASSERT_LT(n, 20000) << "the run never got through";
    }
    // Every task reads and writes; a loop that got through at once tried nothing.
    if (std::string(kind.name) != "sync") EXPECT_GT(n, 2) << kind.name;
    std::printf("%s: %s faults 1 to %d\n", GetParam().name, kind.name, n - 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    BatchTasks, FaultInjection,
    ::testing::Values(Scenario{"Pack", "-E", {kOptEventSort}},
                      Scenario{"LevelUpdate", "-E", {kOptEventLevelUpdate, kOptLevelMessage}},
                      Scenario{"Greetings", "-E", {kOptBirthdayGreetings, kOptNewUserGreetings}},
                      Scenario{"Statistics", "-S", {}}, Scenario{"LastCallers", "-L", {}},
                      Scenario{"Graph", "-G", {}}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

// The event's pack stopped dead (SIGKILL) just before each of its changes to
// a file in turn, until a run gets through: whatever instant it stopped at,
// the next ordinary event leaves every kept user once, each with its own
// side-file records and index entry.
TEST(StopPoints, APackStoppedBeforeAnyChangeIsMadeWholeByTheNextEvent) {
  e2e::SampleBbs pristine("--users 300 --areas 3 --files 8 --calls 60 --days 2");
  ASSERT_TRUE(pristine.generated) << pristine.generatorOutput;
  e2e::ChangeConfig(pristine, [](SetupConfig& c) {
    for (int bit : kEventOptions) e2e::SetOption(c, bit, false);
    e2e::SetOption(c, kOptEventSort, true);
  });
  const std::set<std::string> kept = e2e::StampUserBase(pristine.Path("RA/MSGBASE"), 50);
  ASSERT_FALSE(kept.empty()) << "two users of the sample share a name";
  char name[] = "/tmp/tvspXXXXXX";
  const std::string work = mkdtemp(name);

  struct Outcome {
    std::string fault;
    e2e::RunResult stopped, next;
    std::string problems;
  };
  auto attempt = [&](int at, int slot) {
    Outcome o;
    o.fault = "stop=" + std::to_string(at);
    std::string dir = work + "/" + std::to_string(slot);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    fs::copy(pristine.root, dir, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    e2e::UseTestBuild(dir + "/TAVIK");
    o.stopped =
        e2e::RunCommand(dir + "/TAVIK", "./tavik!ra -E", {{"TAVIKRA_DRIVE_C", dir}, {"TAVIKRA_FAULTS", o.fault}});
    e2e::UseTestBuild(dir + "/TAVIK", false);  // the next run is the board's own program
    o.next = e2e::RunCommand(dir + "/TAVIK", "./tavik!ra -E", {{"TAVIKRA_DRIVE_C", dir}});
    o.problems = e2e::UserBaseProblems(dir + "/RA/MSGBASE", kept);
    return o;
  };
  const int parallel = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 2, 8);
  int n = 1, failures = 0;
  bool through = false;
  while (!through && failures < 3 && n < 5000) {
    std::vector<std::future<Outcome>> batch;
    for (int slot = 0; slot < parallel; ++slot)
      batch.push_back(std::async(std::launch::async, attempt, n + slot, slot));
    for (auto& pending : batch) {
      Outcome o = pending.get();
      if (through) continue;
      through = o.stopped.exitCode == 0;
      if (!through) EXPECT_EQ(o.stopped.exitCode, 128 + 9) << o.fault << " did not stop the run\n" << o.stopped.output;
      EXPECT_EQ(o.next.exitCode, 0) << o.fault << ", then an ordinary event:\n" << o.next.output;
      EXPECT_EQ(o.problems, "") << o.fault << ", then an ordinary event:\n" << o.next.output;
      if (!o.problems.empty() || o.next.exitCode != 0 || (!through && o.stopped.exitCode != 128 + 9)) ++failures;
      if (!through) ++n;
    }
  }
  std::error_code ignored;
  fs::remove_all(work, ignored);
  ASSERT_TRUE(through) << "stopped after repeated failures, or the run never got through";
  // Backups, the rewrite of four files, the index and the mark: many changes.
  EXPECT_GT(n, 10) << "the pack made hardly any change";
  std::printf("Pack: stops before changes 1 to %d\n", n - 1);
}

}  // namespace
