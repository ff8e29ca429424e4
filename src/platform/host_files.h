// DOS file services on top of the host's file system: path mapping, the
// handle table with the DOS open-mode byte of each handle, DOS error codes.
// The files of the host seam; the test fake uses it too, so tests exercise
// the same code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace os {

using EnvLookup = std::function<std::string(std::string_view)>;

// Maps a DOS path to a host path: "\" -> "/", "X:" -> $TAVIKRA_DRIVE_X,
// "/..." as it is, anything else relative to the working directory. Each
// existing component is found regardless of ASCII case; components that do not
// exist are kept as given. Returns 0, or 3 for a drive without a mapping.
int MapDosPath(std::string_view dosPath, const EnvLookup& env, std::string* hostPath);

// DOS error code of an errno value from opening `hostPath` (2 or 3 for a
// missing name, depending on whether its directory exists).
int DosErrorOf(int err, const std::string& hostPath);

// The program's absolute path from argv[0]: made absolute against
// `workingDirectory`, or looked up on `searchPath` (PATH) when it holds no "/".
// "." and ".." are resolved by name; symbolic links are kept as named.
std::string ProgramPathFrom(const std::string& argv0, const std::string& workingDirectory,
                            const std::string& searchPath);

class HostFiles : public Files {
 public:
  explicit HostFiles(EnvLookup env) : env_(std::move(env)) {}
  ~HostFiles() override;  // closes what is still open
  void CloseAll();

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
  int LastFailureCause() override { return lastCause_; }
  int Lock(int handle, uint64_t offset, uint64_t length, bool unlock) override;
  uint8_t ModeOf(int handle) override;
  int LockRange(int handle, uint64_t offset, uint64_t length, LockKind kind) override;

  int Delete(std::string_view dosPath) override;
  int Rename(std::string_view from, std::string_view to) override;
  int MakeDirectory(std::string_view dosPath) override;
  int CreateTemporary(std::string_view besideDosPath, int* handle, std::string* temporaryPath) override;
  int Replace(std::string_view from, std::string_view to) override;
  int SyncDirectoryOf(std::string_view dosPath) override;
  int SyncDirectoriesOf(const std::vector<std::string>& dosPaths) override;
  bool Find(std::string_view dosPath, DirEntry* entry) override;
  int ListDirectory(std::string_view dosPath, std::vector<DirEntry>* entries) override;
  bool DiskSpace(std::string_view dosPath, uint64_t* freeBytes, uint64_t* totalBytes) override;
  std::string HostPath(std::string_view dosPath) override;

 private:
  struct Slot {
    int fd = -1;
    uint8_t mode = 0;
  };
  Slot* SlotOf(int handle);
  int AddSlot(int fd, uint8_t mode);
  // Notes why a call failed; returns `code`.
  int Failed(int code, int err);

  EnvLookup env_;
  std::vector<Slot> slots_;
  int lastCause_ = kCauseIoError;
};

// The cause an errno value stands for.
int FailureCauseOf(int err);
// The file a chain of symbolic links ends at (the path itself when it is no
// link); a link to a missing file gives the missing file's path.
std::string FollowLinks(const std::string& hostPath);

}  // namespace os
