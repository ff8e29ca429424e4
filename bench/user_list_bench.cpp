// The user editor's list on a large user base, driven through the menu engine
// without a terminal: the keys come from a script, and each key's time runs
// from handing it out to the program asking for the next one (the list drawn
// and waiting again). Drive C: is TAVIKRA_DRIVE_C; the base is a sample
// installation's users.bbs.
//
//   user_list_bench [NAME]   (NAME: the name to search, default the name of
//                             the record in the middle of the base)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "core/file_access.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "platform/os.h"
#include "setup/menu_engine.h"
#include "setup/user_list_index.h"
#include "userbase/user_record.h"

namespace {

using Clock = std::chrono::steady_clock;

// A key with the text it is reported under. The label also steers the report in main: labels
// starting with "search" count towards the slowest search key, and "Enter" is left out.
struct ScriptedKey {
  os::KeyPress key;
  std::string label;
};

// The host's console with keys from a script; once it runs out, Esc.
class ScriptedKeys : public os::Console {
 public:
  explicit ScriptedKeys(os::Console& real) : real_(real) {}
  std::deque<ScriptedKey> script;
  struct Timing {
    std::string label;
    double milliseconds;
  };
  std::vector<Timing> timings;

  bool OutputIsTerminal() override { return false; }
  bool InputIsTerminal() override { return false; }
  void WritePlain(std::string_view utf8) override { real_.WritePlain(utf8); }
  int TerminalRows() override { return 25; }
  void PresentScreen(const os::Cell*, int, int, int, int) override {}
  bool KeyWaiting() override { return false; }  // one key at a time, as a sysop types
  os::KeyPress ReadKey() override {
    Clock::time_point now = Clock::now();
    if (!pending_.empty())
      timings.push_back({pending_, std::chrono::duration<double, std::milli>(now - handedOut_).count()});
    pending_.clear();
    if (script.empty()) return os::KeyPress{27, 1};
    ScriptedKey next = script.front();
    script.pop_front();
    pending_ = next.label;
    handedOut_ = Clock::now();
    return next.key;
  }
  void EnterFullScreen() override {}
  void LeaveFullScreen() override {}
  void Sound(int, int) override {}

 private:
  os::Console& real_;
  // Label of the key now being worked on. Empty means that none is being timed, and handedOut_
  // then has no meaning.
  std::string pending_;
  Clock::time_point handedOut_;
};

std::string NameOfRecord(uint32_t n, uint32_t* records) {
  DosFile users;
  *records = 0;
  if (!OpenUserBaseFileOrReport(users, kUsersFile, kUserRecordSize, os::kModeDenyNone, kOpenExisting)) return {};
  *records = FileSizeRecords(users);
  UserRecord user{};
  if (n >= *records) n = *records ? *records - 1 : 0;
  if (*records) ReadUser(users, n, user);
  CloseFile(users);
  return user.name.str();
}

}  // namespace

int main(int argc, char** argv) {
  os::SetCommandLine(argc, argv);
  ScriptedKeys keys(*os::HostSeam().console);
  os::Seam seam;
  seam.console = &keys;
  os::Install(seam);
  MessageBaseDir = "C:\\RA\\MSGBASE\\";
  SystemDir = "C:\\RA\\";
  static uint8_t work[kWorkBufferSize];
  WorkBuffer = work;
  ScreenLayoutDefaults();
  Config.SecondarySortOrder = 2;
  Config.EditorTitleLine1.text.assign(" Nr.  Name                                 Level Calls Last call");
  Config.EditorListLine.text.assign("%P  %N                                   %l    %C    %L       %E");
  Config.BarColours[0].assign("\x70");
  Config.BarColours[1].assign("\x1F");

  uint32_t records = 0;
  NameOfRecord(0, &records);
  std::string name = argc > 1 ? argv[1] : NameOfRecord(records / 2, &records);
  if (records == 0) {
    std::fprintf(stderr, "user_list_bench: no users.bbs below TAVIKRA_DRIVE_C\n");
    return 1;
  }

  keys.script.push_back({{13, 0x1C}, "open the user editor (index built)"});
  keys.script.push_back({{0, 0x4F}, "End"});
  keys.script.push_back({{0, 0x4D}, "Right (file order -> name)"});
  for (size_t i = 0; i < name.size() && i < 20; ++i)
    keys.script.push_back(
        {{static_cast<uint8_t>(name[i]), 1}, std::string("search \"") + name.substr(0, i + 1) + "\""});
  keys.script.push_back({{13, 0x1C}, "Enter"});

  StartMenuEngine(0);
  Engine.items[4].style = 1;  // the main menu's bar on "User Editor"
  for (int guard = 0; guard < 1000 && !keys.script.empty(); ++guard)
    if (!RunMenuTurn()) break;
  os::Install({});

  std::printf("user_list_bench: %u users, %u CPUs, index %s WorkBuffer\n", records,
              std::thread::hardware_concurrency(), IndexInWorkBuffer() ? "in" : "outside");
  double worst = 0, worstSearch = 0;
  for (const auto& t : keys.timings) {
    if (t.label == "Enter") continue;
    std::printf("  %-50s %8.2f ms\n", t.label.c_str(), t.milliseconds);
    if (t.label.rfind("search", 0) == 0) worstSearch = std::max(worstSearch, t.milliseconds);
    worst = std::max(worst, t.milliseconds);
  }
  std::printf("  slowest search key: %.2f ms; opened: record %d \"%s\" (searched \"%s\")\n", worstSearch,
              Engine.editedUser, CurrentUser.name.str().c_str(), name.c_str());
  std::printf("  slowest answer: %.2f ms (target: under 100 ms) %s\n", worst,
              worst < 100 ? "ok" : "TOO SLOW");
  return worst < 100 ? 0 : 2;
}
