// The real operating system: DOS services on Linux.
//
// Fault injection for end-to-end tests: when TAVIKRA_FAULTS is set, e.g.
// "read=5,write=3,sync=1,alloc", the n-th Read, Write or Sync call of the
// process fails (read with 100, write and sync with 101, as a failing disk
// would; SyncData counts with Sync), "full=n" fails the n-th Write as a full
// disk does, and "alloc" makes AllocateBlock refuse. Each count fails once.
// "stop=n" kills the process (SIGKILL, as a power cut or `kill -9` would)
// just before its n-th change to a file: a write, truncation, flush, rename,
// replacement or removal.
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
#include "platform/terminal.h"

namespace os {

namespace {

std::string EnvOf(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  return value ? value : "";
}

struct Faults {
  long readAt = 0, writeAt = 0, syncAt = 0, stopAt = 0, fullAt = 0;
  long reads = 0, writes = 0, syncs = 0, changes = 0;
  bool refuseAllocation = false;
};

Faults ParseFaults(const std::string& spec) {
  Faults f;
  size_t start = 0;
  while (start <= spec.size()) {
    size_t comma = spec.find(',', start);
    std::string item = spec.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    size_t eq = item.find('=');
    std::string name = item.substr(0, eq);
    long n = eq == std::string::npos ? 0 : std::strtol(item.c_str() + eq + 1, nullptr, 10);
    if (name == "read") f.readAt = n;
    else if (name == "write") f.writeAt = n;
    else if (name == "sync") f.syncAt = n;
    else if (name == "stop") f.stopAt = n;
    else if (name == "full") f.fullAt = n;
    else if (name == "alloc") f.refuseAllocation = true;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return f;
}

// Removes "." and resolves ".." by name only: links stay as they were named.
std::string NormalizeLexically(const std::string& absolute) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < absolute.size()) {
    size_t slash = absolute.find('/', start);
    if (slash == std::string::npos) slash = absolute.size();
    std::string part = absolute.substr(start, slash - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = slash + 1;
  }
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

class RealOs : public Os {
 public:
  RealOs() : files_(EnvOf), faults_(ParseFaults(EnvOf("TAVIKRA_FAULTS"))) {}

  void SetCommandLine(int argc, char** argv) {
    arguments_.clear();
    for (int i = 1; i < argc; ++i) arguments_.push_back(argv[i]);
    programPath_ = ProgramPathOfProcess(argc > 0 && argv[0] ? argv[0] : "");
  }

  int Open(std::string_view dosPath, uint8_t openMode, bool create, int* handle) override {
    if (create) StopPoint();  // it truncates
    return files_.Open(dosPath, openMode, create, handle);
  }
  int Close(int handle) override { return files_.Close(handle); }
  int Read(int handle, void* buffer, size_t length, size_t* got) override {
    if (++faults_.reads == faults_.readAt) {
      *got = 0;
      return Injected(kReadError, kCauseIoError);
    }
    return files_.Read(handle, buffer, length, got);
  }
  int Write(int handle, const void* buffer, size_t length) override {
    StopPoint();
    ++faults_.writes;
    if (faults_.writes == faults_.writeAt) return Injected(kWriteError, kCauseIoError);
    if (faults_.writes == faults_.fullAt) return Injected(kWriteError, kCauseDiskFull);
    return Kept(files_.Write(handle, buffer, length));
  }
  int Seek(int handle, uint64_t position) override { return files_.Seek(handle, position); }
  int Tell(int handle, uint64_t* position) override { return files_.Tell(handle, position); }
  int Size(int handle, uint64_t* size) override { return files_.Size(handle, size); }
  int Truncate(int handle, uint64_t size) override {
    StopPoint();
    return files_.Truncate(handle, size);
  }
  int Sync(int handle) override {
    StopPoint();
    if (++faults_.syncs == faults_.syncAt) return Injected(kWriteError, kCauseIoError);
    return Kept(files_.Sync(handle));
  }
  int SyncData(int handle) override {
    StopPoint();
    if (++faults_.syncs == faults_.syncAt) return Injected(kWriteError, kCauseIoError);
    return Kept(files_.SyncData(handle));
  }
  int LastFailureCause() override { return injectedCause_ >= 0 ? injectedCause_ : files_.LastFailureCause(); }
  int Lock(int handle, uint64_t offset, uint64_t length, bool unlock) override {
    return files_.Lock(handle, offset, length, unlock);
  }
  uint8_t ModeOf(int handle) override { return files_.ModeOf(handle); }
  int LockRange(int handle, uint64_t offset, uint64_t length, LockKind kind) override {
    return files_.LockRange(handle, offset, length, kind);
  }
  int Delete(std::string_view dosPath) override {
    StopPoint();
    return files_.Delete(dosPath);
  }
  int Rename(std::string_view from, std::string_view to) override {
    StopPoint();
    return files_.Rename(from, to);
  }
  int MakeDirectory(std::string_view dosPath) override { return files_.MakeDirectory(dosPath); }
  int CreateTemporary(std::string_view besideDosPath, int* handle, std::string* temporaryPath) override {
    return files_.CreateTemporary(besideDosPath, handle, temporaryPath);
  }
  int Replace(std::string_view from, std::string_view to) override {
    StopPoint();
    return files_.Replace(from, to);
  }
  int SyncDirectoryOf(std::string_view dosPath) override { return files_.SyncDirectoryOf(dosPath); }
  int SyncDirectoriesOf(const std::vector<std::string>& dosPaths) override {
    return files_.SyncDirectoriesOf(dosPaths);
  }
  bool Find(std::string_view dosPath, DirEntry* entry) override { return files_.Find(dosPath, entry); }
  int ListDirectory(std::string_view dosPath, std::vector<DirEntry>* entries) override {
    return files_.ListDirectory(dosPath, entries);
  }
  bool DiskSpace(std::string_view dosPath, uint64_t* freeBytes, uint64_t* totalBytes) override {
    return files_.DiskSpace(dosPath, freeBytes, totalBytes);
  }
  std::string HostPath(std::string_view dosPath) override { return files_.HostPath(dosPath); }

  std::string GetEnv(std::string_view name) override { return EnvOf(name); }
  std::string ProgramPath() override {
    if (programPath_.empty()) programPath_ = ProgramPathOfProcess("");
    return programPath_;
  }
  const std::vector<std::string>& Arguments() override { return arguments_; }
  void* AllocateBlock(size_t size) override {
    if (faults_.refuseAllocation) return nullptr;
    return std::calloc(1, size);
  }
  void FreeBlock(void* block) override { std::free(block); }
  int PendingStop() override { return pendingStop; }
  [[noreturn]] void Exit(int code) override {
    std::fflush(stdout);
    terminal::LeaveFullScreen();
    std::exit(code);
  }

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
 private:
  time_t cachedSecond_ = 0;
  tm cachedTm_{};
  bool haveCachedTm_ = false;

 public:
  void SleepMilliseconds(int ms) override {
    if (ms <= 0) return;
    timespec left{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0) {
    }
  }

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
  KeyPress ReadKey() override { return terminal::ReadKey(PendingStopSignal); }
  void EnterFullScreen() override { terminal::EnterFullScreen(); }
  void LeaveFullScreen() override { terminal::LeaveFullScreen(); }
  // The PC speaker has no counterpart; a terminal at least rings its bell.
  void Sound(int hertz, int) override {
    if (hertz > 0) terminal::Bell();
  }

 private:
  void StopPoint() {
    if (faults_.stopAt > 0 && ++faults_.changes == faults_.stopAt) raise(SIGKILL);
  }
  int Injected(int code, int cause) {
    injectedCause_ = cause;
    return code;
  }
  // A real failure after an injected one has its own cause.
  int Kept(int code) {
    if (code != kOk) injectedCause_ = -1;
    return code;
  }

  HostFiles files_;
  Faults faults_;
  int injectedCause_ = -1;
  std::string programPath_;
  std::vector<std::string> arguments_;
};

RealOs& TheRealOs() {
  static RealOs* real = new RealOs;  // never destroyed: exit handlers still use it
  return *real;
}

Os* installed = nullptr;

}  // namespace

Os& Real() { return TheRealOs(); }
Os& Current() { return installed ? *installed : TheRealOs(); }
void Install(Os* os) { installed = os; }
void SetCommandLine(int argc, char** argv) {
  // A reader that went away or a file-size limit is a failed write, handled
  // like any other, not the end of the process.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  TheRealOs().SetCommandLine(argc, argv);
}

}  // namespace os
