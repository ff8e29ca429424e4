// DOS file services on a drive held in memory, the files interface with the
// DOS error codes of HostFiles: for the fuzz targets, which would otherwise
// spend their time in the host's file system. The same tests run against both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/host_files.h"

namespace os {

class MemoryFiles : public Files {
 public:
  // Relative host paths lie below a working directory of their own.
  explicit MemoryFiles(EnvLookup env);
  ~MemoryFiles() override;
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
  int SyncData(int handle) override { return Sync(handle); }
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
  bool Find(std::string_view dosPath, DirEntry* entry) override;
  int ListDirectory(std::string_view dosPath, std::vector<DirEntry>* entries) override;
  bool DiskSpace(std::string_view dosPath, uint64_t* freeBytes, uint64_t* totalBytes) override;
  std::string HostPath(std::string_view dosPath) override;

  // Direct access by host path (exact names), for setting up and checking.
  void PutFile(const std::string& hostPath, std::string_view bytes);  // makes the directories
  bool GetFile(const std::string& hostPath, std::string* bytes) const;
  bool Exists(const std::string& hostPath) const;
  void MakeDirectories(const std::string& hostPath);
  void Remove(const std::string& hostPath);  // the file, or the directory with all below it
  // A symbolic link at `hostPath` to `target` (a host path, relative to the
  // link's directory unless it begins with "/"); the directories are made.
  void PutLink(const std::string& hostPath, const std::string& target);
  bool IsLink(const std::string& hostPath) const;
  // A file cannot grow beyond this (a write or truncation past it fails),
  // so a far seek does not take the memory a sparse host file would not.
  void SetFileSizeLimit(uint64_t bytes) { sizeLimit_ = bytes; }

  struct RangeLock {
    int owner;  // the handle's open number
    uint64_t start, end;  // [start, end)
    bool exclusive;
  };
  struct File {
    std::string bytes;
    std::vector<RangeLock> locks;
  };
  struct Node {
    std::shared_ptr<File> file;  // null for a directory or a link
    std::map<std::string, std::unique_ptr<Node>, std::less<>> entries;  // looked up by views
    std::string link;  // a symbolic link's target, as PutLink was given it
    bool IsLink() const { return !link.empty(); }
    bool IsDirectory() const { return !file && link.empty(); }
  };

 private:
  struct Slot {
    std::shared_ptr<File> file;
    uint8_t mode = 0;
    int access = 0;  // 0 read, 1 write, 2 both
    uint64_t position = 0;
    int owner = 0;
  };
  struct Mapped {
    std::vector<std::string> parts;  // from the memory root, exact where found
    std::string host;
  };
  int Map(std::string_view dosPath, Mapped* mapped);
  int MapHost(const std::string& hostPath, Mapped* mapped) const;
  // Links are followed on the way, as the host follows them.
  Node* Lookup(const std::vector<std::string>& parts, size_t count) const;
  Node* Resolve(const std::vector<std::string>& parts, size_t count, int depth) const;
  // The parts a link's target names, seen from the directory `directory`.
  std::vector<std::string> LinkTargetParts(std::vector<std::string> directory, const std::string& link) const;
  // When the last component is a link: the file it ends at, as the host's
  // FollowLinks gives it (a missing target's own path).
  void FollowLinks(Mapped* mapped) const;
  static std::string HostOfParts(const std::vector<std::string>& parts);
  Node* Lookup(const std::vector<std::string>& parts) const { return Lookup(parts, parts.size()); }
  int MissingError(const std::vector<std::string>& parts) const;  // 2 or 3
  Slot* SlotOf(int handle);
  int AddSlot(std::shared_ptr<File> file, uint8_t mode, int access);
  int SetLock(Slot* slot, uint64_t offset, uint64_t length, bool exclusive, bool unlock);
  void DropLocks(Slot* slot);

  EnvLookup env_;
  std::unique_ptr<Node> root_;
  std::vector<Slot> slots_;
  int nextOwner_ = 1;
  uint64_t temporaries_ = 0;
  static constexpr uint64_t kFreeBytes = uint64_t{1} << 30, kTotalBytes = uint64_t{2} << 30;
  uint64_t sizeLimit_ = uint64_t{64} << 20;
  int lastCause_ = kCauseIoError;
};

}  // namespace os
