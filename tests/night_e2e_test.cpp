// The daily event as the night treats it on a real board: stopped at any
// instant, started by two nodes at once, rerun after a failure, cut off from
// its reader, held to a file-size limit. Run for real on a sample board of
// 20,000 users whose newest 3,000 lie at the end of users.bbs.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"
#include "program_runs.h"
#include "stamped_user_base.h"
#include "support/message_base_check.h"
#include "userbase/user_record.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using e2e::Contains;

constexpr size_t kNewestUsers = 3000;
constexpr const char* kDone = "■ TAVIK!RA beendet\n";

std::string MessageBase(const std::string& root) { return root + "/RA/MSGBASE"; }

std::string Aborted(int exitCode) { return "■ Tavik!Ra mit Errorlevel " + std::to_string(exitCode) + " abgebrochen\n"; }

// Of the event's options, only those given are on.
void EventOptions(const std::string& root, std::initializer_list<int> on) {
  e2e::ChangeConfigFile(root + "/TAVIK/tavik!ra.cf1", [&](SetupConfig& c) {
    for (int bit : {kOptEventStatistics, kOptEventGraph, kOptEventLevelUpdate, kOptLevelMessage, kOptEventSort,
                    kOptBirthdayGreetings, kOptNewUserGreetings})
      e2e::SetOption(c, bit, false);
    for (int bit : on) e2e::SetOption(c, bit, true);
  });
}

std::string CopyTree(const std::string& from, const std::string& to) {
  std::error_code ignored;
  fs::remove_all(to, ignored);
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  return to;
}

using e2e::TempDir;

// The event of the node directory `node` under `root`, its report line by
// line in `log`, so that a SIGKILL leaves every finished line behind.
pid_t StartEvent(const std::string& root, const std::string& node, const std::string& log) {
  return e2e::StartProgram(root + "/" + node, {"stdbuf", "-oL", "./tavik!ra", "-E"}, {{"TAVIKRA_DRIVE_C", root}}, log);
}

// A second node's directory beside TAVIK, with its own configuration.
void AddNode(const std::string& root, const std::string& node) {
  fs::create_directories(root + "/" + node);
  fs::create_symlink(fs::read_symlink(root + "/TAVIK/tavik!ra"), root + "/" + node + "/tavik!ra");
  for (const char* file : {"tavik!ra.cf1", "tavik!ra.cf2", "tavik!ra.lvl"})
    if (fs::exists(root + "/TAVIK/" + file)) fs::copy_file(root + "/TAVIK/" + file, root + "/" + node + "/" + file);
}

// The board, generated and prepared once per test; rounds work on copies.
class NightEvent : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(board_.generated) << board_.generatorOutput;
    kept_ = e2e::StampUserBase(MessageBase(board_.root), kNewestUsers);
    ASSERT_FALSE(kept_.empty()) << "two users of the sample share a name";
    preparedUsers_ = e2e::ReadFile(MessageBase(board_.root) + "/users.bbs");
  }

  std::string Copy(const std::string& slot) { return CopyTree(board_.root, work_.path + "/" + slot); }

  e2e::SampleBbs board_{"--users 20000"};
  std::set<std::string> kept_;
  std::string preparedUsers_;
  TempDir work_;
};

enum Phase { kBeforePack, kSorting, kBackingUp, kWritingUsers, kSideFiles, kIndex, kAfterPack, kPhases };
constexpr const char* kPhaseNames[kPhases] = {
    "before the pack", "sorting",       "backing up the side files", "Schreibe Userbase", "Sortiere Extrainformationen",
    "index",           "after the pack"};

// Where a stopped event was, from its report up to what the exit handler
// added, and from what it left on disk: SIGKILL loses a partial report line,
// so a users.bbs already changed says the rewrite had begun.
template <class Packed, class UsersChanged>
Phase PhaseOf(std::string report, Packed packed, UsersChanged usersChanged) {
  report = report.substr(0, report.find("abgebrochen"));
  if (Contains(report, "Erstelle Index") && packed()) return kAfterPack;
  if (Contains(report, "Erstelle Index")) return kIndex;
  if (Contains(report, "Sortiere Extrainformationen")) return kSideFiles;
  if (Contains(report, "Schreibe Userbase") || usersChanged()) return kWritingUsers;
  if (Contains(report, "User gelöscht")) return kBackingUp;
  if (Contains(report, "Sortiere Userbase")) return kSorting;
  return kBeforePack;
}

// How a stopped run may end: by the signal itself (SIGKILL, or a stop
// signal before the program could catch it, which leaves no report), through
// the exit handler with 128 + the signal and a complete report, or done.
std::string StopProblem(int signal, const e2e::Ended& ended, const std::string& report) {
  if (!ended.bySignal && ended.exitCode == 0)
    return report.ends_with(kDone) ? "" : "exit 0 without the end of the report";
  if (ended.bySignal && ended.exitCode == 128 + signal)
    return signal == SIGKILL || report.empty() ? "" : "ended by the signal after the report had begun";
  if (!ended.bySignal && signal != SIGKILL && ended.exitCode == 128 + signal)
    return report.starts_with("■ TAVIK!RA") && report.ends_with(Aborted(128 + signal))
               ? ""
               : "the report is not complete or does not end with the abort";
  return "ended with " + std::to_string(ended.exitCode) + (ended.bySignal ? " by a signal" : "");
}

std::string Milliseconds(Clock::duration d) {
  std::ostringstream text;
  text.precision(1);
  text << std::fixed << std::chrono::duration<double, std::milli>(d).count() << " ms";
  return text.str();
}

// Each stop is followed by an ordinary event, as the next night brings it.
// The kill times are spread evenly over the run time of a whole event,
// measured first; a kind of signal that has not hit the rewrite by then gets
// more rounds between the last time before it and the first after.
TEST_F(NightEvent, AStopAtAnyInstantLosesNoUser) {
  Clock::duration span{};
  for (int n = 0; n < 2; ++n) {
    std::string root = Copy("timed");
    EventOptions(root, {kOptEventSort});
    auto start = Clock::now();
    pid_t pid = StartEvent(root, "TAVIK", work_.path + "/timed.log");
    ASSERT_GT(pid, 0);
    e2e::Ended ended = e2e::WaitFor(pid);
    span = std::max(span, Clock::now() - start);
    ASSERT_EQ(ended.exitCode, 0) << e2e::ReadFile(work_.path + "/timed.log");
  }

  int landed[2][kPhases] = {};
  int byHandler = 0, round = 0;
  auto stopAt = [&](int signal, Clock::duration delay) {
    const std::string what = "round " + std::to_string(round++) + ": " + strsignal(signal) + " after " +
                             Milliseconds(delay) + " of " + Milliseconds(span);
    std::string root = Copy("round");
    EventOptions(root, {kOptEventSort});
    const std::string log = work_.path + "/stopped.log";
    auto start = Clock::now();
    pid_t pid = StartEvent(root, "TAVIK", log);
    if (pid <= 0) {
      ADD_FAILURE() << "could not start the event";
      return kBeforePack;
    }
    std::this_thread::sleep_until(start + delay);
    kill(pid, signal);
    e2e::Ended stopped = e2e::WaitFor(pid);
    const std::string report = e2e::ReadFile(log);
    EXPECT_EQ(StopProblem(signal, stopped, report), "") << what << "\n" << report;
    if (signal != SIGKILL && !stopped.bySignal && stopped.exitCode == 128 + signal) ++byHandler;
    const Phase phase = PhaseOf(
        report, [&] { return e2e::UserBaseProblems(MessageBase(root), kept_).empty(); },
        [&] { return e2e::ReadLargeFile(MessageBase(root) + "/users.bbs") != preparedUsers_; });
    ++landed[signal == SIGKILL ? 0 : 1][phase];

    e2e::RunResult next = e2e::RunCommand(root + "/TAVIK", "./tavik!ra -E", {{"TAVIKRA_DRIVE_C", root}});
    EXPECT_EQ(next.exitCode, 0) << what << " (" << kPhaseNames[phase] << "), then:\n" << next.output;
    EXPECT_TRUE(next.output.ends_with(kDone)) << what << "\n" << next.output;
    EXPECT_EQ(e2e::UserBaseProblems(MessageBase(root), kept_), "")
        << what << " (" << kPhaseNames[phase] << "), then an ordinary event:\n"
        << next.output;
    return phase;
  };

  const int rounds = e2e::SanitizedBuild() ? 4 : 10;  // of each kind
  const int catchable[] = {SIGTERM, SIGINT, SIGTERM, SIGHUP};
  std::mt19937 random(1994);
  std::uniform_real_distribution<double> within(0.0, 1.0);
  for (int kind = 0; kind < 2; ++kind) {
    Clock::duration before{}, after = span;
    auto signalOf = [&](int n) { return kind == 0 ? SIGKILL : catchable[n % 4]; };
    auto note = [&](Phase phase, Clock::duration delay) {
      if (phase < kWritingUsers) before = std::max(before, delay);
      if (phase == kAfterPack) after = std::min(after, delay);
    };
    for (int n = 0; n < rounds; ++n) {
      auto delay = std::chrono::duration_cast<Clock::duration>(span * ((n + within(random)) / rounds));
      note(stopAt(signalOf(n), delay), delay);
    }
    // On a loaded machine the rewrite is a small, moving target: up to 16
    // more rounds, each between the latest times that missed it.
    for (int n = 0; n < 16 && landed[kind][kWritingUsers] + landed[kind][kSideFiles] + landed[kind][kIndex] == 0; ++n) {
      auto delay = before + (std::max(after, before + span / 5) - before) * (n % 8 + 1) / 9;
      note(stopAt(signalOf(n), delay), delay);
    }
  }
  std::ostringstream table;
  table << "an event takes " << Milliseconds(span) << "\n";
  for (int kind = 0; kind < 2; ++kind) {
    table << (kind == 0 ? "SIGKILL:" : "SIGTERM, SIGINT, SIGHUP:");
    for (int p = 0; p < kPhases; ++p) table << " " << kPhaseNames[p] << " " << landed[kind][p] << ";";
    table << "\n";
  }
  std::cout << table.str();
  RecordProperty("phases", table.str());
  for (int kind = 0; kind < 2; ++kind)
    EXPECT_GT(landed[kind][kWritingUsers] + landed[kind][kSideFiles] + landed[kind][kIndex], 0)
        << "no round stopped the rewrite\n"
        << table.str();
  EXPECT_GT(byHandler, 0) << "no stop signal ended a run through the exit handler";
}

// Both nodes' events end with 0; the one that comes second waits for the
// first, so the base is packed once after the other, never by both at once.
TEST_F(NightEvent, TwoNodesStartingTheEventTogetherLeaveEveryUserOnce) {
  const std::vector<int> gaps =
      e2e::SanitizedBuild() ? std::vector<int>{0, 15, 40} : std::vector<int>{0, 0, 3, 10, 20, 40};
  int waited = 0;
  for (size_t round = 0; round < gaps.size(); ++round) {
    std::string root = Copy("race");
    EventOptions(root, {kOptEventSort});
    AddNode(root, "NODE2");
    const std::string first = round % 2 ? "NODE2" : "TAVIK", second = round % 2 ? "TAVIK" : "NODE2";
    const std::string what = first + " first, " + second + " " + std::to_string(gaps[round]) + " ms later";
    auto start = Clock::now();
    pid_t one = StartEvent(root, first, work_.path + "/first.log");
    std::this_thread::sleep_until(start + std::chrono::milliseconds(gaps[round]));
    pid_t two = StartEvent(root, second, work_.path + "/second.log");
    ASSERT_TRUE(one > 0 && two > 0) << "could not start the events";
    e2e::Ended endedOne = e2e::WaitFor(one), endedTwo = e2e::WaitFor(two);
    const std::string reportOne = e2e::ReadFile(work_.path + "/first.log");
    const std::string reportTwo = e2e::ReadFile(work_.path + "/second.log");
    EXPECT_EQ(endedOne.exitCode, 0) << what << "\n" << reportOne;
    EXPECT_EQ(endedTwo.exitCode, 0) << what << "\n" << reportTwo;
    EXPECT_TRUE(reportOne.ends_with(kDone) && reportTwo.ends_with(kDone)) << what << "\n" << reportOne << reportTwo;
    EXPECT_EQ(e2e::UserBaseProblems(MessageBase(root), kept_), "") << what << "\n" << reportOne << reportTwo;
    if (Contains(reportOne + reportTwo, "anderen Line")) ++waited;
  }
  std::cout << waited << " of " << gaps.size() << " rounds had one node wait for the other\n";
}

// Every message of every Hudson and JAM base of a board, as
// "base: recipient / subject".
std::multiset<std::string> Messages(const std::string& root) {
  std::multiset<std::string> messages;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::string path = entry.path().string(), name = entry.path().filename().string(), lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "msghdr.bbs") {
      for (const HudsonHeader& h : basecheck::Records<HudsonHeader>(e2e::ReadFile(path)))
        messages.insert("Hudson " + std::to_string(h.board) + ": " + h.whoTo.str() + " / " + h.subject.str());
    } else if (lower.ends_with(".jhr")) {
      const std::string headers = e2e::ReadFile(path);
      const std::string index = e2e::ReadFile(path.substr(0, path.size() - 3) + (name.back() == 'R' ? "JDX" : "jdx"));
      for (const JamIndexRecord& at : basecheck::Records<JamIndexRecord>(index)) {
        JamMessageHeader h{};
        if (at.hdrOffset + sizeof h > headers.size()) {
          messages.insert(name + ": index entry past the headers");
          continue;
        }
        std::memcpy(&h, headers.data() + at.hdrOffset, sizeof h);
        std::string to, subject;
        for (size_t p = at.hdrOffset + sizeof h;
             p + sizeof(JamSubfieldHeader) <=
             std::min<size_t>(headers.size(), at.hdrOffset + sizeof h + h.subfieldLen);) {
          JamSubfieldHeader sub{};
          std::memcpy(&sub, headers.data() + p, sizeof sub);
          std::string data = headers.substr(p + sizeof sub, sub.datLen);
          if (sub.loId == kJamReceiverName) to = data;
          if (sub.loId == kJamSubject) subject = data;
          p += sizeof sub + sub.datLen;
        }
        messages.insert(name + ": " + to + " / " + subject);
      }
    }
  }
  return messages;
}

size_t EntriesBelow(const std::string& dir) {
  if (!fs::exists(dir)) return 0;
  return static_cast<size_t>(std::distance(fs::recursive_directory_iterator(dir), fs::recursive_directory_iterator()));
}

// What `now` holds beyond `wanted` and lacks of it, a few lines of each.
std::string Difference(const std::multiset<std::string>& now, const std::multiset<std::string>& wanted) {
  std::vector<std::string> extra, missing;
  std::set_difference(now.begin(), now.end(), wanted.begin(), wanted.end(), std::back_inserter(extra));
  std::set_difference(wanted.begin(), wanted.end(), now.begin(), now.end(), std::back_inserter(missing));
  std::string text;
  for (auto [lines, label] : {std::pair{&extra, "  more: "}, std::pair{&missing, "  missing: "}})
    for (size_t i = 0; i < lines->size() && i < 8; ++i) text += label + (*lines)[i] + "\n";
  if (extra.size() + missing.size() > 16)
    text += "  (" + std::to_string(extra.size()) + " more, " + std::to_string(missing.size()) + " missing in all)\n";
  return text;
}

// The disk fails in the statistics, after the greetings and the day's entry
// in the 30-day file: the rerun once the disk is sound again must add
// neither a greeting nor another day. What both runs leave together is what
// one event that gets through leaves. The failure is the platform's
// injected write fault at the first write the statistics make.
TEST(NightRerun, AnEventThatFailedInTheStatisticsGreetsAndBooksOnceOnly) {
  E2E_NEED_TOOL(!e2e::FakeTimeLibrary().empty(), "libfaketime");
  e2e::SampleBbs bbs("--users 200");
  ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
  std::vector<UserRecord> users = basecheck::Records<UserRecord>(e2e::ReadFile(MessageBase(bbs.root) + "/users.bbs"));
  std::vector<std::string> greeted;
  for (size_t n = 1, chosen = 0; n < users.size() && chosen < 6; ++n) {
    if (IsDeletedUser(users[n])) continue;
    if (chosen++ % 2)
      users[n].birthDate.assign("05-17-81");
    else
      users[n].firstDate.assign("05-16-27");
    greeted.push_back(users[n].name.str());
  }
  std::string bytes;
  for (const UserRecord& u : users) bytes.append(reinterpret_cast<const char*>(&u), sizeof u);
  e2e::WriteFile(MessageBase(bbs.root) + "/users.bbs", bytes);
  EventOptions(bbs.root, {kOptEventSort, kOptEventStatistics, kOptBirthdayGreetings, kOptNewUserGreetings});
  TempDir work;
  auto event = [&](const std::string& root, const std::string& faults) {
    auto env = e2e::FakeTime("2027-05-17 10:00:00");
    env.emplace_back("TAVIKRA_DRIVE_C", root);
    env.emplace_back("TAVIKRA_FAULTS", faults);
    e2e::UseTestBuild(root + "/TAVIK", !faults.empty());
    return e2e::RunCommand(root + "/TAVIK", "./tavik!ra -E", env);
  };
  auto activityDays = [](const std::string& root) {
    return static_cast<int>(e2e::ReadFile(root + "/TAVIK/tavik!ra.cf1").at(offsetof(SetupConfig, ActivityDays)));
  };

  const std::string once = CopyTree(bbs.root, work.path + "/once");
  e2e::RunResult reference = event(once, "");
  ASSERT_EQ(reference.exitCode, 0) << reference.output;
  const std::multiset<std::string> messages = Messages(once);
  for (const std::string& name : greeted)
    ASSERT_TRUE(std::any_of(messages.begin(), messages.end(), [&](auto& m) { return Contains(m, " " + name + " / "); }))
        << name << " was not greeted";
  const std::string activity = e2e::ReadFile(MessageBase(once) + "/30_days.bbs");

  // The first write of the statistics: the smallest n whose fault shows after their heading.
  const std::string statistics = "■ Erstelle User-Statistiken\n";
  auto failsInStatistics = [&](long n) {
    return Contains(event(CopyTree(bbs.root, work.path + "/probe"), "write=" + std::to_string(n)).output, statistics);
  };
  long low = 0, high = 64;  // failsInStatistics(low) is false, (high) true
  while (!failsInStatistics(high)) {
    low = high;
    high *= 2;
    ASSERT_LT(high, 1L << 20) << "the statistics never began";
  }
  while (high - low > 1) {
    long middle = (low + high) / 2;
    (failsInStatistics(middle) ? high : low) = middle;
  }

  const std::string night = CopyTree(bbs.root, work.path + "/night");
  e2e::RunResult failed = event(night, "write=" + std::to_string(high));
  EXPECT_EQ(failed.exitCode, 101) << "write=" << high << "\n" << failed.output;
  EXPECT_TRUE(Contains(failed.output, statistics)) << failed.output;
  EXPECT_TRUE(failed.output.ends_with(Aborted(101))) << failed.output;
  EXPECT_EQ(Difference(Messages(night), messages), "") << "the greetings before the failure";
  EXPECT_TRUE(e2e::ReadFile(MessageBase(night) + "/30_days.bbs") == activity) << "the day before the failure";

  e2e::RunResult rerun = event(night, "");
  ASSERT_EQ(rerun.exitCode, 0) << rerun.output;
  EXPECT_EQ(Difference(Messages(night), messages), "") << "greetings sent again by the rerun";
  EXPECT_EQ(EntriesBelow(night + "/RA/ATTACH"), EntriesBelow(once + "/RA/ATTACH")) << "attachments made again";
  EXPECT_TRUE(e2e::ReadFile(MessageBase(night) + "/30_days.bbs") == activity) << "the 30-day file aged again";
  EXPECT_EQ(activityDays(night), activityDays(once));
}

// A reader that stops after two lines takes nothing but the rest of the
// report: the event does all its work, as one with its report in a file.
TEST_F(NightEvent, AReaderThatGoesAwayCostsOnlyReportLines) {
  std::vector<std::pair<std::string, std::string>> env;
  if (!e2e::FakeTimeLibrary().empty()) env = e2e::FakeTime("2027-05-17 10:00:00");
  auto run = [&](const std::string& root, const std::string& commandLine) {
    auto withDrive = env;
    withDrive.emplace_back("TAVIKRA_DRIVE_C", root);
    return e2e::RunCommand(root + "/TAVIK", commandLine, withDrive);
  };
  // The sample's own options: the level update's lines alone fill a pipe many times.
  const std::string alone = Copy("alone");
  e2e::RunResult reference = run(alone, "./tavik!ra -E");
  ASSERT_EQ(reference.exitCode, 0) << reference.output.substr(0, 4000);
  ASSERT_GT(reference.output.size(), 128u * 1024) << "a report this small may fit into the pipe";

  const std::string piped = Copy("piped");
  e2e::RunResult cut = run(piped, "bash -c " + e2e::Quote("./tavik!ra -E | head -2; exit ${PIPESTATUS[0]}"));
  EXPECT_EQ(cut.exitCode, 0) << cut.output;
  std::string firstLines = reference.output.substr(0, reference.output.find('\n', reference.output.find('\n') + 1) + 1);
  EXPECT_EQ(cut.output, firstLines);
  for (const char* file : {"users.bbs", "usersxi.bbs", "lastread.bbs", "30_days.bbs", "usersidx.bbs"})
    EXPECT_TRUE(e2e::ReadFile(MessageBase(piped) + "/" + file) == e2e::ReadFile(MessageBase(alone) + "/" + file))
        << file << " differs from that of the event with its report in a file";
  EXPECT_EQ(Difference(Messages(piped), Messages(alone)), "");
  std::set<std::string> displaysAlone, displaysPiped;
  for (const auto& entry : fs::directory_iterator(alone + "/TAVIK/DISPLAY"))
    displaysAlone.insert(entry.path().filename());
  for (const auto& entry : fs::directory_iterator(piped + "/TAVIK/DISPLAY"))
    displaysPiped.insert(entry.path().filename());
  EXPECT_EQ(displaysPiped, displaysAlone);
  EXPECT_EQ(e2e::ReadFile(piped + "/TAVIK/tavik!ra.cf1").at(offsetof(SetupConfig, DayFlags)),
            e2e::ReadFile(alone + "/TAVIK/tavik!ra.cf1").at(offsetof(SetupConfig, DayFlags)));
}

// A file-size limit makes the pack's first backup fail: a write error with
// its report, the base untouched, and the next event packs it whole.
TEST(NightLimits, AFileSizeLimitIsAWriteErrorWithAReport) {
  e2e::SampleBbs bbs("--users 400");
  ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
  const std::set<std::string> kept = e2e::StampUserBase(MessageBase(bbs.root), 60);
  ASSERT_FALSE(kept.empty());
  EventOptions(bbs.root, {kOptEventSort});
  const std::string users = e2e::ReadFile(MessageBase(bbs.root) + "/users.bbs");
  ASSERT_GT(users.size(), 64u * 1024);

  // bash counts the limit in KiB.
  e2e::RunResult limited = e2e::RunCommand(
      bbs.TavikDir(), "bash -c " + e2e::Quote("ulimit -f 64 && exec ./tavik!ra -E"), {{"TAVIKRA_DRIVE_C", bbs.root}});
  EXPECT_EQ(limited.exitCode, 101) << limited.output;
  EXPECT_TRUE(limited.output.starts_with("■ TAVIK!RA")) << limited.output;
  EXPECT_TRUE(limited.output.ends_with(Aborted(101))) << limited.output;
  EXPECT_TRUE(e2e::ReadFile(MessageBase(bbs.root) + "/users.bbs") == users) << "users.bbs changed";

  e2e::RunResult next = bbs.Run("-E");
  EXPECT_EQ(next.exitCode, 0) << next.output;
  EXPECT_EQ(e2e::UserBaseProblems(MessageBase(bbs.root), kept), "") << next.output;
}

}  // namespace
