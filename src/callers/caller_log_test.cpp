/*
 * Runs the log reader and the call scanner over made-up log texts and compares the lines, calls
 * and start positions that come out. Each text is written to the log file, opened and attached to
 * one CallerLog. From there Lines collects raw lines until the log ends, while Scan optionally
 * seeks with FindLogStart and then collects the calls that are to be stored. User records have to
 * be written before Scan, because calls are completed from the user base files it opens. The later
 * tests build logs of several days, whose expected counts follow from the times in their loops.
 */
#include "callers/caller_log.h"

#include <gtest/gtest.h>

#include <memory>

#include "callers/callers_fixture.h"

namespace {

class CallerLogTest : public CallersFixture {
 protected:
  std::unique_ptr<CallerLog> log = std::make_unique<CallerLog>();
  // The attached reader keeps a pointer to this member, so it has to stay open for as long as
  // lines or calls are read.
  DosFile file;

  // ASSERT_TRUE returns from the function it stands in and needs one that returns void. Lines and
  // Scan return vectors, so a failure here does not stop them. With month 12 no log line can
  // belong to a later month, so none counts as last year's.
  void Open(const std::string& text, int month = 12) {
    WriteLog(text);
    ASSERT_TRUE(OpenFileOrReport(file, LogFileName, 1, os::kModeDenyNone, kOpenExisting));
    // Several tests call Lines or Scan repeatedly on the same CallerLog, so attaching has to undo
    // the end of log and the position left by the text before.
    AttachCallerLog(*log, file, month);
  }

  std::vector<std::string> Lines(const std::string& text) {
    Open(text);
    std::vector<std::string> lines;
    for (;;) {
      ReadLogLine(log->reader);
      // The flag is tested before the line is kept, so a last line without a line end must still
      // arrive with endOfLog clear; it is set by the read after it.
      if (log->reader.endOfLog) break;
      lines.emplace_back(log->reader.line, log->reader.lineLength);
    }
    CloseFile(file);
    return lines;
  }

  // The calls stored from the log, read from where FindLogStart puts the
  // reader (target 0: from the start of the log).
  std::vector<CallRecord> Scan(const std::string& text, uint32_t target = 0, uint32_t firstEnd = 0,
                               int month = 12) {
    Open(text, month);
    // Set after Open, which attaches the log, and before any call is read, since it decides which
    // calls come back marked as not stored.
    log->firstEndKey = firstEnd;
    if (target != 0) FindLogStart(*log, target);
    DosFile users, index;
    EXPECT_TRUE(OpenUserBaseFileOrReport(users, kUsersFile, kUserRecordSize, os::kModeDenyNone, kOpenExisting));
    EXPECT_TRUE(OpenUserBaseFileOrReport(index, kUsersIndexFile, kUserIndexRecordSize, os::kModeDenyNone,
                                  kOpenExisting));
    CallerUserFiles files{&users, &index, WorkBuffer, kWorkBufferSize};
    std::vector<CallRecord> stored;
    while (!log->reader.endOfLog) {
      CallRecord call;
      ReadNextCall(*log, files, call);
      // The last pass may run into the end of the log without a complete call. The record starts
      // without values, so ReadNextCall has to set Flags in that case too.
      if (!(call.Flags & kCallNotStored)) stored.push_back(call);
    }
    CloseFile(users);
    CloseFile(index);
    CloseFile(file);
    return stored;
  }
};

TEST_F(CallerLogTest, LinesComeWithoutLineEndsAndAtMost80Characters) {
  // The carriage return ends block 1, the line feed begins block 2.
  std::string split = std::string(kLogBlockSize - 8, 'a') + "\r\n" + "abcde\r\nnext\r\n";
  // The 16376 letters put the first line end at 16376 and 16377 and "abcde" at 16378 to 16382. The
  // carriage return after it is thus byte 16383, the last of the block, and its line feed is byte
  // 16384.
  ASSERT_EQ(split[kLogBlockSize - 1], '\r');
  ASSERT_EQ(split[kLogBlockSize], '\n');
  // The line feed is the last byte of block 1.
  std::string feedLast = std::string(kLogBlockSize - 1, 'b') + "\n" + "c";
  // An overlong line is cut and its remainder dropped, not returned as further lines: 10000
  // characters give one line of 80. In the last case a carriage return without a line feed after
  // it stays in the text, as do the zero byte and 0xFF; the explicit length 5 keeps that zero byte
  // from ending the string.
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"", {}},
      {"\r\n\r\nx", {"", "", "x"}},
      {"bare\nfeeds\n", {"bare", "feeds"}},
      {"truncated last\r\nline", {"truncated last", "line"}},
      {std::string(10000, 'x'), {std::string(80, 'x')}},
      {std::string(81, 'y') + "\r\nz", {std::string(80, 'y'), "z"}},
      {split, {std::string(80, 'a'), "abcde", "next"}},
      {feedLast, {std::string(80, 'b'), "c"}},
      {std::string("\0\xff\r\x1b\n", 5), {std::string("\0\xff\r\x1b", 4)}},
  };
  for (const Case& c : cases) EXPECT_EQ(Lines(c.text), c.lines) << c.text.substr(0, 20);
}

TEST_F(CallerLogTest, NumberWordsMonthsAndTimeKeys) {
  EXPECT_EQ(LogNumberValue("05-Mar"), 5);
  EXPECT_EQ(LogNumberValue("123"), 12);
  EXPECT_EQ(LogNumberValue("1)"), 1);
  EXPECT_EQ(LogNumberValue("Local"), 0);
  EXPECT_EQ(LogMonthNumber("Mar"), 3);
  EXPECT_EQ(LogMonthNumber("MAR"), 0);
  EXPECT_EQ(LogMonthNumber("Ma"), 0);
  // A month counts as 32 days, so keys stay in order across its end: 31 January is day 63 and 1
  // February day 65. Here it is 12 * 32 + 22 = 406 days, plus 36330 seconds, which makes 35114730.
  // The key holds no year.
  EXPECT_EQ(LogTimeKey(12, 22, 10, 5, 30), 12u * 32 * 86400 + 22u * 86400 + 10 * 3600 + 5 * 60 + 30);
}

TEST_F(CallerLogTest, AWholeCallIsCompletedFromTheUserBase) {
  UserRecord peter = User("Peter Meier", 50, 1);
  peter.handle.assign("Pete");
  peter.location.assign("Flensburg");
  peter.attribute = 0x09;   // bit 0 is replaced by the hidden flag
  peter.attribute2 = 0x0C;  // hidden
  // The caller is the second record, so a lookup that just took the first one would fail here.
  WriteUsers({User("Someone Else"), peter});
  auto calls = Scan(LogText()
                        .Date(22, "Dec")
                        .Call("10:00:01", "10:20:47", "Peter Meier", "14400",
                              {"Upload WINZIP.ZIP 120k", "Download DOOM.ZIP", "Message 7 posted in 3",
                               "Reading messages", "paged the sysop", "Lost carrier"})
                        .text);
  ASSERT_EQ(calls.size(), 1u);
  const CallRecord& c = calls[0];
  EXPECT_EQ(c.name.str(), "Peter Meier");
  EXPECT_EQ(c.handle.str(), "Pete");
  EXPECT_EQ(c.city.str(), "Flensburg");
  EXPECT_EQ(c.rate, 14400);
  EXPECT_EQ(c.line, 1);
  EXPECT_EQ(c.logonTime.str(), "10:00");
  EXPECT_EQ(c.logoffTime.str(), "10:20");
  // The logoff 10:20:47 is stored in two parts, the text "10:20" and the seconds.
  EXPECT_EQ(c.LogoffSeconds, 47);
  EXPECT_EQ(c.LogoffDay, 22);
  EXPECT_EQ(c.LogoffMonth, 12);
  // 0x08 comes from the user record and bit 0 from the hidden flag in attribute2.
  EXPECT_EQ(c.attribute, 0x09);
  EXPECT_EQ(c.Attribute2, 0x0C);
  EXPECT_EQ(c.Security, 50);
  EXPECT_EQ(c.calls, 1);
  // Six flags come from the six event lines; kCallNewUser has no line of its own and goes with the
  // call count of 1 in the user record.
  EXPECT_EQ(c.Flags, kCallNewUser | kCallUploaded | kCallDownloaded | kCallSentMessage |
                         kCallReadMail | kCallPaged | kCallLostCarrier);
}

TEST_F(CallerLogTest, WhichLinesStartAndEndACall) {
  // Karl Otto Graf von Stein and Eva Lang have user records, so their calls are missing because of
  // how the log lines are read. Unknown Caller is missing because no record has that name.
  WriteUsers({User("Anna Berg"), User("Karl Otto Graf von Stein"), User("Hans Peter Wolf"),
              User("Eva Lang"), User("Uwe Kahl")});
  auto calls = Scan(LogText()
                        .Date(22, "Dec")
                        .At("08:00:00", "Upload BEFORE.ZIP")  // no call yet: sets nothing
                        .At("08:00:01", "User off-line")
                        .Call("08:10:00", "08:20:00", "Anna Berg", "2400")
                        .Call("09:00:00", "09:10:00", "Anna Berg", "Local")       // no rate: no call
                        .Call("09:20:00", "09:30:00", "Karl Otto Graf von Stein")  // on-line is word 5
                        .Call("10:00:00", "10:10:00", "Hans Peter Wolf", "115200")
                        .Call("11:00:00", "11:10:00", "Unknown Caller")
                        .At("12:00:00", "Eva Lang on-line at 9600")  // interrupted: lost
                        .At("12:05:00", "Uwe Kahl on-line at 28800")
                        .At("12:06:00", "Chatted with the sysop")
                        .At("12:30:00", "Exit to DOS with errorlevel 1")
                        .text);
  ASSERT_EQ(CallNames(calls), (std::vector<std::string>{"Anna Berg", "Hans Peter Wolf", "Uwe Kahl"}));
  // The upload logged before the first call must not show up in that call's flags.
  EXPECT_EQ(calls[0].Flags, 0);
  EXPECT_EQ(calls[1].rate, 65535);  // beyond 16 bits: kept at the top
  EXPECT_EQ(calls[2].logoffTime.str(), "12:30");
  EXPECT_EQ(calls[2].Flags, kCallChatted);
}

TEST_F(CallerLogTest, DatesLineNumbersAndOtherNodes) {
  WriteUsers({User("Anna Berg"), User("Uwe Kahl"), User("Eva Lang")});
  auto calls = Scan(LogText()
                        .Call("07:00:00", "07:10:00", "Eva Lang")  // no date yet
                        .Date(21, "Dec")
                        .Line("----------  Mon 22 Dec 26, no line number here")
                        .Call("08:00:00", "08:10:00", "Anna Berg")  // 22 Dec, still line 1
                        .Line("----------  Mon 23 DEC 26, line #1")  // not a month: 22 Dec stays
                        .Call("09:00:00", "09:10:00", "Uwe Kahl")
                        .Date(22, "Dec", 2)
                        .Call("10:00:00", "10:10:00", "Eva Lang")  // line 2
                        .Date(22, "Dec", 1)
                        .At("23-Dec 11:00:00 2", "Eva Lang on-line at 2400")  // dated, line 2
                        .At("23-Dec 11:05:00 1", "Anna Berg on-line at 9600")
                        .At("11:30:00", "User off-line")  // undated: line 1 on 23 Dec
                        .text);
  ASSERT_EQ(CallNames(calls), (std::vector<std::string>{"Anna Berg", "Uwe Kahl", "Anna Berg"}));
  EXPECT_EQ(calls[0].LogoffDay, 22);
  EXPECT_EQ(calls[1].LogoffDay, 22);
  EXPECT_EQ(calls[2].LogoffDay, 23);
  EXPECT_EQ(calls[2].rate, 9600);
}

TEST_F(CallerLogTest, GarbageLinesNeverBreakTheScan) {
  WriteUsers({User("Anna Berg")});
  std::string noise;
  // 7919 is odd, so every 256 steps in a row produce each byte value once. The noise therefore
  // contains line feeds and falls apart into many lines, and it is the same on every run.
  for (int i = 0; i < 3000; ++i) noise += static_cast<char>((i * 7919) % 256);
  auto calls = Scan(LogText()
                        .Date(22, "Dec")
                        .Line(noise)
                        .Line("> " + std::string(10000, 'x'))
                        .Line("> 08:00:00 " + std::string(200, 'N') + " on-line at 2400")
                        .Line("-")
                        .Line(">")
                        .Call("09:00:00", "09:10:00", "Anna Berg")
                        .text +
                    "> 10:00:00 Anna Berg on-line at 2400\r\n> 10:05:00 User off-li");
  // The one call is that of 09:00. The 10:00 logon is followed by a cut-off "User off-li", which
  // ends no call, so it stays incomplete.
  EXPECT_EQ(CallNames(calls), std::vector<std::string>{"Anna Berg"});
}

// Ten days, one date line a day, a call every ten minutes from 00:05 on; the
// last call of every day runs over midnight.
struct LongLog {
  std::string text;
  // Byte offset of each day's date line; index 0 is 13 December and index 9 is 22 December.
  std::vector<uint64_t> dayStarts;
  LongLog() {
    LogText log;
    for (int day = 13; day <= 22; ++day) {
      dayStarts.push_back(log.text.size());
      log.Date(day, "Dec");
      if (day > 13) log.At("00:02:00", "User off-line");  // end of last night's call
      // Logons run from minute 5 to minute 1425 (23:45), which makes 143 calls a day. With the
      // call from the night before, days 14 to 22 have 144 logoffs each.
      for (int minutes = 5; minutes < 23 * 60 + 55; minutes += 10) {
        std::string on = TwoDigits(static_cast<uint16_t>(minutes / 60)) + ":" +
                         TwoDigits(static_cast<uint16_t>(minutes % 60));
        std::string off = TwoDigits(static_cast<uint16_t>((minutes + 4) / 60)) + ":" +
                          TwoDigits(static_cast<uint16_t>((minutes + 4) % 60));
        log.Call(on + ":00", off + ":30", "Anna Berg", "14400", {"Upload X.ZIP"});
        // Comes ten seconds after the logoff, when no call is open. It must not yield a second
        // call, or the counts below would be wrong.
        log.At(off + ":40", "Exit to DOS with errorlevel 1");
      }
      // On 22 December this logon has no end in the log, so it is never stored.
      log.At("23:58:00", "Anna Berg on-line at 14400");
    }
    text = log.text;
  }
};

TEST_F(CallerLogTest, FindLogStartMissesNothingAndRepeatsNothing) {
  WriteUsers({User("Anna Berg")});
  LongLog big;
  struct Case {
    int day, hour, minute, second;
    bool recorded;  // the target is a recorded logoff
    size_t expected;
    std::string firstLogoff;
  } cases[] = {
      // The first run of the last day: the call over midnight is today's too.
      {22, 0, 0, 0, false, 143 + 1, "00:02"},
      // Later that day, after the call that ended 12:09:30 was recorded.
      {22, 12, 9, 30, true, 143 - 73, "12:19"},
      // A target early in the log.
      {14, 6, 9, 30, true, 143 - 37 + 8 * 144, "06:19"},
  };
  // By 12:09:30 the logons of minutes 5 to 725 are done, which is 73 calls, so 70 remain. By
  // 06:09:30 on the 14th it is 37, leaving 106 that day and 8 * 144 on the days after, 1258 in
  // all.
  for (const Case& c : cases) {
    uint32_t target = LogTimeKey(12, c.day, c.hour, c.minute, c.second);
    // Calls ending before firstEndKey are skipped. One second more than the target drops the call
    // that ended exactly then, while an unrecorded target leaves such a call in.
    auto calls = Scan(big.text, target, c.recorded ? target + 1 : target);
    ASSERT_EQ(calls.size(), c.expected) << c.day << " " << c.hour;
    EXPECT_EQ(calls.front().logoffTime.str(), c.firstLogoff);
    EXPECT_EQ(calls.front().LogoffDay, c.day);
    EXPECT_EQ(calls.back().LogoffDay, 22);
  }
  // Read from near the target, not from the start of the log.
  uint32_t target = LogTimeKey(12, 22, 12, 9, 30);
  Open(big.text);
  FindLogStart(*log, target);
  // The sum is the file offset of the next byte to be read. Day and line must be known there even
  // if the date line itself is already behind the reader.
  EXPECT_GE(log->reader.blockStart + log->reader.position, big.dayStarts[9]);
  EXPECT_EQ(log->state.day, 22);
  EXPECT_EQ(log->state.line, 1);
  CloseFile(file);
}

TEST_F(CallerLogTest, FindLogStartWithADateLineBeforeEveryCall) {
  WriteUsers({User("Anna Berg"), User("Uwe Kahl")});
  LogText log;
  for (int day = 20; day <= 22; ++day)
    for (int hour = 0; hour < 24; ++hour) {
      log.Date(day, "Dec", 2).Call(TwoDigits(hour) + ":01:00", TwoDigits(hour) + ":02:00", "Uwe Kahl");
      log.Date(day, "Dec", 1).Call(TwoDigits(hour) + ":10:00", TwoDigits(hour) + ":20:00", "Anna Berg");
    }
  // Last year's December lines lie before a January target.
  LogText january = log;
  // By key alone December (20 December is day 404) lies after 3 January (day 35). Month 1 passed
  // to Scan is what makes the December lines last year's.
  january.Date(3, "Jan").Call("09:00:00", "09:30:00", "Anna Berg");
  uint32_t target = LogTimeKey(12, 22, 15, 20, 0);
  auto calls = Scan(log.text, target, target + 1);
  ASSERT_EQ(calls.size(), 8u);
  EXPECT_EQ(calls.front().logonTime.str(), "16:10");
  uint32_t newYear = LogTimeKey(1, 3, 0, 0, 0);
  calls = Scan(january.text, newYear, newYear, 1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].LogoffMonth, 1);
}

}  // namespace
