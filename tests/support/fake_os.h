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

#include "platform/host_files.h"
#include "platform/memory_os.h"
#include "platform/os.h"

enum class FakeDrive { kHost, kMemory };

class FakeOs : public os::Os {
 public:
  explicit FakeOs(FakeDrive drive = FakeDrive::kHost);
  ~FakeOs() override;  // removes the temporary directory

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

  void SetEnv(const std::string& name, const std::string& value);
  void UnsetEnv(const std::string& name);
  void SetClock(int year, int month, int day, int hour = 12, int minute = 0, int second = 0);
  void SetProgramPath(const std::string& hostPath);
  void SetArguments(std::vector<std::string> args);

  // Faults: the n-th call from now (1 = the next one) fails.
  void FailReadAfter(int n);
  void FailWriteAfter(int n);
  void RefuseAllocation(bool refuse);
  // DiskSpace reports this many free bytes from now on, whatever the drive has.
  void SetFreeSpace(uint64_t bytes) { freeSpace_ = static_cast<int64_t>(bytes); }
  // Every Lock call fails with this code while set (0: locks succeed).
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

  // os::Os
  int Open(std::string_view dosPath, uint8_t openMode, bool create, int* handle) override;
  int Close(int handle) override;
  int Read(int handle, void* buffer, size_t length, size_t* got) override;
  int Write(int handle, const void* buffer, size_t length) override;
  int Seek(int handle, uint64_t position) override;
  int Tell(int handle, uint64_t* position) override;
  int Size(int handle, uint64_t* size) override;
  int Truncate(int handle, uint64_t size) override;
  int Sync(int handle) override;
  int SyncData(int handle) override;
  int LastFailureCause() override;
  int Lock(int handle, uint64_t offset, uint64_t length, bool unlock) override;
  uint8_t ModeOf(int handle) override;
  int LockRange(int handle, uint64_t offset, uint64_t length, os::LockKind kind) override;
  int Delete(std::string_view dosPath) override;
  int Rename(std::string_view from, std::string_view to) override;
  int MakeDirectory(std::string_view dosPath) override;
  int CreateTemporary(std::string_view besideDosPath, int* handle, std::string* temporaryPath) override;
  int Replace(std::string_view from, std::string_view to) override;
  int SyncDirectoryOf(std::string_view dosPath) override;
  bool Find(std::string_view dosPath, os::DirEntry* entry) override;
  int ListDirectory(std::string_view dosPath, std::vector<os::DirEntry>* entries) override;
  bool DiskSpace(std::string_view dosPath, uint64_t* freeBytes, uint64_t* totalBytes) override;
  std::string HostPath(std::string_view dosPath) override;
  std::string GetEnv(std::string_view name) override;
  std::string ProgramPath() override;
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
  std::vector<std::string> args_;
  int failReadIn_ = 0, failWriteIn_ = 0, failLocks_ = 0;
  bool injectedFailure_ = false;
  int64_t freeSpace_ = -1;
  bool refuseAllocation_ = false;
  os::HostFiles files_;
  std::unique_ptr<os::MemoryFiles> memory_;
  // Each file call goes to the drive the fake was made with.
  template <class Call>
  auto OnFiles(Call call) {
    return memory_ ? call(*memory_) : call(files_);
  }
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
  os::Os* previous_ = nullptr;  // what was installed before, put back at the end
};

// Host file helpers for tests.
void WriteHostBytes(const std::string& hostPath, std::string_view bytes);
std::string ReadHostBytes(const std::string& hostPath);
bool HostFileExists(const std::string& hostPath);
