// The log reader and parser on arbitrary log text: lines of any length,
// binary bytes, no line ends; the start search for any target time and the
// calls read from there, completed from arbitrary user base files.
#include <cstring>
#include <vector>

#include "callers/caller_log.h"
#include "core/file_access.h"
#include "core/state.h"
#include "fuzz_os.h"
#include "userbase/user_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<uint8_t> scratch(kWorkBufferSize);
  static CallerLog log;  // as the task keeps it: too large for the stack
  StartFuzzInput();
  ClearFuzzFiles();
  auto parts = SplitFuzzInput(data, size, 4);
  PutFuzzFile("RA/LOG1.TXT", parts[1] ? *parts[1] : std::string_view());
  PutFuzzFile("RA/MSGBASE/users.bbs", parts[2] ? *parts[2] : std::string_view());
  PutFuzzFile("RA/MSGBASE/usersidx.bbs", parts[3] ? *parts[3] : std::string_view());
  const uint64_t logSize = parts[1] ? parts[1]->size() : 0;
  LineNumber = FuzzByte(parts[0], 0) % 4;
  const int month = FuzzByte(parts[0], 1) % 13;
  uint32_t target = 0;
  if (parts[0] && parts[0]->size() >= 6) std::memcpy(&target, parts[0]->data() + 2, 4);

  int code = RunUntilExit([&] {
    DosFile file, users, index;
    OpenFileOrReport(file, "C:\\RA\\LOG1.TXT", 1, os::kModeDenyNone, kOpenExisting);
    OpenFileOrReport(users, "C:\\RA\\MSGBASE\\users.bbs", kUserRecordSize, os::kModeDenyNone, kOpenExisting);
    OpenFileOrReport(index, "C:\\RA\\MSGBASE\\usersidx.bbs", kUserIndexRecordSize, os::kModeDenyNone,
                    kOpenExisting);
    // Line by line and word by word: every line ends, and ends the log.
    AttachCallerLog(log, file, month);
    uint64_t lines = 0;
    while (!log.reader.endOfLog) {
      ReadLogLine(log.reader);
      FuzzCheck(log.reader.lineLength <= kLogLineLength, "a line fits its buffer");
      for (int w = 0; w < kLogWords + 2; ++w) NextLogWord(log.reader);
      FuzzCheck(++lines <= logSize + 1, "the reader moves on");
    }
    AttachCallerLog(log, file, month);
    for (uint64_t n = 0; ParseLogLine(log, lines % 2 == 0); ++n)
      FuzzCheck(n <= logSize, "the parser moves on");

    AttachCallerLog(log, file, month);
    log.firstEndKey = target;
    FindLogStart(log, target);
    CallerUserFiles files{&users, &index, scratch.data(), scratch.size()};
    for (uint64_t n = 0; !log.reader.endOfLog; ++n) {
      CallRecord call{};
      ReadNextCall(log, files, call);
      FuzzCheck(n <= logSize, "every call takes a line");
      FuzzCheck(call.name.length <= 35 && call.logonTime.length <= 5 && call.logoffTime.length <= 5,
                "the record's strings keep their sizes");
    }
  });
  FuzzOs().CloseAllFiles();
  FuzzCheck(code == -1, "the scan ends normally");
  return 0;
}
