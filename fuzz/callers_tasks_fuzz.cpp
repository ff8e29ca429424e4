// The L and G tasks on arbitrary files: the log, lastcall.bbs, the four day
// files, the user base, timelog.bbs and the last-callers layout, on any day.
#include <cstring>
#include <string>
#include <vector>

#include "callers/call_record.h"
#include "core/helpers.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "core/tasks.h"
#include "fuzz_os.h"
#include "statistics/layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzInput();
  ClearFuzzFiles();
  auto parts = SplitFuzzInput(data, size, 11);
  PutFuzzPart("RA/LOG1.TXT", parts[1]);
  PutFuzzPart("RA/lastcall.bbs", parts[2]);
  const char* days[] = {"ls0", "ls1", "ls2", "lsb"};
  for (int i = 0; i < 4; ++i) PutFuzzPart(std::string("TAVIK/TAVIK!RA.") + days[i], parts[3 + i]);
  PutFuzzPart("RA/MSGBASE/users.bbs", parts[7]);
  PutFuzzPart("RA/MSGBASE/usersidx.bbs", parts[8]);
  PutFuzzPart("RA/timelog.bbs", parts[9]);
  // The last-callers layout is the file's record 42; the records before it do not count here.
  std::string layouts(static_cast<size_t>(kLastCallersLayout) * sizeof(LayoutConfig), '\0');
  if (parts[10]) layouts += *parts[10];
  PutFuzzFile("TAVIK/TAVIK!RA.cf2", layouts);
  MakeFuzzDirectory("TAVIK/DISPLAY");

  GiveFuzzWorkBuffer();
  BatchMode = true;
  SystemDir = "C:\\RA\\";
  MessageBaseDir = "C:\\RA\\MSGBASE\\";
  LogFileName = "C:\\RA\\LOG1.TXT";
  ProgramBasePath = "C:\\TAVIK\\TAVIK!RA.";
  AnsiDir = AvatarDir = RipDir = "C:\\TAVIK\\DISPLAY\\";
  SysopName = "Michael Brandt";
  Config.LogEventTexts[0].assign("Paged");
  Config.LogEventTexts[1].assign("Chatted");
  Config.LogEventTexts[2].assign("Online-Games");
  uint8_t options = FuzzByte(parts[0], 0);
  for (int bit : {kOptAscii, kOptAnsi, kOptAvatar, kOptRip}) SetBit(Config.OptionBits, bit, 1);
  SetBit(Config.OptionBits, kOptLastCallersFromLog, options & 1);
  SetBit(Config.OptionBits, kOptLastCallersLocal, (options >> 1) & 1);
  SetBit(Config.OptionBits, kOptLastCallersSysop, (options >> 2) & 1);
  SetBit(Config.OptionBits, kOptLastCallersHidden, (options >> 3) & 1);
  for (int k = 0; k < 9; ++k) SetBit(Config.OptionBits, kOptFlagNewUser + k, (options >> 4) & 1);
  Config.VideoPreparation = (options >> 5) % 3;
  LineNumber = FuzzByte(parts[0], 1) % 4;
  FuzzOs().SetClock(2026, FuzzByte(parts[0], 2) % 12 + 1, FuzzByte(parts[0], 3) % 28 + 1,
                    FuzzByte(parts[0], 4) % 24);

  int code = RunUntilExit([] { BuildLastCallers(); });
  FuzzOs().CloseAllFiles();
  FuzzCheck(code == -1, "the last-callers task ends normally");
  code = RunUntilExit([] { DrawUsageGraph(); });
  FuzzOs().CloseAllFiles();
  // A timelog.bbs of neither form is reported as damaged, not a read error.
  FuzzCheck(code == -1, "the graph ends normally");
  TakeFuzzWorkBuffer();
  return 0;
}
