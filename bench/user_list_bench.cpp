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
#include "setup/user_index.h"
#include "userbase/user_record.h"

namespace {

using Clock = std::chrono::steady_clock;

// A key with the text it is reported under. The label also steers the report in main: labels
// starting with "search" count towards the slowest search key, and "Enter" is left out.
struct ScriptedKey {
  os::KeyPress key;
  std::string label;
};

// The real system with keys from a script; once it runs out, Esc.
class ScriptedKeys : public os::Os {
 public:
  explicit ScriptedKeys(os::Os& real) : real_(real) {}
  std::deque<ScriptedKey> script;
  struct Timing {
    std::string label;
    double milliseconds;
  };
  // One entry for each key that was followed by another ReadKey, in the order they were handed
  // out.
  std::vector<Timing> timings;

  // Files, locks, directories, memory and the clock go straight to the real system, so a key's
  // time includes the real disk work. Just the screen, keyboard, terminal and sound calls further
  // down are replaced.
  int Open(std::string_view p, uint8_t m, bool c, int* h) override { return real_.Open(p, m, c, h); }
  int Close(int h) override { return real_.Close(h); }
  int Read(int h, void* b, size_t n, size_t* got) override { return real_.Read(h, b, n, got); }
  int Write(int h, const void* b, size_t n) override { return real_.Write(h, b, n); }
  int Seek(int h, uint64_t p) override { return real_.Seek(h, p); }
  int Tell(int h, uint64_t* p) override { return real_.Tell(h, p); }
  int Size(int h, uint64_t* s) override { return real_.Size(h, s); }
  int Truncate(int h, uint64_t s) override { return real_.Truncate(h, s); }
  int Sync(int h) override { return real_.Sync(h); }
  int Lock(int h, uint64_t o, uint64_t n, bool u) override { return real_.Lock(h, o, n, u); }
  uint8_t ModeOf(int h) override { return real_.ModeOf(h); }
  int LockRange(int h, uint64_t o, uint64_t n, os::LockKind k) override {
    return real_.LockRange(h, o, n, k);
  }
  int Delete(std::string_view p) override { return real_.Delete(p); }
  int Rename(std::string_view a, std::string_view b) override { return real_.Rename(a, b); }
  int MakeDirectory(std::string_view p) override { return real_.MakeDirectory(p); }
  int CreateTemporary(std::string_view p, int* h, std::string* t) override {
    return real_.CreateTemporary(p, h, t);
  }
  int Replace(std::string_view a, std::string_view b) override { return real_.Replace(a, b); }
  int SyncDirectoryOf(std::string_view p) override { return real_.SyncDirectoryOf(p); }
  bool Find(std::string_view p, os::DirEntry* e) override { return real_.Find(p, e); }
  int ListDirectory(std::string_view p, std::vector<os::DirEntry>* e) override {
    return real_.ListDirectory(p, e);
  }
  bool DiskSpace(std::string_view p, uint64_t* f, uint64_t* t) override { return real_.DiskSpace(p, f, t); }
  std::string HostPath(std::string_view p) override { return real_.HostPath(p); }
  std::string GetEnv(std::string_view n) override { return real_.GetEnv(n); }
  std::string ProgramPath() override { return real_.ProgramPath(); }
  const std::vector<std::string>& Arguments() override { return real_.Arguments(); }
  void* AllocateBlock(size_t s) override { return real_.AllocateBlock(s); }
  void FreeBlock(void* b) override { real_.FreeBlock(b); }
  // The abort keeps the [[noreturn]] promise even if the wrapped Exit should come back; returning
  // from here would be undefined behaviour.
  [[noreturn]] void Exit(int code) override {
    real_.Exit(code);
    std::abort();
  }
  int PendingStop() override { return real_.PendingStop(); }
  os::ClockReading Now() override { return real_.Now(); }
  void SleepMilliseconds(int ms) override { real_.SleepMilliseconds(ms); }
  bool OutputIsTerminal() override { return false; }
  bool InputIsTerminal() override { return false; }
  void WritePlain(std::string_view utf8) override { real_.WritePlain(utf8); }
  // A fixed height gives the program the same answer on every host, so runs stay comparable; with
  // PresentScreen empty, no time goes into terminal output.
  int TerminalRows() override { return 25; }
  void PresentScreen(const os::Cell*, int, int, int, int) override {}
  bool KeyWaiting() override { return false; }  // one key at a time, as a sysop types
  // Each call closes the measurement of the key before it and opens that of the next. The clock is
  // read first on entry and last before returning, which keeps the vector and string work here out
  // of both times. On the first call pending_ is empty, so start-up is not recorded.
  os::KeyPress ReadKey() override {
    Clock::time_point now = Clock::now();
    if (!pending_.empty())
      timings.push_back({pending_, std::chrono::duration<double, std::milli>(now - handedOut_).count()});
    pending_.clear();
    // pending_ has just been cleared, so these closing Esc keys are never timed. They let nested
    // input loops finish when the script ends in the middle of a menu turn.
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
  os::Os& real_;
  // Label of the key now being worked on. Empty means that none is being timed, and handedOut_
  // then has no meaning.
  std::string pending_;
  Clock::time_point handedOut_;
};

// Returns the name in record n and stores the number of records. An n past the end is clamped to
// the last record: 7 in a base of 5 reads record 4. If the base can't be opened, the count is 0
// and the name empty; an empty base reads nothing and yields the name of a zeroed record.
std::string NameOfRecord(uint32_t n, uint32_t* records) {
  DosFile users;
  *records = 0;
  if (OpenUserBaseFile(users, kUsersFile, kUserRecordSize, os::kModeDenyNone, kOpenExisting)) return {};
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
  ScriptedKeys keys(os::Real());
  // Installed before the first file is opened, so that the whole run goes through this wrapper.
  os::Install(&keys);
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
  // This first call is made for the count alone, since the middle record can't be chosen without
  // it. The second call passes records / 2 by value, so resetting the count inside doesn't disturb
  // it: 1001 records give record 500.
  NameOfRecord(0, &records);
  std::string name = argc > 1 ? argv[1] : NameOfRecord(records / 2, &records);
  if (records == 0) {
    std::fprintf(stderr, "user_list_bench: no users.bbs below TAVIKRA_DRIVE_C\n");
    return 1;
  }

  keys.script.push_back({{13, 0x1C}, "open the user editor (index built)"});
  keys.script.push_back({{0, 0x4F}, "End"});
  keys.script.push_back({{0, 0x4D}, "Right (file order -> name)"});
  // One key for each character, labelled with the prefix typed so far: "Anna" gives search "A",
  // search "An" and so on. At most 20 characters are typed. The cast keeps bytes above 127 as they
  // are where char is signed.
  for (size_t i = 0; i < name.size() && i < 20; ++i)
    keys.script.push_back(
        {{static_cast<uint8_t>(name[i]), 1}, std::string("search \"") + name.substr(0, i + 1) + "\""});
  keys.script.push_back({{13, 0x1C}, "Enter"});

  StartMenuEngine(0);
  Engine.items[4].style = 1;  // the main menu's bar on "User Editor"
  // One turn may take many keys, so the loop watches the script rather than counting keys. The
  // limit of 1000 turns ends a run in which the engine keeps returning without asking for a key.
  for (int guard = 0; guard < 1000 && !keys.script.empty(); ++guard)
    if (!RunMenuTurn()) break;
  // keys is a local of main, so it is taken out of service once the turns are over; its timings
  // remain readable for the report.
  os::Install(nullptr);

  std::printf("user_list_bench: %u users, %u CPUs, index %s WorkBuffer\n", records,
              std::thread::hardware_concurrency(), IndexInWorkBuffer() ? "in" : "outside");
  double worst = 0, worstSearch = 0;
  for (const auto& t : keys.timings) {
    // Enter opens the record instead of redrawing the list, so its time counts towards neither
    // maximum.
    if (t.label == "Enter") continue;
    std::printf("  %-50s %8.2f ms\n", t.label.c_str(), t.milliseconds);
    // rfind with position 0 can match only at the start, which makes it a prefix test. Search keys
    // count here and in the overall maximum.
    if (t.label.rfind("search", 0) == 0) worstSearch = std::max(worstSearch, t.milliseconds);
    worst = std::max(worst, t.milliseconds);
  }
  // Printing the opened record beside the searched name shows whether the search landed where it
  // should; if the two differ, the times belong to a different path through the list.
  std::printf("  slowest search key: %.2f ms; opened: record %d \"%s\" (searched \"%s\")\n", worstSearch,
              Engine.editedUser, CurrentUser.name.str().c_str(), name.c_str());
  std::printf("  slowest answer: %.2f ms (target: under 100 ms) %s\n", worst,
              worst < 100 ? "ok" : "TOO SLOW");
  // The exit status lets a script judge the run: 0 when every counted key stayed below 100 ms, 2
  // when one took 100 ms or more, and 1, further up, when there were no users.
  return worst < 100 ? 0 : 2;
}
