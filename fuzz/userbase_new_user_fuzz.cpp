// A new user made from an arbitrary config.ra and appended to arbitrary
// user base files.
#include <cstring>

#include "core/state.h"
#include "fuzz_os.h"
#include "userbase/user_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzInput();
  ClearFuzzFiles();
  auto parts = SplitFuzzInput(data, size, 5);
  PutFuzzPart("RA/CONFIG.RA", parts[0]);
  PutFuzzPart("MSG/users.bbs", parts[1]);
  PutFuzzPart("MSG/usersxi.bbs", parts[2]);
  PutFuzzPart("MSG/lastread.bbs", parts[3]);
  PutFuzzPart("MSG/usersidx.bbs", parts[4]);
  MakeFuzzDirectory("MSG");
  SystemDir = "C:\\RA\\";
  MessageBaseDir = "C:\\MSG\\";
  BatchMode = true;
  int32_t n = -2;
  int code = RunUntilExit([&] {
    PrepareNewUser();
    CurrentUser.name.assign("Neuer Benutzer");
    n = AppendUser(CurrentUser);
  });
  FuzzOs().CloseAllFiles();
  // A config.ra shorter than its record is a read error; nothing else may end the run.
  FuzzCheck(code == -1 || (code == 100 && n == -2), "only a short config.ra ends the run");
  if (code != -1) return 0;
  FuzzCheck(n >= 0, "the user base files can be made");
  std::string users = GetFuzzFile("MSG/users.bbs");
  FuzzCheck(users.size() >= (static_cast<size_t>(n) + 1) * kUserRecordSize, "the new user is written");
  FuzzCheck(std::memcmp(users.data() + static_cast<size_t>(n) * kUserRecordSize, &CurrentUser,
                        kUserRecordSize) == 0,
            "the new user is the one prepared");
  FuzzCheck(GetFuzzFile("MSG/usersidx.bbs").size() >= (static_cast<size_t>(n) + 1) * kUserIndexRecordSize,
            "the new user has an index record");
  return 0;
}
