// The sort and pack on arbitrary user base files, with an optional read or
// write failure at any point: no user may be lost, whatever the files hold.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/setup_config.h"
#include "core/state.h"
#include "core/tasks.h"
#include "fuzz_os.h"
#include "userbase/user_record.h"

namespace {

// The kept users of a users.bbs image, each without its xiRecord (the pack
// renumbers it), in a fixed order for comparing.
std::vector<std::string> KeptUsers(const std::string& bytes) {
  // Sorting takes the file order out of the comparison, while equal entries stay side by side, so
  // a user lost or written twice still makes two lists differ.
  std::vector<std::string> kept;
  for (size_t at = 0; at + kUserRecordSize <= bytes.size(); at += kUserRecordSize) {
    UserRecord user;
    std::memcpy(&user, bytes.data() + at, sizeof user);
    if (IsDeletedUser(user)) continue;
    user.xiRecord = 0;
    kept.emplace_back(reinterpret_cast<const char*>(&user), sizeof user);
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzInput();
  ClearFuzzFiles();
  auto parts = SplitFuzzInput(data, size, 5);
  const char* files[] = {"users.bbs", "usersxi.bbs", "lastread.bbs", "30_days.bbs"};
  // Part 0 holds the settings, so file i comes from part i + 1; a file may also be missing.
  for (int i = 0; i < 4; ++i) PutFuzzPart(std::string("MSG/") + files[i], parts[i + 1]);
  MessageBaseDir = "C:\\MSG\\";
  BatchMode = true;
  Config.SortOrder = FuzzByte(parts[0], 0) % 17;
  Config.SecondarySortOrder = FuzzByte(parts[0], 1) % 4;
  // The sysop's name starts behind the three setting bytes and takes at most 35 characters; a
  // shorter part leaves SysopName alone.
  if (parts[0] && parts[0]->size() > 3) SysopName = std::string(parts[0]->substr(3, 35));
  // Byte 2: none, or the n-th read (odd) or write (even) fails.
  uint8_t fault = FuzzByte(parts[0], 2);
  // Fault 5 fails the third read, fault 4 the second write.
  if (fault) (fault & 1 ? FuzzOs().FailReadAfter(fault / 2 + 1) : FuzzOs().FailWriteAfter(fault / 2));

  const std::string former = parts[1] ? std::string(*parts[1]) : std::string();
  int code = RunUntilExit([] { SortAndPackUserBase(); });
  // Disarmed before the results are looked at, so a fault not yet reached cannot strike later.
  FuzzOs().FailReadAfter(0);
  FuzzOs().FailWriteAfter(0);
  FuzzOs().CloseAllFiles();
  if (!parts[1]) return 0;
  FuzzCheck(code == -1 || code == 100 || code == 101, "ends normally or with an I/O exit code");

  std::string users = GetFuzzFile("MSG/users.bbs");
  std::string backup = FuzzFileExists("MSG/users.bak") ? GetFuzzFile("MSG/users.bak") : std::string();
  if (code != -1) {
    // A failure may come before or after the old file is set aside, so either name may hold the
    // former base, but one of them must.
    FuzzCheck(users == former || backup == former, "users.bbs or users.bak holds the former base");
    return 0;
  }
  FuzzCheck(backup == former, "users.bak is the former base");
  FuzzCheck(users.size() % kUserRecordSize == 0, "users.bbs holds whole records");
  FuzzCheck(KeptUsers(users) == KeptUsers(former), "every kept user is there once");
  size_t kept = users.size() / kUserRecordSize;
  for (size_t n = 0; n < kept; ++n) {
    UserRecord user;
    std::memcpy(&user, users.data() + n * kUserRecordSize, sizeof user);
    FuzzCheck(user.xiRecord == static_cast<int32_t>(n), "xiRecord is the record number");
    // Record 0 and ordinary users pass at once. A sysop found further down is allowed only if
    // record 0 is a sysop too.
    FuzzCheck(n == 0 || !IsSysopUser(user) || [&] {
      UserRecord first;
      std::memcpy(&first, users.data(), sizeof first);
      return IsSysopUser(first);
    }(), "the sysop comes first");
  }
  // The index is not among the input files, so the pack has to make it itself.
  FuzzCheck(GetFuzzFile("MSG/usersidx.bbs").size() == kept * kUserIndexRecordSize, "one index record per user");
  // The table has no entry for users.bbs, hence sizes[i - 1] for files[i]. Only side files that
  // were in the input are checked.
  const uint32_t sizes[] = {kUserXiRecordSize, kLastReadRecordSize, kActivityRecordSize};
  for (int i = 1; i < 4; ++i)
    if (parts[i + 1])
      FuzzCheck(GetFuzzFile(std::string("MSG/") + files[i]).size() == kept * sizes[i - 1],
                "side file follows the users");
  return 0;
}
