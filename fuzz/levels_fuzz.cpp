// The level update on an arbitrary rule file, user base and 30-day file,
// posting its notices from arbitrary templates into a Hudson base: no user
// record is lost or moved, and the base stays sound.
#include <cstring>
#include <string>

#include "core/helpers.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "core/tasks.h"
#include "fuzz_os.h"
#include "messaging/message_writer.h"
#include "support/message_base_check.h"
#include "userbase/user_record.h"

// Part 0 steers the options and the clock, parts 1 to 3 are the rule file, the user base and the
// 30-day file, and part 4 is the template text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzInput();
  ClearFuzzFiles();
  auto parts = SplitFuzzInput(data, size, 5);
  PutFuzzPart("TAVIK/TAVIK!RA.lvl", parts[1]);
  PutFuzzPart("MSG/users.bbs", parts[2]);
  PutFuzzPart("MSG/30_days.bbs", parts[3]);
  // One input part serves as all three notice templates.
  for (const char* name : {"update.msg", "d_update.msg", "downgra.msg"})
    PutFuzzPart(std::string("TXT/") + name, parts[4]);
  MessageAreaRecord area{};
  area.name.assign("Level-Infos");
  PutFuzzFile("RA/MESSAGES.RA", std::string_view(reinterpret_cast<const char*>(&area), sizeof area));
  // A zeroed info record and four empty files are the starting base, so a problem found in it
  // after the run comes from the notices.
  PutFuzzFile("MSG/MSGINFO.BBS", std::string(sizeof(HudsonInfo), '\0'));
  for (const char* name : {"MSGIDX.BBS", "MSGTOIDX.BBS", "MSGHDR.BBS", "MSGTXT.BBS"})
    PutFuzzFile(std::string("MSG/") + name, std::string_view());

  BatchMode = true;
  SystemDir = "C:\\RA\\";
  MessageBaseDir = "C:\\MSG\\";
  MessageTextDir = "C:\\TXT\\";
  ProgramBasePath = "C:\\TAVIK\\TAVIK!RA.";
  SysopName = "Michael Brandt";
  const uint8_t flags = FuzzByte(parts[0], 0);
  // Bit 0 switches the level message, bits 1 and 2 give the addressing 0..3: a flags byte of 5
  // means on, with addressing 2.
  SetBit(Config.OptionBits, kOptLevelMessage, flags & 1);
  Config.MessageAddressing = (flags >> 1) & 3;
  Config.MessageAreas[0] = 1;
  Config.MessageSubjects[0].assign("Levelupdate");
  Config.MessageSubjects[1].assign("Abgradiert");
  // Days stop at 28, so the date exists in every month; bytes 13 and 28 give February 1.
  FuzzOs().SetClock(2026, FuzzByte(parts[0], 1) % 12 + 1, FuzzByte(parts[0], 2) % 28 + 1);
  const std::string before = parts[2] ? std::string(*parts[2]) : std::string();

  int code = RunUntilExit([] { RunLevelUpdate(); });
  FuzzOs().CloseAllFiles();
  FuzzCheck(code == -1, "the level update ends normally");
  if (!parts[2]) return 0;
  std::string after = GetFuzzFile("MSG/users.bbs");
  FuzzCheck(after.size() == before.size(), "users.bbs keeps its size");
  // Only whole records are compared; a partial one at the end counts in the size check alone.
  // Equal sizes make each offset valid in both copies.
  for (size_t at = 0; at + kUserRecordSize <= before.size(); at += kUserRecordSize) {
    UserRecord was, is;
    std::memcpy(&was, before.data() + at, sizeof was);
    std::memcpy(&is, after.data() + at, sizeof is);
    FuzzCheck(std::memcmp(&was.name, &is.name, sizeof was.name) == 0, "every user stays at its place");
    // Read this as an implication: the update may turn a user into a deleted one, but not bring
    // one back.
    FuzzCheck(!IsDeletedUser(was) || IsDeletedUser(is), "a deleted user stays deleted");
  }
  FuzzCheck(basecheck::HudsonProblem(GetFuzzFile("MSG/MSGINFO.BBS"), GetFuzzFile("MSG/MSGIDX.BBS"),
                                     GetFuzzFile("MSG/MSGTOIDX.BBS"), GetFuzzFile("MSG/MSGHDR.BBS"),
                                     GetFuzzFile("MSG/MSGTXT.BBS"))
                .empty(),
            "the notices leave a sound base");
  return 0;
}
