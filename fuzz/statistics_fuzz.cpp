// The S task on arbitrary users.bbs, 30_days.bbs, files.ra, two header files
// and layout file: whatever the length bytes, dates and numbers say, nothing
// is read past a record, a table or the page, and the task ends normally.
#include <cstring>
#include <vector>

#include "core/helpers.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "core/tasks.h"
#include "fuzz_os.h"
#include "statistics/file_statistics.h"
#include "statistics/user_statistics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzInput();
  ClearFuzzFiles();
  auto parts = SplitFuzzInput(data, size, 7);
  PutFuzzPart("MSG/users.bbs", parts[1]);
  PutFuzzPart("MSG/30_days.bbs", parts[2]);
  PutFuzzPart("RA/files.ra", parts[3]);
  PutFuzzPart("RA/FILES/HDR/fdb1.hdr", parts[4]);
  PutFuzzPart("RA/FILES/HDR/fdb2.hdr", parts[5]);
  PutFuzzPart("TAVIK/tavik!ra.cf2", parts[6]);
  PutFuzzFile("OUT/.keep", std::string_view());
  // The buffer is lent for the run and taken back after it, also when the task leaves by an exit,
  // because RunUntilExit comes back either way.
  GiveFuzzWorkBuffer();
  BatchMode = true;
  MessageBaseDir = "C:\\MSG\\";
  SystemDir = "C:\\RA\\";
  FileBaseDir = "C:\\RA\\FILES\\";
  AnsiDir = "C:\\OUT\\";
  ProgramBasePath = "C:\\TAVIK\\TAVIK!RA.";
  uint8_t options = FuzzByte(parts[0], 0);
  // All four formats are switched on whatever the input says, so the options byte varies only the
  // switches below.
  for (int bit : {kOptAscii, kOptAnsi, kOptAvatar, kOptRip})
    SetBit(Config.OptionBits, bit, 1);
  // Bits 0 to 3 of the options byte are spread over four switches: a value of 6 turns on the
  // extension and CD-ROM options and leaves the hidden option and the area index off.
  SetBit(Config.OptionBits, kOptStatsHidden, options & 1);
  SetBit(Config.OptionBits, kOptExtensionRight, (options >> 1) & 1);
  SetBit(Config.OptionBits, kOptCdRom, (options >> 2) & 1);
  AreaIndexAvailable = (options >> 3) & 1;
  Config.RecentDays = FuzzByte(parts[0], 1);
  Config.ActivityDays = FuzzByte(parts[0], 2);
  // Steps of 4 carry the level beyond one byte, up to 1020.
  Config.SampleUserLevel = static_cast<uint16_t>(FuzzByte(parts[0], 3) * 4);

  // Both halves share one run, so an exit in the first skips the second and shows up in the code
  // check.
  int code = RunUntilExit([] {
    BuildUserStatistics();
    BuildFileStatistics();
  });
  FuzzOs().CloseAllFiles();
  TakeFuzzWorkBuffer();
  FuzzCheck(code == -1, "the task ends normally");
  for (int list = 0; list < kUserLists; ++list) FuzzCheck(UserTopListCount(list) <= kTopListSize, "30 at most");
  for (int list = 0; list < kFileLists; ++list) FuzzCheck(FileTopListCount(list) <= kTopListSize, "30 at most");
  FuzzCheck(NameIndexCount() <= kNameIndexSize, "the index keeps its size");
  return 0;
}
