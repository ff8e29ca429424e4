// The one seam between the system and the host operating system. Everything
// above it speaks DOS: DOS paths, DOS error codes, open-mode bytes. The real
// implementation maps that onto Linux; tests install a fake.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// DOS error codes the system distinguishes.
enum DosError : int {
  kOk = 0,
  kInvalidFunction = 1,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kLockViolation = 33,
  kReadError = 100,
  kWriteError = 101,
};

// Kinds of a byte-range lock taken by LockRange.
enum LockKind : int {
  kUnlock = 0,
  kLockShared = 1,     // readers together, no writer
  kLockExclusive = 2,  // one holder only
};

// DOS open-mode bytes (access in the low bits, sharing in bits 4 to 6).
enum OpenMode : uint8_t {
  kModeCompatibility = 2,     // read/write, compatibility sharing
  kModeReadOnlyDenyNone = 64, // read-only, deny-none
  kModeDenyNone = 66,         // read/write, deny-none
};

// Why the latest file call failed, in the terms a board meets; the DOS error
// code alone says only "read" or "write".
enum FailureCause : int {
  kCauseIoError = 0,  // the disk itself, or nothing more is known
  kCauseDiskFull = 1,
  kCauseQuota = 2,
  kCauseFileTooLarge = 3,
  kCauseReadOnlyFileSystem = 4,
  kCauseAccessDenied = 5,
  kCauseShortFile = 6,  // not the host's: a file that ends inside what must be there
};

struct ClockReading {
  int year = 0;      // four digits
  int month = 0;     // 1..12
  int day = 0;       // 1..31
  int dayOfWeek = 0; // 0 = Sunday
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  int64_t unixSeconds = 0; // seconds since 1970 of the same moment
};

struct DirEntry {
  std::string name; // host name as found on disk
  bool isDirectory = false;
  uint64_t size = 0;
};

// A key as the BIOS enhanced keyboard read returns it.
struct KeyPress {
  uint8_t character = 0;
  uint8_t scan = 0;
};

// One cell of the PC text screen.
struct Cell {
  uint8_t character = ' ';
  uint8_t attribute = 7;
};

class Os {
 public:
  virtual ~Os() = default;

  // Files. Every call returns 0 or a DOS error code. Handles are small
  // positive integers. `create` truncates an existing file or makes a new one;
  // otherwise the file must exist.
  virtual int Open(std::string_view dosPath, uint8_t openMode, bool create, int* handle) = 0;
  virtual int Close(int handle) = 0;
  // A short read is not an error here; `got` tells how much arrived.
  virtual int Read(int handle, void* buffer, size_t length, size_t* got) = 0;
  virtual int Write(int handle, const void* buffer, size_t length) = 0;
  virtual int Seek(int handle, uint64_t position) = 0;
  virtual int Tell(int handle, uint64_t* position) = 0;
  virtual int Size(int handle, uint64_t* size) = 0;
  virtual int Truncate(int handle, uint64_t size) = 0;
  virtual int Sync(int handle) = 0;
  // The file's bytes durable, not its times: what a file about to be renamed
  // into place needs.
  virtual int SyncData(int handle) { return Sync(handle); }
  // The cause of the latest failing file call (valid right after it).
  virtual int LastFailureCause() { return kCauseIoError; }
  // One attempt; retries are the caller's.
  virtual int Lock(int handle, uint64_t offset, uint64_t length, bool unlock) = 0;
  virtual uint8_t ModeOf(int handle) = 0;
  // A lock of the host's own, held by the open file (not the process) and
  // gone with it: one attempt, a conflicting holder gives kLockViolation.
  // Ranges beyond 4 GiB never meet a DOS program's locks.
  virtual int LockRange(int handle, uint64_t offset, uint64_t length, LockKind kind) = 0;

  virtual int Delete(std::string_view dosPath) = 0;
  virtual int Rename(std::string_view from, std::string_view to) = 0;
  virtual int MakeDirectory(std::string_view dosPath) = 0;
  // A new empty file with a name of its own in the directory of
  // `besideDosPath`, open read/write; `temporaryPath` names it for Replace
  // and Delete.
  virtual int CreateTemporary(std::string_view besideDosPath, int* handle,
                              std::string* temporaryPath) = 0;
  // Puts `from` in the place of `to` in one step: a reader opens either the
  // old file or the new one, never neither. `from` takes `to`'s permissions
  // and, where the process may set them, its owner and group. A `to` that is
  // a symbolic link stays one: its target is replaced (CreateTemporary and
  // SyncDirectoryOf follow the link the same way).
  virtual int Replace(std::string_view from, std::string_view to) = 0;
  // Makes the directory entries of the directory holding `dosPath` durable
  // (a created, renamed or removed name there).
  virtual int SyncDirectoryOf(std::string_view dosPath) = 0;
  // The same for the directories of all the paths, each directory once.
  virtual int SyncDirectoriesOf(const std::vector<std::string>& dosPaths) {
    for (const std::string& path : dosPaths)
      if (int code = SyncDirectoryOf(path)) return code;
    return kOk;
  }
  // Directory search for one path (files and directories alike).
  virtual bool Find(std::string_view dosPath, DirEntry* entry) = 0;
  // Entries of a directory, without "." and "..".
  virtual int ListDirectory(std::string_view dosPath, std::vector<DirEntry>* entries) = 0;
  // Free and total bytes of the drive or directory the path lies on.
  virtual bool DiskSpace(std::string_view dosPath, uint64_t* freeBytes, uint64_t* totalBytes) = 0;
  // The host path a DOS path maps to; empty when it cannot be mapped.
  virtual std::string HostPath(std::string_view dosPath) = 0;

  // Process.
  virtual std::string GetEnv(std::string_view name) = 0;
  virtual std::string ProgramPath() = 0; // absolute, links not resolved
  virtual const std::vector<std::string>& Arguments() = 0;
  virtual void* AllocateBlock(size_t size) = 0; // nullptr when refused
  virtual void FreeBlock(void* block) = 0;
  [[noreturn]] virtual void Exit(int code) = 0;
  // The stop signal (SIGTERM, SIGINT, SIGHUP) that has arrived since
  // CatchStopSignals, or 0. The program ends itself at its next safe point.
  virtual int PendingStop() = 0;

  // Clock.
  virtual ClockReading Now() = 0;
  virtual void SleepMilliseconds(int ms) = 0;

  // Console. Plain output is UTF-8 for a pipe or a file; the screen is the
  // PC cell buffer, presented on a terminal.
  virtual bool OutputIsTerminal() = 0;
  virtual bool InputIsTerminal() = 0;
  virtual void WritePlain(std::string_view utf8) = 0;
  virtual int TerminalRows() = 0;
  virtual void PresentScreen(const Cell* cells, int rows, int cursorRow, int cursorColumn,
                             int cursorShape) = 0;
  virtual bool KeyWaiting() = 0;
  virtual KeyPress ReadKey() = 0;
  // The interactive screen: keys unbuffered and unechoed (Ctrl+C still
  // signals), the terminal's alternate screen, the keypad in application
  // mode, the cursor hidden until a shape is asked for; the last screen
  // presented is drawn again whole. Leave puts everything back as it was
  // found, so plain output lands on the normal screen again; both are safe to
  // call any number of times.
  virtual void EnterFullScreen() = 0;
  virtual void LeaveFullScreen() = 0;
  virtual void Sound(int hertz, int milliseconds) = 0;
};

// The process-wide operating system. The real one unless a test installed another.
Os& Current();
void Install(Os* os); // nullptr restores the real one
Os& Real();

// Set once from main before anything else. Also makes a closed pipe and the
// file-size limit fail the write instead of killing the process.
void SetCommandLine(int argc, char** argv);
// From now on a stop signal is noted for PendingStop instead of ending the
// process at once.
void CatchStopSignals();

}  // namespace os
