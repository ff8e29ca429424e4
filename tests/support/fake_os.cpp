/*
 * Stands in for every operating system concern a test touches and keeps a record of what was asked
 * of it. File calls run through faults_ to the one drive chosen at construction, and a few are
 * counted or altered on the way. Environment, clock, arguments and keys come from fields the test
 * sets, while output and call counts collect in public fields. ScopedFakeOs installs such an
 * object on fresh process state and puts the former seam back when it goes.
 */
#include "support/fake_os.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/program.h"
#include "core/state.h"
#include "ui/console_report.h"
#include "ui/screen.h"

namespace {

std::string MakeTemporaryRoot() {
  const char* base = std::getenv("TMPDIR");
  // An unset and an empty TMPDIR both fall back to /tmp. mkdtemp overwrites the six X in place, so
  // pattern holds the real path afterwards.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/tavikra-test-XXXXXX";
  if (!mkdtemp(pattern.data())) std::abort();  // no place for the test's files at all
  return pattern;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int y, int m, int d) {
  // January and February count as months of the year before, which puts a leap day at the very end
  // of the shifted year.
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 2026-12-22: era 5, yoe 26, doy 296, doe 9792, so 730485 + 9792 - 719468 = 20809.
  return era * 146097 + doe - 719468;
}

}  // namespace

// Members are built in the order the class declares them, not the order written here: faults_ must
// stay declared after files_ and memory_, since it takes a reference to one of them. The lambdas
// look names up in env_, so the drives see the test's environment and not the host's.
FakeOs::FakeOs(FakeDrive drive)
    : os::ForwardingFiles(static_cast<os::Files&>(faults_)),  // only its address, made below
      root(drive == FakeDrive::kMemory ? "/memory/C" : MakeTemporaryRoot()),
      files_([this](std::string_view name) { return GetEnv(name); }),
      memory_(drive == FakeDrive::kMemory
                  ? std::make_unique<os::MemoryFiles>([this](std::string_view name) { return GetEnv(name); })
                  : nullptr),
      faults_(memory_ ? static_cast<os::Files&>(*memory_) : files_) {
  if (memory_) memory_->MakeDirectories(root);
  // As the program's start wires them.
  UseConsoleReport();
  SetStopCheck(HaltIfStopped);
  env_["TAVIKRA_DRIVE_C"] = root;
  SetClock(2026, 12, 22, 12, 0, 0);
  programPath_ = root + "/tavik!ra";
  creatorPid_ = getpid();
}

FakeOs::~FakeOs() {
  if (memory_) return;  // nothing of it on the host
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing, which in a destructor would end
  // the process.
  std::filesystem::remove_all(root, ignored);
}

std::string FakeOs::Host(std::string_view relative) const { return root + "/" + std::string(relative); }

void FakeOs::SetEnv(const std::string& name, const std::string& value) { env_[name] = value; }
void FakeOs::UnsetEnv(const std::string& name) { env_.erase(name); }

// The clock stands still between calls; SleepMilliseconds only adds to a counter and does not move
// it.
void FakeOs::SetClock(int year, int month, int day, int hour, int minute, int second) {
  int64_t days = DaysFromCivil(year, month, day);
  clock_ = os::ClockReading{};
  clock_.year = year;
  clock_.month = month;
  clock_.day = day;
  // Sunday is 0. Adding 11, which is 4 + 7, keeps the sum positive for days before 1970 too; 20809
  // leaves 5, and 16 % 7 gives 2, a Tuesday.
  clock_.dayOfWeek = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  clock_.hour = hour;
  clock_.minute = minute;
  clock_.second = second;
  // The given time is taken as UTC, with no zone offset.
  clock_.unixSeconds = days * 86400 + hour * 3600 + minute * 60 + second;
}

void FakeOs::SetProgramPath(const std::string& hostPath) { programPath_ = hostPath; }
void FakeOs::SetStartedFromSearchPath(const std::string& workingDirectory) { workingDirectory_ = workingDirectory; }
void FakeOs::SetArguments(std::vector<std::string> args) { args_ = std::move(args); }

void FakeOs::PutFile(std::string_view relative, std::string_view bytes) {
  if (memory_) return memory_->PutFile(Host(relative), bytes);
  WriteHostBytes(Host(relative), bytes);
}

// A missing file and an empty one look the same here; FileExists tells them apart.
std::string FakeOs::GetFile(std::string_view relative) {
  if (!memory_) return ReadHostBytes(Host(relative));
  std::string bytes;
  memory_->GetFile(Host(relative), &bytes);
  return bytes;
}

// The target is stored as given and need not exist. On the host drive a failure throws, for
// instance when the link is already there.
void FakeOs::PutLink(std::string_view relative, const std::string& target) {
  if (memory_) return memory_->PutLink(Host(relative), target);
  std::filesystem::path link = Host(relative);
  std::filesystem::create_directories(link.parent_path());
  std::filesystem::create_symlink(target, link);
}

bool FakeOs::IsLink(std::string_view relative) {
  return memory_ ? memory_->IsLink(Host(relative)) : std::filesystem::is_symlink(Host(relative));
}

// On the host drive this follows links, so a link to nothing counts as missing although IsLink
// still reports it.
bool FakeOs::FileExists(std::string_view relative) {
  return memory_ ? memory_->Exists(Host(relative)) : HostFileExists(Host(relative));
}

void FakeOs::MakeDirectories(std::string_view relative) {
  if (memory_) return memory_->MakeDirectories(Host(relative));
  std::error_code ignored;
  std::filesystem::create_directories(Host(relative), ignored);
}

void FakeOs::RemoveFile(std::string_view relative) {
  if (memory_) return memory_->Remove(Host(relative));
  std::error_code ignored;
  std::filesystem::remove_all(Host(relative), ignored);
}

// Handles are closed first, so none outlives its file. The root itself stays or is made again,
// because env_ and Host keep pointing to it.
void FakeOs::ClearFiles() {
  CloseAllFiles();
  if (memory_) {
    memory_->Remove("/");  // what was made beside C: too
    memory_->MakeDirectories(root);
    return;
  }
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(root, ignored))
    std::filesystem::remove_all(entry.path(), ignored);
}

void FakeOs::FailReadAfter(int n) { faults_.FailReadIn(n); }
void FakeOs::FailWriteAfter(int n) { faults_.FailWriteIn(n); }
void FakeOs::RefuseAllocation(bool refuse) { refuseAllocation_ = refuse; }
void FakeOs::FailLocks(int dosError) { failLocks_ = dosError; }
void FakeOs::CloseAllFiles() {
  if (memory_) memory_->CloseAll();
  files_.CloseAll();
}

// The path is noted before the attempt and the mode only after success, so one failed open leaves
// openedPaths longer than openModes and their indexes no longer match.
int FakeOs::Open(std::string_view dosPath, uint8_t openMode, bool create, int* handle) {
  openedPaths.emplace_back(dosPath);
  int code = Inner().Open(dosPath, openMode, create, handle);
  if (code == os::kOk) openModes.push_back(openMode);
  return code;
}

int FakeOs::Sync(int handle) {
  ++syncCalls;
  return Inner().Sync(handle);
}

int FakeOs::SyncData(int handle) {
  ++syncCalls;
  return Inner().SyncData(handle);
}

// Unlocks are counted and failed like locks, and a failed call does not reach the drive.
int FakeOs::Lock(int handle, uint64_t offset, uint64_t length, bool unlock) {
  ++lockCalls;
  if (failLocks_) return failLocks_;
  return Inner().Lock(handle, offset, length, unlock);
}

bool FakeOs::DiskSpace(std::string_view dosPath, uint64_t* freeBytes, uint64_t* totalBytes) {
  bool known = Inner().DiskSpace(dosPath, freeBytes, totalBytes);
  // Zero is a valid setting, a full disk; a negative value means none was set. The total stays the
  // drive's own.
  if (known && freeSpace_ >= 0) *freeBytes = static_cast<uint64_t>(freeSpace_);
  return known;
}

std::string FakeOs::GetEnv(std::string_view name) {
  auto it = env_.find(std::string(name));
  return it == env_.end() ? "" : it->second;
}

std::string FakeOs::ProgramPath() { return programPath_; }
const std::vector<std::string>& FakeOs::Arguments() { return args_; }

void* FakeOs::AllocateBlock(size_t size) { return refuseAllocation_ ? nullptr : std::calloc(1, size); }
void FakeOs::FreeBlock(void* block) { std::free(block); }
void FakeOs::Exit(int code) {
  // std::exit skips the destructor. A death test's child made by fork shares
  // the directory with the test that checks it afterwards; only a fake made in
  // this very process can go.
  if (!memory_ && creatorPid_ == getpid()) {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  std::exit(code);
}

int FakeOs::PendingStop() { return pendingStop; }

os::ClockReading FakeOs::Now() { return clock_; }
void FakeOs::SleepMilliseconds(int ms) { sleptMilliseconds += ms; }

bool FakeOs::OutputIsTerminal() { return outputIsTerminal; }
bool FakeOs::InputIsTerminal() { return inputIsTerminal; }
void FakeOs::WritePlain(std::string_view utf8) { output.append(utf8); }
int FakeOs::TerminalRows() { return terminalRows; }
void FakeOs::PresentScreen(const os::Cell*, int, int, int, int) {}
// False once the script runs out, although ReadKey then still answers with Esc instead of
// blocking.
bool FakeOs::KeyWaiting() { return !keys.empty(); }

// Takes the place of any beforeKey set earlier. Successive screens are joined without a separator.
void FakeOs::RecordScreenAtKeys() {
  beforeKey = [this] {
    for (const os::Cell& cell : Screen) screenAtKeys += static_cast<char>(cell.character);
  };
}

os::KeyPress FakeOs::ReadKey() {
  // Runs before the queue is looked at, so the callback can still add the key this read returns.
  if (beforeKey) beforeKey();
  if (keys.empty()) return os::KeyPress{27, 0x01};
  os::KeyPress key = keys.front();
  keys.pop_front();
  return key;
}

void FakeOs::EnterFullScreen() {
  fullScreen = true;
  ++fullScreenEnters;
}

void FakeOs::LeaveFullScreen() {
  fullScreen = false;
  ++fullScreenLeaves;
}

void FakeOs::Sound(int, int) { ++soundCalls; }

ScopedFakeOs::ScopedFakeOs() : previous_(os::Installed()) {
  ResetProcessState();
  ResetScreenState();
  os::Install(fake.AsSeam());
}

// Runs before fake is destroyed, so the installed seam does not point to a dead object. Nested
// scopes hand back the outer fake.
ScopedFakeOs::~ScopedFakeOs() { os::Install(previous_); }

void WriteHostBytes(const std::string& hostPath, std::string_view bytes) {
  std::filesystem::path path(hostPath);
  std::error_code ignored;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
  std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadHostBytes(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool HostFileExists(const std::string& hostPath) {
  std::error_code ignored;
  return std::filesystem::exists(hostPath, ignored);
}
