// The operating system for unit tests: real files below a fresh temporary
// directory (drive C: maps to it), or a drive held in memory, with a settable clock and environment,
// captured console output, scripted keys, no real sleeping, and faults that
// can be injected into the n-th read or write.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/faults/faults.h"
#include "platform/host_files.h"
#include "platform/memory_files.h"
#include "platform/os.h"

enum class FakeDrive { kHost, kMemory };

// Every concern of the seam in one object; its file calls go through the
// fault injection to the drive it was made with.
class FakeOs : public os::ForwardingFiles,
               public os::Clock,
               public os::Process,
               public os::Memory,
               public os::Console {
 public:
  explicit FakeOs(FakeDrive drive = FakeDrive::kHost);
  ~FakeOs() override;  // removes the temporary directory

  // This fake for every concern, for os::Install.
  os::Seam AsSeam() { return os::Seam{this, this, this, this, this}; }

  // Host path of a file below the root: Host("RA/USERS.BBS").
  std::string Host(std::string_view relative) const;
  std::string root;  // host directory, drive C:

  // Files below the root on either drive (the host helpers below reach
  // only the host's).
  void PutFile(std::string_view relative, std::string_view bytes);  // makes the directories
  std::string GetFile(std::string_view relative);                   // "" when missing
  bool FileExists(std::string_view relative);
  // A symbolic link below C: to `target` (relative to the link's directory,
  // or an absolute host path), on either drive.
  void PutLink(std::string_view relative, const std::string& target);
  bool IsLink(std::string_view relative);
  void MakeDirectories(std::string_view relative);
  void RemoveFile(std::string_view relative);  // a directory with all below it
  void ClearFiles();  // everything below the root (the whole memory drive)
  os::MemoryFiles* Memory() { return memory_.get(); }  // null on the host drive
  // The drive's own files, past the fake's faults and records.
  os::Files& Drive() { return memory_ ? static_cast<os::Files&>(*memory_) : files_; }

  void SetEnv(const std::string& name, const std::string& value);
  void UnsetEnv(const std::string& name);
  void SetClock(int year, int month, int day, int hour = 12, int minute = 0, int second = 0);
  void SetProgramPath(const std::string& hostPath);
  // As started by a bare name from PATH, in `workingDirectory`.
  void SetStartedFromSearchPath(const std::string& workingDirectory);
  void SetArguments(std::vector<std::string> args);

  // Faults: the n-th call from now (1 = the next one) fails.
  void FailReadAfter(int n);
  void FailWriteAfter(int n);
  void RefuseAllocation(bool refuse);
  // DiskSpace reports this many free bytes from now on, whatever the drive has.
  void SetFreeSpace(uint64_t bytes) { freeSpace_ = static_cast<int64_t>(bytes); }
  // Every Lock call fails with this code while set (0: locks succeed); these
  // are the DOS locks of the message bases, LockRange stays real.
  void FailLocks(int dosError);
  // Closes every handle still open (a run that ended early leaves some).
  void CloseAllFiles();

  std::string output;                  // all plain output, UTF-8
  std::vector<uint8_t> openModes;      // mode byte of every successful open, in order
  std::vector<std::string> openedPaths;  // DOS path of every open attempt
  int sleptMilliseconds = 0;
  int lockCalls = 0;
  int syncCalls = 0;
  int pendingStop = 0;                 // what PendingStop reports
  std::deque<os::KeyPress> keys;       // ReadKey takes from here; none left gives Esc
  std::function<void()> beforeKey;     // called by every ReadKey first (a test looks at the screen)
  // From now on every ReadKey first adds the screen's characters (cp437, row
  // after row) to screenAtKeys: what a box that waits for a key showed.
  void RecordScreenAtKeys();
  std::string screenAtKeys;
  bool outputIsTerminal = false;
  bool inputIsTerminal = false;
  int terminalRows = 25;
  int soundCalls = 0;
  bool fullScreen = false;             // between EnterFullScreen and LeaveFullScreen
  int fullScreenEnters = 0, fullScreenLeaves = 0;

  // os::Files: the calls it notes down; the rest pass unchanged.
  int Open(std::string_view dosPath, uint8_t openMode, bool create, int* handle) override;
  int Sync(int handle) override;
  int SyncData(int handle) override;
  int Lock(int handle, uint64_t offset, uint64_t length, bool unlock) override;
  bool DiskSpace(std::string_view dosPath, uint64_t* freeBytes, uint64_t* totalBytes) override;
  std::string GetEnv(std::string_view name) override;
  std::string ProgramPath() override;
  bool StartedFromSearchPath() override { return !workingDirectory_.empty(); }
  std::string WorkingDirectory() override { return workingDirectory_.empty() ? "/" : workingDirectory_; }
  const std::vector<std::string>& Arguments() override;
  void* AllocateBlock(size_t size) override;
  void FreeBlock(void* block) override;
  [[noreturn]] void Exit(int code) override;  // std::exit: use death tests
  int PendingStop() override;
  os::ClockReading Now() override;
  void SleepMilliseconds(int ms) override;
  bool OutputIsTerminal() override;
  bool InputIsTerminal() override;
  void WritePlain(std::string_view utf8) override;
  int TerminalRows() override;
  void PresentScreen(const os::Cell* cells, int rows, int cursorRow, int cursorColumn,
                     int cursorShape) override;
  bool KeyWaiting() override;
  os::KeyPress ReadKey() override;
  void EnterFullScreen() override;
  void LeaveFullScreen() override;
  void Sound(int hertz, int milliseconds) override;

 private:
  std::map<std::string, std::string> env_;
  os::ClockReading clock_{};
  std::string programPath_;
  std::string workingDirectory_;  // empty: started by a path
  std::vector<std::string> args_;
  int failLocks_ = 0;
  int64_t freeSpace_ = -1;
  bool refuseAllocation_ = false;
  os::HostFiles files_;
  std::unique_ptr<os::MemoryFiles> memory_;
  os::FaultyFiles faults_;  // over the drive the fake was made with
  int creatorPid_ = 0;  // Exit removes the files only in the process that made them
};

// Installs a FakeOs for the lifetime of the object and resets the process
// state (configuration record, paths, flags) to that of a fresh process.
struct ScopedFakeOs {
  FakeOs fake;
  ScopedFakeOs();
  ~ScopedFakeOs();
  FakeOs* operator->() { return &fake; }

 private:
  os::Seam previous_;  // what was installed before, put back at the end
};

// Host file helpers for tests.
void WriteHostBytes(const std::string& hostPath, std::string_view bytes);
std::string ReadHostBytes(const std::string& hostPath);
bool HostFileExists(const std::string& hostPath);
