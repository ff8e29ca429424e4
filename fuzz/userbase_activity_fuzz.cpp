// The daily update of 30_days.bbs from arbitrary users.bbs and 30_days.bbs.
#include <cstring>

#include "core/setup_config.h"
#include "core/state.h"
#include "core/tasks.h"
#include "fuzz_os.h"
#include "userbase/user_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzInput();
  ClearFuzzFiles();
  auto parts = SplitFuzzInput(data, size, 3);
  PutFuzzPart("MSG/users.bbs", parts[1]);
  PutFuzzPart("MSG/30_days.bbs", parts[2]);
  MessageBaseDir = "C:\\MSG\\";
  BatchMode = true;
  Config.ActivityDays = FuzzByte(parts[0], 0);
  int code = RunUntilExit([] { UpdateActivityFile(); });
  FuzzOs().CloseAllFiles();
  FuzzCheck(code == -1, "the update ends normally");
  if (!parts[1]) return 0;
  std::string users = GetFuzzFile("MSG/users.bbs");
  std::string activity = GetFuzzFile("MSG/30_days.bbs");
  // The division drops a partial user record at the end, which needs no activity record.
  size_t count = users.size() / kUserRecordSize;
  // The activity file may be longer than the user base, but not shorter, or the copies in the loop
  // would read past its end.
  FuzzCheck(activity.size() >= count * kActivityRecordSize, "a record for every user");
  for (size_t n = 0; n < count; ++n) {
    UserRecord user;
    ActivityRecord record;
    std::memcpy(&user, users.data() + n * kUserRecordSize, sizeof user);
    std::memcpy(&record, activity.data() + n * kActivityRecordSize, sizeof record);
    // Only the low 16 bits of the call count are compared, as lastCalls holds no more.
    FuzzCheck(record.lastCalls == static_cast<uint16_t>(user.noCalls), "the day's totals are kept");
    // The sums are dropped; the call only has to cope with any window length.
    ActivityWindowSums(record, FuzzByte(parts[0], 1));
  }
  return 0;
}
