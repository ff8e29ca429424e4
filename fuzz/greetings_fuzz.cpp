// Birthday and new-user greetings for an arbitrary user base and templates,
// posted into a Hudson and a JAM area with an attachment: the task ends
// normally and both bases are sound after it.
#include <cstring>
#include <string>

#include "core/helpers.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "core/tasks.h"
#include "fuzz_os.h"
#include "messaging/message_writer.h"
#include "support/message_base_check.h"

// Part 0 holds the parameters: bits 0 and 1 of its first byte choose the addressing, bit 2 the
// attachment, and the next two bytes the month and day. A first byte of 6 means addressing 2 with
// an attachment.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzInput();
  ClearFuzzFiles();
  auto parts = SplitFuzzInput(data, size, 4);
  PutFuzzPart("MSG/users.bbs", parts[1]);
  PutFuzzPart("TXT/birthday.msg", parts[2]);
  PutFuzzPart("TXT/newuser.msg", parts[3]);
  MessageAreaRecord areas[3]{};
  areas[0].name.assign("Geburtstage");
  areas[1].name.assign("Neue User");
  areas[1].attribute = kAreaJam | kAreaFileAttaches;
  areas[1].jamBase.assign("C:\\JAM\\NEUUSER");
  areas[2].name.assign("Sysop");
  PutFuzzFile("RA/MESSAGES.RA", std::string_view(reinterpret_cast<const char*>(areas), sizeof areas));
  // A zeroed info record and four empty files form a Hudson base without messages, so whatever the
  // check finds later was written by the greetings.
  PutFuzzFile("MSG/MSGINFO.BBS", std::string(sizeof(HudsonInfo), '\0'));
  for (const char* name : {"MSGIDX.BBS", "MSGTOIDX.BBS", "MSGHDR.BBS", "MSGTXT.BBS"})
    PutFuzzFile(std::string("MSG/") + name, std::string_view());
  PutFuzzFile("RA/WELCOME.ZIP", std::string_view("PK\x03\x04 a small attachment", 24));
  MakeFuzzDirectory("JAM");
  MakeFuzzDirectory("ATTACH");

  BatchMode = true;
  SystemDir = "C:\\RA\\";
  MessageBaseDir = "C:\\MSG\\";
  MessageTextDir = "C:\\TXT\\";
  AttachDir = "C:\\ATTACH\\";
  SysopName = "Michael Brandt";
  const uint8_t flags = FuzzByte(parts[0], 0);
  SetBit(Config.OptionBits, kOptBirthdayGreetings, 1);
  SetBit(Config.OptionBits, kOptNewUserGreetings, 1);
  Config.MessageAddressing = flags & 3;
  Config.MessageAreas[2] = 1;
  Config.MessageAreas[3] = 2;
  Config.MessageAreas[4] = 3;
  if (flags & 4) Config.SystemPaths[4].assign("C:\\RA\\WELCOME.ZIP");
  for (int i = 2; i <= 4; ++i) Config.MessageSubjects[i].assign("Hallo");
  // Days stop at 28 so that each month accepts them. Bytes of 255 give month 4 and day 4, as 255
  // leaves 3 on division by 12 and by 28.
  FuzzOs().SetClock(2026, FuzzByte(parts[0], 1) % 12 + 1, FuzzByte(parts[0], 2) % 28 + 1);

  // Both tasks share one run: an exit in the first skips the second and fails the check below.
  int code = RunUntilExit([] {
    SendBirthdayGreetings();
    SendNewUserGreetings();
  });
  FuzzOs().CloseAllFiles();
  FuzzCheck(code == -1, "the greetings end normally");
  // The checker answers with a description of the problem, so an empty text means a sound base.
  FuzzCheck(basecheck::HudsonProblem(GetFuzzFile("MSG/MSGINFO.BBS"), GetFuzzFile("MSG/MSGIDX.BBS"),
                                     GetFuzzFile("MSG/MSGTOIDX.BBS"), GetFuzzFile("MSG/MSGHDR.BBS"),
                                     GetFuzzFile("MSG/MSGTXT.BBS"))
                .empty(),
            "the Hudson base is sound");
  // Only the JAM directory was set up, so the header file exists only if the greetings created the
  // base; without one there is nothing to check.
  if (FuzzFileExists("JAM/NEUUSER.JHR")) {
    std::string texts = GetFuzzFile("JAM/NEUUSER.JDT"), index = GetFuzzFile("JAM/NEUUSER.JDX");
    FuzzCheck(basecheck::JamProblem(GetFuzzFile("JAM/NEUUSER.JHR"), &texts, &index).empty(),
              "the JAM base is sound");
  }
  return 0;
}
