// A small installation for the caller tests: RemoteAccess in C:\RA with its
// log, the user base in C:\RA\MSGBASE, this system in C:\TAVIK, and a log
// text made line by line.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "callers/call_record.h"
#include "core/helpers.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "support/fake_os.h"
#include "userbase/user_record.h"

class CallersFixture : public ::testing::Test {
 protected:
  ScopedFakeOs fake;
  std::vector<uint8_t> work = std::vector<uint8_t>(kWorkBufferSize);

  void SetUp() override {
    WorkBuffer = work.data();
    // Parent directories are created as well, so TAVIK itself exists for the day files.
    for (const char* dir : {"RA/MSGBASE", "TAVIK/DISPLAY"})
      std::filesystem::create_directories(fake->Host(dir));
    SystemDir = "C:\\RA\\";
    MessageBaseDir = "C:\\RA\\MSGBASE\\";
    // The same file that WriteLog fills through its host path.
    LogFileName = "C:\\RA\\LOG1.TXT";
    // Ends in the dot before the extension; the day file helpers below add "ls" and a letter to
    // the same base.
    ProgramBasePath = "C:\\TAVIK\\TAVIK!RA.";
    AnsiDir = "C:\\TAVIK\\DISPLAY\\";
    SysopName = "Michael Brandt";
    // Equals the default line of LogText::Date, so calls after a plain Date belong to this node.
    LineNumber = 1;
    Config.LogEventTexts[0].assign("Paged");
    Config.LogEventTexts[1].assign("Chatted");
    Config.LogEventTexts[2].assign("Online-Games");
  }
  // The buffer dies with the test object; clearing the pointer keeps the global from referring to
  // freed memory.
  void TearDown() override { WorkBuffer = nullptr; }

  // The default of five calls keeps the new user flag off; a test that wants it passes 1.
  static UserRecord User(const std::string& name, uint16_t security = 20, int32_t calls = 5) {
    UserRecord user;
    // The record goes to disk byte for byte, so fields not set here must read back as zero.
    std::memset(&user, 0, sizeof user);
    user.name.assign(name);
    user.location.assign("Kiel");
    user.security = security;
    user.noCalls = calls;
    return user;
  }

  // Both files are written in the same order, so the position of an index entry is also the record
  // number in users.bbs.
  void WriteUsers(const std::vector<UserRecord>& users) {
    std::string records, index;
    for (const UserRecord& user : users) {
      records.append(reinterpret_cast<const char*>(&user), sizeof user);
      // A user without a handle gets 0xFFFFFFFF in place of a checksum.
      UserIndexRecord entry{NameCrc32(user.name.view()),
                            user.handle.empty() ? 0xFFFFFFFFu : NameCrc32(user.handle.view())};
      index.append(reinterpret_cast<const char*>(&entry), sizeof entry);
    }
    WriteHostBytes(fake->Host("RA/MSGBASE/users.bbs"), records);
    WriteHostBytes(fake->Host("RA/MSGBASE/usersidx.bbs"), index);
  }

  void WriteLog(const std::string& text) { WriteHostBytes(fake->Host("RA/LOG1.TXT"), text); }

  std::vector<CallRecord> ReadDayFile(char letter) {
    std::string bytes = ReadHostBytes(fake->Host(std::string("TAVIK/TAVIK!RA.ls") + letter));
    // The division drops a partial record at the end, and the copy below covers whole records.
    std::vector<CallRecord> calls(bytes.size() / sizeof(CallRecord));
    std::memcpy(static_cast<void*>(calls.data()), bytes.data(), calls.size() * sizeof(CallRecord));
    return calls;
  }

  void WriteDayFile(char letter, const std::vector<CallRecord>& calls) {
    WriteHostBytes(fake->Host(std::string("TAVIK/TAVIK!RA.ls") + letter),
                   std::string_view(reinterpret_cast<const char*>(calls.data()),
                                    calls.size() * sizeof(CallRecord)));
  }
};

// Log text as RemoteAccess writes it, with CR LF line ends.
struct LogText {
  std::string text;

  LogText& Line(const std::string& line) {
    text += line + "\r\n";
    return *this;
  }
  // Weekday and year are fixed whatever the day: Date(22, "Dec") gives "----------  Mon 22 Dec 26,
  // TAVIK test line #1".
  LogText& Date(int day, const std::string& month, int line = 1) {
    return Line("----------  Mon " + TwoDigits(static_cast<uint16_t>(day)) + " " + month +
                " 26, TAVIK test line #" + std::to_string(line));
  }
  // The time may carry a date and a line number too, as in "23-Dec 11:00:00 2".
  LogText& At(const std::string& time, const std::string& what) { return Line("> " + time + " " + what); }
  // A whole call: on-line, what happened, off-line.
  LogText& Call(const std::string& on, const std::string& off, const std::string& name,
                const std::string& rate = "14400", const std::vector<std::string>& during = {}) {
    At(on, name + " on-line at " + rate);
    // These lines all bear the logon time, not times of their own.
    for (const std::string& line : during) At(on, line);
    return At(off, "User off-line");
  }
};

inline std::vector<std::string> CallNames(const std::vector<CallRecord>& calls) {
  std::vector<std::string> names;
  // Order and repeated names are kept, so a comparison checks both.
  for (const CallRecord& call : calls) names.push_back(call.name.str());
  return names;
}
