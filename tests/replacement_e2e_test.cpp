// Files that callers and other nodes read while a batch run makes them, for
// real: a reader of a display file during repeated -L runs, a disk that fails
// anywhere in an -L run, and two nodes noticing the new day at the same moment.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "callers/call_record.h"
#include "caller_log_text.h"
#include "e2e_support.h"
#include "statistics/layout.h"
#include "support/message_base_check.h"
#include "userbase/user_record.h"

namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer with a macro and Clang through __has_feature, so both are
// asked. The inner #if stands on a line of its own because a compiler without __has_feature could
// not parse the call.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The output name of the sample's last-callers layout, cut as the lists are.
std::string ListName(const e2e::SampleBbs& bbs) {
  std::string layouts = e2e::ReadFile(bbs.Path("TAVIK/tavik!ra.cf2"));
  LayoutConfig layout{};
  // The layouts lie one after another as raw records. Copying into a real LayoutConfig avoids
  // reading the string's buffer through a pointer of another type.
  std::memcpy(&layout, layouts.data() + kLastCallersLayout * sizeof(LayoutConfig), sizeof layout);
  // Seven characters leave room for the digit that the caller appends, so the base name stays
  // within eight.
  return layout.OutputName.str().substr(0, 7);
}

std::map<std::string, std::string> DirectoryFiles(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir))
    files[entry.path().filename().string()] = e2e::ReadFile(entry.path().string());
  return files;
}

TEST(DisplayFileReplacement, AReaderDuringRepeatedRunsAlwaysGetsAWholeFile) {
  e2e::SampleBbs bbs("--users 40 --calls 20 --days 2 --lines 1");
  ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
  // This first run makes the reference. The board does not change afterwards, so later runs must
  // write the same bytes, and a read that differs has caught a file in between.
  ASSERT_EQ(bbs.Run("-L").exitCode, 0);
  const std::string path = bbs.Path("TAVIK/DISPLAY/" + ListName(bbs) + "0.ans");
  const std::string whole = e2e::ReadFile(path);
  ASSERT_GT(whole.size(), 100u);

  // Only this flag is used by both threads at once. The counters and firstBroken belong to the
  // reader until join(), after which the main thread may read them without a lock.
  std::atomic<bool> done{false};
  long reads = 0, broken = 0;
  std::string firstBroken;
  std::thread reader([&] {
    while (!done) {
      std::string bytes = e2e::ReadFile(path);
      ++reads;
      if (bytes != whole && broken++ == 0) firstBroken = bytes;
    }
  });
  const int rounds = kSanitized ? 25 : 100;
  int failedRuns = 0;
  // Failures are counted here and judged after join(): a fatal assertion would return while the
  // thread is still joinable, and its destructor would then end the whole test program.
  for (int round = 0; round < rounds; ++round) failedRuns += bbs.Run("-L").exitCode != 0;
  done = true;
  reader.join();
  EXPECT_EQ(failedRuns, 0);
  // More reads than runs show that the reader really was at work alongside them.
  EXPECT_GT(reads, rounds);
  EXPECT_EQ(broken, 0) << "of " << reads << " reads; the first had " << firstBroken.size() << " of "
                       << whole.size() << " bytes";
  EXPECT_EQ(DirectoryFiles(bbs.Path("TAVIK/DISPLAY")).size(), 4u);  // no temporary file left
}

TEST(DisplayFileReplacement, ADiskFailingAnywhereInARunLeavesEachDisplayFileFormerOrWhole) {
  e2e::SampleBbs bbs("--users 40 --calls 20 --days 2 --lines 1");
  ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
  e2e::RunResult clean = bbs.Run("-L");
  ASSERT_EQ(clean.exitCode, 0) << clean.output;
  const std::string display = bbs.Path("TAVIK/DISPLAY");
  const std::map<std::string, std::string> wholeFiles = DirectoryFiles(display);
  ASSERT_EQ(wholeFiles.size(), 4u);
  const std::string config = e2e::ReadFile(bbs.Path("TAVIK/tavik!ra.cf1"));

  e2e::UseTestBuild(bbs.TavikDir());
  for (const char* kind : {"write", "sync"}) {
    bool through = false;
    int n = 1;
    // Pass n asks for a fault such as "write=3". Counting up moves it through the run until n lies
    // past the last such operation; that pass matches the clean run and ends the loop. The limit
    // of 200 stops a run that never gets through.
    for (; !through && n < 200; ++n) {
      // Each file gets a former text with its own name in it, so contents that land under the
      // wrong name are noticed too.
      for (const auto& [name, bytes] : wholeFiles) e2e::WriteFile(display + "/" + name, "former " + name);
      std::string fault = std::string(kind) + "=" + std::to_string(n);
      e2e::RunResult r = bbs.Run("-L", {{"TAVIKRA_FAULTS", fault}});
      through = r.exitCode == 0 && r.output == clean.output;
      if (!through) {
        EXPECT_EQ(r.exitCode, 101) << fault << "\n" << r.output;
      }
      std::map<std::string, std::string> now = DirectoryFiles(display);
      EXPECT_EQ(now.size(), wholeFiles.size()) << fault << ": a temporary file was left";
      for (const auto& [name, bytes] : now) {
        auto whole = wholeFiles.find(name);
        ASSERT_NE(whole, wholeFiles.end()) << fault << ": " << name;
        EXPECT_TRUE(bytes == "former " + name || bytes == whole->second)
            << fault << ": " << name << " has " << bytes.size() << " bytes";
      }
      // The next pass must start from the same configuration, whatever this run did to it.
      e2e::WriteFile(bbs.Path("TAVIK/tavik!ra.cf1"), config);
    }
    EXPECT_TRUE(through) << kind;
    EXPECT_GT(n, 3) << kind;  // at least the display files' writes or flushes failed once
  }
}

using e2e::Clock;
using e2e::KnownNames;
using e2e::Two;

// Both times are seconds since midnight: 10 * 3600 + 60 is 10:01:00.
std::string CallLines(int on, int off, const std::string& name) {
  return "> " + Clock(on) + " " + name + " on-line at 14400\r\n> " + Clock(off) + " User off-line\r\n";
}

std::string DateLine(int day, int line) {
  return "----------  Mon " + Two(day) + " Dec 26, test (line #" + std::to_string(line) + ")\r\n";
}

TEST(DayFileRotation, TwoNodesNoticingTheNewDayAtOnceKeepYesterdaysCallsInLs1) {
  E2E_NEED_TOOL(!e2e::FakeTimeLibrary().empty(), "libfaketime");
  e2e::SampleBbs bbs("--users 40 --calls 5 --days 1 --lines 2");
  ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
  std::vector<std::string> names = KnownNames(bbs, 6);
  ASSERT_EQ(names.size(), 6u);
  auto dayFile = [&](char letter) { return bbs.Path(std::string("TAVIK/tavik!ra.ls") + letter); };

  // Yesterday: two calls on each line, recorded before midnight.
  std::string logs[2];
  for (int line = 1; line <= 2; ++line) {
    std::string& log = logs[line - 1];
    log = DateLine(21, line) + CallLines(10 * 3600 + line * 60, 10 * 3600 + line * 60 + 600, names[line - 1]) +
          CallLines(20 * 3600 + line * 60, 20 * 3600 + line * 60 + 600, names[line + 1]);
    e2e::WriteFile(bbs.Path("RA/LOG" + std::to_string(line) + ".TXT"), log);
    e2e::RunResult r = bbs.Run("-L -N" + std::to_string(line), e2e::FakeTime("2026-12-21 23:00:00"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
  }
  const std::string beforeMidnight = e2e::ReadFile(dayFile('0'));
  ASSERT_EQ(beforeMidnight.size(), 4 * sizeof(CallRecord));
  // Then a call after midnight on each line.
  for (int line = 1; line <= 2; ++line) {
    logs[line - 1] += DateLine(22, line) + CallLines(600 + line, 1200 + line, names[3 + line]);
    e2e::WriteFile(bbs.Path("RA/LOG" + std::to_string(line) + ".TXT"), logs[line - 1]);
  }

  const int rounds = 10;
  for (int round = 0; round < rounds; ++round) {
    // Each round goes back to the state before midnight, because the two runs need not collide in
    // every round.
    e2e::WriteFile(dayFile('0'), beforeMidnight);
    for (char letter : {'1', '2', 'b'}) fs::remove(dayFile(letter));
    // The first node runs in the background while the second runs in front. Both exit codes are
    // collected and joined with a bitwise or, so the shell returns 0 only if both did.
    e2e::RunResult r = bbs.Run(
        "-c " + e2e::Quote("./tavik!ra -L -N1 & one=$!; ./tavik!ra -L -N2; two=$?; wait $one; "
                           "exit $(( $? | two ))"),
        e2e::FakeTime("2026-12-22 00:30:00"), "sh");
    ASSERT_EQ(r.exitCode, 0) << r.output;

    EXPECT_EQ(e2e::ReadFile(dayFile('1')), beforeMidnight) << "round " << round << "\n" << r.output;
    std::vector<CallRecord> today = basecheck::Records<CallRecord>(e2e::ReadFile(dayFile('0')));
    ASSERT_EQ(today.size(), 2u) << "round " << round << "\n" << r.output;
    EXPECT_EQ(today[0].LogoffDay, 22);
    EXPECT_EQ(today[1].LogoffDay, 22);
    EXPECT_NE(today[0].line, today[1].line);
    EXPECT_TRUE(e2e::ReadFile(dayFile('2')).empty()) << "round " << round;  // no second rotation
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
