// doormenu and statmenu on arbitrary tavik!ra.cf1 and tavik!ra.cf2: whatever
// the records say, the outputs they write are whole.
#include <string>
#include <vector>

#include "core/state.h"
#include "doormenu/door_menu.h"
#include "fuzz_os.h"
#include "statmenu/stat_menu.h"

namespace {

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzInput();
  ClearFuzzFiles();
  auto parts = SplitFuzzInput(data, size, 3);
  PutFuzzPart("TAVIK/tavik!ra.cf1", parts[1]);
  PutFuzzPart("TAVIK/tavik!ra.cf2", parts[2]);
  std::vector<std::string> arguments;
  if (parts[0] && !parts[0]->empty()) arguments.emplace_back(parts[0]->substr(0, 12));

  int door = 0, stat = 0;
  int code = RunUntilExit([&] { door = doormenu::RunDoorMenu("C:\\TAVIK\\", arguments); });
  FuzzOs().CloseAllFiles();
  if (code == -1 && door == 0) {
    std::string control = GetFuzzFile("TAVIK/doorstat.ctl");
    FuzzCheck(EndsWith(control, "[END]\r\n\r\n"), "doorstat.ctl ends with its last section");
    // Texts from the records may hold anything, line ends too: only the frame is fixed.
    FuzzCheck(control.rfind("[STATS]\r\n", 0) == 0, "the main section comes first");
  }
  code = RunUntilExit([&] { stat = statmenu::RunStatMenu("C:\\TAVIK\\"); });
  FuzzOs().CloseAllFiles();
  if (code == -1 && stat == 0) {
    for (const char* name : {"statz", "statz2"}) {
      std::string menu = GetFuzzFile(std::string("TAVIK/") + name + ".mnu");
      std::string questions = GetFuzzFile(std::string("TAVIK/") + name + ".q-a");
      FuzzCheck(!menu.empty() && menu.size() % 464 == 0, "a menu of whole records");
      FuzzCheck(EndsWith(questions, "quit\r\n"), "a whole questionnaire");
    }
  }
  return 0;
}
