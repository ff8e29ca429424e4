// The host operating system: each concern of the seam on Linux.
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host_files.h"
#include "platform/os.h"
#include "platform/path_names.h"
#include "platform/terminal.h"

namespace os {

namespace {

std::string EnvOf(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  return value ? value : "";
}

// Removes "." and resolves ".." by name only: links stay as they were named.
std::string NormalizeLexically(const std::string& absolute) {
  std::vector<std::string> parts;
  paths::AppendComponents(parts, absolute);
  std::string out;
  for (const std::string& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

// The working directory as the shell named it ($PWD, when it is the same
// directory), so a directory reached through a link keeps its name too.
std::string WorkingDirectory() {
  std::string named = EnvOf("PWD");
  struct stat a, b;
  if (!named.empty() && named[0] == '/' && stat(named.c_str(), &a) == 0 && stat(".", &b) == 0 &&
      a.st_dev == b.st_dev && a.st_ino == b.st_ino)
    return named;
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? buffer : "/";
}

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string ProgramPathOfProcess(const std::string& argv0) {
  std::string found = ProgramPathFrom(argv0, WorkingDirectory(), EnvOf("PATH"));
  if (!found.empty()) return found;
  // Started in some other way: the executable itself is all there is.
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
}

volatile sig_atomic_t pendingStop = 0;

void NoteStop(int signal) {
  if (pendingStop == 0) pendingStop = signal;
}

int PendingStopSignal() { return pendingStop; }

}  // namespace

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = NoteStop;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

std::string ProgramPathFrom(const std::string& argv0, const std::string& workingDirectory,
                            const std::string& searchPath) {
  auto absolute = [&](const std::string& p) {
    return NormalizeLexically(p[0] == '/' ? p : workingDirectory + "/" + p);
  };
  if (argv0.empty()) return "";
  if (argv0.find('/') != std::string::npos) return absolute(argv0);
  size_t start = 0;
  while (start <= searchPath.size()) {
    size_t colon = searchPath.find(':', start);
    std::string directory =
        searchPath.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (directory.empty()) directory = ".";  // an empty PATH entry is the working directory
    std::string candidate = directory + "/" + argv0;
    if (IsExecutableFile(candidate[0] == '/' ? candidate : workingDirectory + "/" + candidate))
      return absolute(candidate);
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return "";
}

namespace {

class HostProcess : public Process {
 public:
  void SetCommandLine(int argc, char** argv) {
    arguments_.clear();
    for (int i = 1; i < argc; ++i) arguments_.push_back(argv[i]);
    std::string argv0 = argc > 0 && argv[0] ? argv[0] : "";
    programPath_ = ProgramPathOfProcess(argv0);
    fromSearchPath_ = !argv0.empty() && argv0.find('/') == std::string::npos;
  }

  std::string GetEnv(std::string_view name) override { return EnvOf(name); }
  std::string ProgramPath() override {
    if (programPath_.empty()) programPath_ = ProgramPathOfProcess("");
    return programPath_;
  }
  bool StartedFromSearchPath() override { return fromSearchPath_; }
  std::string WorkingDirectory() override { return os::WorkingDirectory(); }
  const std::vector<std::string>& Arguments() override { return arguments_; }
  int PendingStop() override { return pendingStop; }
  [[noreturn]] void Exit(int code) override {
    std::fflush(stdout);
    terminal::LeaveFullScreen();
    std::exit(code);
  }

 private:
  std::string programPath_;
  bool fromSearchPath_ = false;
  std::vector<std::string> arguments_;
};

class HostMemory : public Memory {
 public:
  void* AllocateBlock(size_t size) override { return std::calloc(1, size); }
  void FreeBlock(void* block) override { std::free(block); }
};

class HostClock : public Clock {
 public:
  ClockReading Now() override {
    timespec ts{};
    // Date helpers ask for the clock once per user and file; the coarse clock
    // (a few milliseconds) costs a third of the fine one and is fine enough
    // for hundredths. Convert a second only once.
    clock_gettime(CLOCK_REALTIME_COARSE, &ts);
    time_t seconds = ts.tv_sec;
    if (seconds != cachedSecond_ || !haveCachedTm_) {
      localtime_r(&seconds, &cachedTm_);
      cachedSecond_ = seconds;
      haveCachedTm_ = true;
    }
    const tm& local = cachedTm_;
    ClockReading r;
    r.year = local.tm_year + 1900;
    r.month = local.tm_mon + 1;
    r.day = local.tm_mday;
    r.dayOfWeek = local.tm_wday;
    r.hour = local.tm_hour;
    r.minute = local.tm_min;
    r.second = local.tm_sec;
    r.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
    r.unixSeconds = static_cast<int64_t>(seconds);
    return r;
  }

  void SleepMilliseconds(int ms) override {
    if (ms <= 0) return;
    timespec left{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0) {
    }
  }

 private:
  time_t cachedSecond_ = 0;
  tm cachedTm_{};
  bool haveCachedTm_ = false;
};

class HostConsole : public Console {
 public:
  // Asked once per report line; the answer does not change while we run.
  bool OutputIsTerminal() override {
    static const bool terminal = isatty(1);
    return terminal;
  }
  bool InputIsTerminal() override {
    static const bool terminal = isatty(0);
    return terminal;
  }
  void WritePlain(std::string_view utf8) override {
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    // On a terminal each line shows at once; a log file or a pipe gets whole
    // blocks, and the exit writes out the rest.
    if (OutputIsTerminal()) std::fflush(stdout);
  }
  int TerminalRows() override { return isatty(1) ? terminal::Rows() : 25; }
  void PresentScreen(const Cell* cells, int rows, int cursorRow, int cursorColumn,
                     int cursorShape) override {
    terminal::Present(cells, rows, cursorRow, cursorColumn, cursorShape);
  }
  bool KeyWaiting() override { return terminal::KeyWaiting(PendingStopSignal); }
  KeyPress ReadKey() override {
    KeyPress key = terminal::ReadKey(PendingStopSignal);
    // A terminal whose line is gone without its hangup reaching us (sent to
    // another process group, or the terminal not ours) ends the program as
    // the hangup would, instead of answering Esc to every read for ever.
    if (terminal::InputEnded()) {
      NoteStop(SIGHUP);
      return {0, 0};
    }
    return key;
  }
  void EnterFullScreen() override { terminal::EnterFullScreen(); }
  void LeaveFullScreen() override { terminal::LeaveFullScreen(); }
  // The PC speaker has no counterpart; a terminal at least rings its bell.
  void Sound(int hertz, int) override {
    if (hertz > 0) terminal::Bell();
  }
};

// Never destroyed: exit handlers still use them.
HostFiles& TheHostFiles() {
  static HostFiles* files = new HostFiles(EnvOf);
  return *files;
}
HostProcess& TheHostProcess() {
  static HostProcess* process = new HostProcess;
  return *process;
}

Seam TheHostSeam() {
  static HostClock* clock = new HostClock;
  static HostMemory* memory = new HostMemory;
  static HostConsole* console = new HostConsole;
  return Seam{&TheHostFiles(), clock, &TheHostProcess(), memory, console};
}

Seam installed;

template <class Concern>
Concern& InUse(Concern* Seam::*member) {
  Concern* chosen = installed.*member;
  return chosen ? *chosen : *(TheHostSeam().*member);
}

}  // namespace

Files& CurrentFiles() { return InUse(&Seam::files); }
Clock& CurrentClock() { return InUse(&Seam::clock); }
Process& CurrentProcess() { return InUse(&Seam::process); }
Memory& CurrentMemory() { return InUse(&Seam::memory); }
Console& CurrentConsole() { return InUse(&Seam::console); }

Seam HostSeam() { return TheHostSeam(); }
Seam Installed() {
  return Seam{&CurrentFiles(), &CurrentClock(), &CurrentProcess(), &CurrentMemory(), &CurrentConsole()};
}
void Install(const Seam& seam) { installed = seam; }

void SetCommandLine(int argc, char** argv) {
  // A reader that went away or a file-size limit is a failed write, handled
  // like any other, not the end of the process.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  TheHostProcess().SetCommandLine(argc, argv);
}

}  // namespace os
