// The files concern of the seam: DOS file services. Everything above it
// speaks DOS: DOS paths, DOS error codes, open-mode bytes. HostFiles maps that
// onto Linux, MemoryFiles onto a drive held in memory.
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

struct DirEntry {
  std::string name; // host name as found on disk
  bool isDirectory = false;
  uint64_t size = 0;
};

class Files {
 public:
  virtual ~Files() = default;

  // Every call returns 0 or a DOS error code. Handles are small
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
};

// Files that hand every call to other files: the base of a wrapper that
// changes a few calls and passes the rest.
class ForwardingFiles : public Files {
 public:
  explicit ForwardingFiles(Files& inner) : inner_(&inner) {}
  // Another wrapper given as the inner files must not be copied instead.
  ForwardingFiles(const ForwardingFiles&) = delete;
  ForwardingFiles& operator=(const ForwardingFiles&) = delete;

  int Open(std::string_view dosPath, uint8_t openMode, bool create, int* handle) override {
    return inner_->Open(dosPath, openMode, create, handle);
  }
  int Close(int handle) override { return inner_->Close(handle); }
  int Read(int handle, void* buffer, size_t length, size_t* got) override {
    return inner_->Read(handle, buffer, length, got);
  }
  int Write(int handle, const void* buffer, size_t length) override {
    return inner_->Write(handle, buffer, length);
  }
  int Seek(int handle, uint64_t position) override { return inner_->Seek(handle, position); }
  int Tell(int handle, uint64_t* position) override { return inner_->Tell(handle, position); }
  int Size(int handle, uint64_t* size) override { return inner_->Size(handle, size); }
  int Truncate(int handle, uint64_t size) override { return inner_->Truncate(handle, size); }
  int Sync(int handle) override { return inner_->Sync(handle); }
  int SyncData(int handle) override { return inner_->SyncData(handle); }
  int LastFailureCause() override { return inner_->LastFailureCause(); }
  int Lock(int handle, uint64_t offset, uint64_t length, bool unlock) override {
    return inner_->Lock(handle, offset, length, unlock);
  }
  uint8_t ModeOf(int handle) override { return inner_->ModeOf(handle); }
  int LockRange(int handle, uint64_t offset, uint64_t length, LockKind kind) override {
    return inner_->LockRange(handle, offset, length, kind);
  }
  int Delete(std::string_view dosPath) override { return inner_->Delete(dosPath); }
  int Rename(std::string_view from, std::string_view to) override { return inner_->Rename(from, to); }
  int MakeDirectory(std::string_view dosPath) override { return inner_->MakeDirectory(dosPath); }
  int CreateTemporary(std::string_view besideDosPath, int* handle, std::string* temporaryPath) override {
    return inner_->CreateTemporary(besideDosPath, handle, temporaryPath);
  }
  int Replace(std::string_view from, std::string_view to) override { return inner_->Replace(from, to); }
  int SyncDirectoryOf(std::string_view dosPath) override { return inner_->SyncDirectoryOf(dosPath); }
  int SyncDirectoriesOf(const std::vector<std::string>& dosPaths) override {
    return inner_->SyncDirectoriesOf(dosPaths);
  }
  bool Find(std::string_view dosPath, DirEntry* entry) override { return inner_->Find(dosPath, entry); }
  int ListDirectory(std::string_view dosPath, std::vector<DirEntry>* entries) override {
    return inner_->ListDirectory(dosPath, entries);
  }
  bool DiskSpace(std::string_view dosPath, uint64_t* freeBytes, uint64_t* totalBytes) override {
    return inner_->DiskSpace(dosPath, freeBytes, totalBytes);
  }
  std::string HostPath(std::string_view dosPath) override { return inner_->HostPath(dosPath); }

 protected:
  Files& Inner() { return *inner_; }

 private:
  Files* inner_;
};

}  // namespace os
