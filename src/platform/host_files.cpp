/*
 * Carries out DOS file calls with POSIX ones. A call that takes a DOS path first turns it into a
 * host path through MapDosPath, which settles drive letters and letter case, and then makes the
 * host call and translates errno to a DOS code. Open files live in a table of slots: AddSlot fills
 * the lowest free one, and each call on a handle starts at SlotOf, which refuses numbers without
 * an open descriptor. Calls that fail through Failed also leave a cause behind for
 * LastFailureCause. To rewrite a file, a caller uses CreateTemporary, Write, Sync or SyncData,
 * Close, Replace and then SyncDirectoryOf, in that order.
 */
#include "platform/host_files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/path_names.h"

namespace os {

namespace {

// Handles start where DOS hands out its first file handle, after the five
// standard ones, so a handle is never confused with 0 = "none".
constexpr int kFirstHandle = 5;
// An error code, not a handle. Handles count up from 5, so 6 is also a valid handle number, and
// only the place it comes back in tells the two apart.
constexpr int kInvalidHandle = 6;

using paths::AsciiUpper;
using paths::EqualIgnoringAsciiCase;
using paths::Join;
using paths::LastComponent;
using paths::ParentOf;

// Uses lstat, so a symbolic link counts as existing even when its target is gone.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The entry of `directory` whose name equals `name` ignoring ASCII case; the
// first in name order when several do, so the choice does not depend on the
// order the file system lists them in.
bool FindIgnoringCase(const std::string& directory, std::string_view name, std::string* found) {
  // An empty directory is what a relative path starts from, and it means the working directory.
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) return false;
  bool any = false;
  while (struct dirent* e = readdir(dir)) {
    std::string_view candidate(e->d_name);
    if (!EqualIgnoringAsciiCase(candidate, name)) continue;
    // The name is copied because the next readdir may overwrite the entry. The comparison is by
    // bytes, so capitals win: of "users.bbs" and "Users.bbs" the second is kept, as 'U' is 85 and
    // 'u' is 117.
    if (!any || candidate < *found) *found = std::string(candidate);
    any = true;
  }
  closedir(dir);
  return any;
}

bool HasWildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

// FNM_PERIOD makes a leading period match only a period in the pattern, so "*" passes over
// ".hidden". Without the special case below, "*.*" would demand a period and miss "README".
bool MatchesDosPattern(const std::string& pattern, const std::string& name) {
  // "*.*" is DOS for every name, with or without an extension.
  std::string p = pattern == "*.*" ? "*" : pattern;
  return fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0;
}

// Uses stat, so a link is described by its target. When stat fails, as for a link to a missing
// file, the entry keeps the defaults set first: no directory, size 0.
void FillEntry(const std::string& hostPath, const std::string& name, DirEntry* entry) {
  struct stat st;
  entry->name = name;
  entry->isDirectory = false;
  entry->size = 0;
  if (stat(hostPath.c_str(), &st) == 0) {
    entry->isDirectory = S_ISDIR(st.st_mode);
    entry->size = entry->isDirectory ? 0 : static_cast<uint64_t>(st.st_size);
  }
}

}  // namespace

int MapDosPath(std::string_view dosPath, const EnvLookup& env, std::string* hostPath) {
  std::string current, path;
  if (!paths::SplitDosPath(dosPath, env, &current, &path)) return kPathNotFound;
  std::string_view rest(path);

  std::vector<std::string_view> names;
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view name = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    // Dropping empty names and "." makes "A\\B" and "A\.\B" the same as "A\B". A ".." stays in,
    // for the kernel to resolve.
    if (!name.empty() && name != ".") names.push_back(name);
  }
  // A path that exists as spelt needs no look at its components.
  std::string spelt = current;
  for (std::string_view name : names) spelt = Join(spelt, name);
  // With no names, as for a bare drive, the loop below does nothing and the last lines return the
  // starting directory, or "." if that is empty.
  if (!names.empty() && Exists(spelt)) {
    *hostPath = spelt;
    return kOk;
  }

  bool missing = false;  // once a component is missing, nothing below it exists
  for (std::string_view name : names) {
    std::string exact = Join(current, name);
    // A ".." is joined without a search, since it has no other spelling. Once a component is
    // missing the rest is kept as given, so "ra\none\..\moved" does not get "moved" matched to
    // "MOVED".
    if (missing || name == ".." || Exists(exact)) {
      current = exact;
      continue;
    }
    // The all-capitals spelling, as DOS programs leave their files, comes
    // first in name order among the spellings, so finding it needs no listing.
    std::string capitals(name);
    for (char& c : capitals) c = AsciiUpper(c);
    // When the name is already in capitals, the exact test above has failed for this very path, so
    // a second lstat would tell nothing new.
    if (capitals != name && Exists(Join(current, capitals))) {
      current = Join(current, capitals);
      continue;
    }
    std::string found;
    // A wildcard such as "*.ASC" normally matches no entry here and so passes through as the last
    // component, which is what Find relies on.
    if (FindIgnoringCase(current, name, &found)) {
      current = Join(current, found);
    } else {
      current = exact;
      missing = true;
    }
  }
  *hostPath = current.empty() ? "." : current;
  return kOk;
}

// Zero becomes an error code too, so that a failure without an errno is not taken for success.
// Values without a case pass through unchanged: EINVAL comes back as 22.
int DosErrorOf(int err, const std::string& hostPath) {
  switch (err) {
    case 0:
      return kInvalidFunction;
    case ENOENT: {
      struct stat st;
      // DOS tells a missing file from a missing directory and ENOENT does not, so the parent is
      // looked at: with RA present, RA/X gives file not found, while NODIR/X gives path not found.
      std::string parent = ParentOf(hostPath);
      return stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? kFileNotFound : kPathNotFound;
    }
    case ENOTDIR:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
      return kAccessDenied;
    default:
      return err;
  }
}

// Values not listed count as I/O errors, among them EBADF from writing through a read-only handle.
int FailureCauseOf(int err) {
  switch (err) {
    case ENOSPC: return kCauseDiskFull;
    case EDQUOT: return kCauseQuota;
    case EFBIG: return kCauseFileTooLarge;
    case EROFS: return kCauseReadOnlyFileSystem;
    case EACCES:
    case EPERM: return kCauseAccessDenied;
    default: return kCauseIoError;
  }
}

std::string FollowLinks(const std::string& hostPath) {
  std::string path = hostPath;
  // As the kernel gives up on a loop.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    // The size of a link is the length of its text. Some file systems report 0 for it, so 4096
    // bytes are allowed for then. readlink adds no terminator, which is why the string is cut to
    // the returned count below.
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n <= 0) return path;
    target.resize(static_cast<size_t>(n));
    // A relative target counts from the directory that holds the link, not from the working
    // directory.
    path = target[0] == '/' ? target : Join(ParentOf(path), target);
  }
  return path;
}

// Calls that succeed leave the cause alone, and so do those that return a code without coming
// here, such as Delete and Rename. The cause is therefore meaningful only straight after a call
// that failed through this method.
int HostFiles::Failed(int code, int err) {
  lastCause_ = FailureCauseOf(err);
  return code;
}

HostFiles::~HostFiles() { CloseAll(); }

void HostFiles::CloseAll() {
  for (Slot& slot : slots_)
    if (slot.fd >= 0) {
      close(slot.fd);
      slot.fd = -1;
    }
}

// Handle 5 is slot 0. The pointer goes into slots_, which AddSlot may reallocate, so it must not
// be kept across a call that opens a file.
HostFiles::Slot* HostFiles::SlotOf(int handle) {
  int index = handle - kFirstHandle;
  if (index < 0 || index >= static_cast<int>(slots_.size()) || slots_[index].fd < 0) return nullptr;
  return &slots_[index];
}

// The low three bits of the mode choose the access: 0 reads, 1 writes, anything else does both.
// Creating opens for both whatever they say, yet the slot keeps the mode byte as given, and Lock
// and ModeOf go by that byte.
int HostFiles::Open(std::string_view dosPath, uint8_t openMode, bool create, int* handle) {
  *handle = 0;
  std::string host;
  if (int e = MapDosPath(dosPath, env_, &host)) return e;
  int access = openMode & 7;
  // Keeps the descriptor from being inherited by a program this process executes.
  int flags = O_CLOEXEC;
  if (create)
    flags |= O_RDWR | O_CREAT | O_TRUNC;
  else
    flags |= access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
  int fd = open(host.c_str(), flags, 0666);
  if (fd < 0) return Failed(DosErrorOf(errno, host), errno);
  struct stat st;
  // The host lets a directory be opened for reading, so it is refused here. Opening one for
  // writing fails earlier with EISDIR, which maps to the same code.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    return kAccessDenied;
  }
  *handle = AddSlot(fd, openMode);
  return kOk;
}

// Closed slots are reused before the table grows: with 5 and 6 open, closing 5 makes the next
// handle 5 again.
int HostFiles::AddSlot(int fd, uint8_t mode) {
  size_t index = 0;
  while (index < slots_.size() && slots_[index].fd >= 0) ++index;
  if (index == slots_.size()) slots_.push_back({});
  slots_[index].fd = fd;
  slots_[index].mode = mode;
  return static_cast<int>(index) + kFirstHandle;
}

int HostFiles::Close(int handle) {
  Slot* slot = SlotOf(handle);
  if (!slot) return kInvalidHandle;
  // After EINTR the descriptor counts as closed. The slot is emptied whatever close returned,
  // since a second close could hit a descriptor number that has been handed out again.
  int result = close(slot->fd) != 0 && errno != EINTR ? Failed(kWriteError, errno) : kOk;
  slot->fd = -1;
  return result;
}

// Reads on until the buffer is full or the file ends, so fewer bytes than asked, with kOk, mean
// the end of the file. After an error `got` still tells how many bytes came in before it.
int HostFiles::Read(int handle, void* buffer, size_t length, size_t* got) {
  *got = 0;
  Slot* slot = SlotOf(handle);
  if (!slot) return kInvalidHandle;
  auto* out = static_cast<uint8_t*>(buffer);
  while (*got < length) {
    ssize_t n = read(slot->fd, out + *got, length - *got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failed(kReadError, errno);
    if (n == 0) break;
    *got += static_cast<size_t>(n);
  }
  return kOk;
}

// The host may take only part of a block, so the rest is offered again until all of it is written
// or an error comes. Bytes taken before the error stay in the file.
int HostFiles::Write(int handle, const void* buffer, size_t length) {
  Slot* slot = SlotOf(handle);
  if (!slot) return kInvalidHandle;
  auto* in = static_cast<const uint8_t*>(buffer);
  size_t done = 0;
  while (done < length) {
    ssize_t n = write(slot->fd, in + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failed(kWriteError, errno);  // a full disk included
    // No bytes and no error would make this loop run forever, so it is reported as a full disk.
    if (n == 0) return Failed(kWriteError, ENOSPC);
    done += static_cast<size_t>(n);
  }
  return kOk;
}

// Positions past the end are accepted. One of 2^63 or more turns negative as off_t, and the host
// refuses it with EINVAL, which comes back as 22.
int HostFiles::Seek(int handle, uint64_t position) {
  Slot* slot = SlotOf(handle);
  if (!slot) return kInvalidHandle;
  if (lseek(slot->fd, static_cast<off_t>(position), SEEK_SET) < 0) return DosErrorOf(errno, "");
  return kOk;
}

int HostFiles::Tell(int handle, uint64_t* position) {
  Slot* slot = SlotOf(handle);
  if (!slot) return kInvalidHandle;
  off_t at = lseek(slot->fd, 0, SEEK_CUR);
  if (at < 0) return DosErrorOf(errno, "");
  *position = static_cast<uint64_t>(at);
  return kOk;
}

int HostFiles::Size(int handle, uint64_t* size) {
  Slot* slot = SlotOf(handle);
  if (!slot) return kInvalidHandle;
  struct stat st;
  if (fstat(slot->fd, &st) != 0) return kReadError;
  *size = static_cast<uint64_t>(st.st_size);
  return kOk;
}

// Also lengthens a file, with zeros. The handle's position does not move.
int HostFiles::Truncate(int handle, uint64_t size) {
  Slot* slot = SlotOf(handle);
  if (!slot) return kInvalidHandle;
  if (ftruncate(slot->fd, static_cast<off_t>(size)) != 0) return Failed(kWriteError, errno);
  return kOk;
}

int HostFiles::Sync(int handle) {
  Slot* slot = SlotOf(handle);
  if (!slot) return kInvalidHandle;
  // EINVAL means that the descriptor is of a kind that cannot be flushed, which is no loss of
  // data. SyncData and SyncDirectory treat it the same way.
  if (fsync(slot->fd) != 0 && errno != EINVAL) return Failed(kWriteError, errno);
  return kOk;
}

int HostFiles::SyncData(int handle) {
  Slot* slot = SlotOf(handle);
  if (!slot) return kInvalidHandle;
  if (fdatasync(slot->fd) != 0 && errno != EINVAL) return Failed(kWriteError, errno);
  return kOk;
}

int HostFiles::Lock(int handle, uint64_t offset, uint64_t length, bool unlock) {
  Slot* slot = SlotOf(handle);
  if (!slot) return kInvalidHandle;
  // A POSIX length of 0 would mean "to the end of the file"; DOS locks nothing.
  if (length == 0) return kOk;
  // These locks belong to the open file, not to the process, so two handles of one program
  // conflict with each other, and closing one handle leaves the other's locks in place. The kernel
  // wants l_pid to be 0 for them, which the braces see to.
  struct flock lock {};
  // A read-only handle cannot hold a write lock; a read lock still keeps
  // writers' locks out.
  lock.l_type = unlock ? F_UNLCK : (slot->mode & 7) == 0 ? F_RDLCK : F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(offset);
  lock.l_len = static_cast<off_t>(length);
  if (fcntl(slot->fd, F_OFD_SETLK, &lock) != 0) {
    if (errno == EAGAIN || errno == EACCES) return kLockViolation;
    return DosErrorOf(errno, "");
  }
  return kOk;
}

// Differs from Lock in that the caller picks shared or exclusive, whatever the handle's mode. A
// new lock replaces what the same handle holds on that range, so an exclusive lock can be turned
// into a shared one.
int HostFiles::LockRange(int handle, uint64_t offset, uint64_t length, LockKind kind) {
  Slot* slot = SlotOf(handle);
  if (!slot) return kInvalidHandle;
  if (length == 0) return kOk;
  struct flock lock {};
  lock.l_type = kind == kUnlock ? F_UNLCK : kind == kLockShared ? F_RDLCK : F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(offset);
  lock.l_len = static_cast<off_t>(length);
  if (fcntl(slot->fd, F_OFD_SETLK, &lock) != 0) {
    if (errno == EAGAIN || errno == EACCES) return kLockViolation;
    if (errno == EBADF) return kAccessDenied;  // a write lock on a read-only handle
    return DosErrorOf(errno, "");
  }
  return kOk;
}

uint8_t HostFiles::ModeOf(int handle) {
  Slot* slot = SlotOf(handle);
  return slot ? slot->mode : 0;
}

int HostFiles::Delete(std::string_view dosPath) {
  std::string host;
  if (int e = MapDosPath(dosPath, env_, &host)) return e;
  if (unlink(host.c_str()) != 0) return DosErrorOf(errno, host);
  return kOk;
}

int HostFiles::Rename(std::string_view from, std::string_view to) {
  std::string hostFrom, hostTo;
  if (int e = MapDosPath(from, env_, &hostFrom)) return e;
  if (int e = MapDosPath(to, env_, &hostTo)) return e;
  // Tested first so that a missing source is reported as such even when the new name is taken.
  // After it, an ENOENT from rename points to the destination's directory, hence hostTo in that
  // call.
  if (!Exists(hostFrom)) return DosErrorOf(ENOENT, hostFrom);
  // DOS never replaces an existing file by renaming onto it.
  if (hostTo != hostFrom && Exists(hostTo)) return kAccessDenied;
  if (rename(hostFrom.c_str(), hostTo.c_str()) != 0) return DosErrorOf(errno, hostTo);
  return kOk;
}

int HostFiles::MakeDirectory(std::string_view dosPath) {
  std::string host;
  if (int e = MapDosPath(dosPath, env_, &host)) return e;
  if (mkdir(host.c_str(), 0777) != 0) return DosErrorOf(errno, host);
  return kOk;
}

// The file is made in the directory of the final target, after links, because rename works only
// within one file system. The path handed back is a host path, which Replace accepts since
// MapDosPath takes "/..." as it is.
int HostFiles::CreateTemporary(std::string_view besideDosPath, int* handle, std::string* temporaryPath) {
  *handle = 0;
  std::string host;
  if (int e = MapDosPath(besideDosPath, env_, &host)) return e;
  host = FollowLinks(host);
  // Hidden, and not a DOS name, so no DOS program takes it for one of its files.
  std::string pattern = Join(ParentOf(host), "." + LastComponent(host) + ".XXXXXX");
  // Fills in the six X characters in place, so `pattern` holds the real name afterwards.
  int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return Failed(DosErrorOf(errno, pattern), errno);
  // mkostemp makes it private; a new file gets what the umask allows.
  mode_t mask = umask(0);
  // The umask can be read only by setting it, so it is put back at once. With a umask of 022 the
  // file gets 0644.
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  *handle = AddSlot(fd, kModeDenyNone);
  *temporaryPath = pattern;
  return kOk;
}

// The new file takes over owner, group and mode of the one it replaces, before the rename makes it
// visible under that name. Handles open on the old file keep reading the old contents.
int HostFiles::Replace(std::string_view from, std::string_view to) {
  std::string hostFrom, hostTo;
  if (int e = MapDosPath(from, env_, &hostFrom)) return e;
  if (int e = MapDosPath(to, env_, &hostTo)) return e;
  hostTo = FollowLinks(hostTo);
  struct stat st;
  if (stat(hostTo.c_str(), &st) == 0) {
    // Owner first: a change of owner clears the set-id bits the mode then restores.
    // Only a privileged process may give a file away; the group may still be one of ours.
    if (chown(hostFrom.c_str(), st.st_uid, st.st_gid) != 0)
      (void)!chown(hostFrom.c_str(), static_cast<uid_t>(-1), st.st_gid);
    chmod(hostFrom.c_str(), st.st_mode & 07777);
  }
  if (rename(hostFrom.c_str(), hostTo.c_str()) != 0) return Failed(DosErrorOf(errno, hostTo), errno);
  return kOk;
}

namespace {

int SyncDirectory(const std::string& directory) {
  int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  int result = fsync(fd) != 0 && errno != EINVAL ? -1 : 0;
  // close may change errno, and the caller still reads it to choose its error code.
  int err = errno;
  close(fd);
  errno = err;
  return result;
}

}  // namespace

int HostFiles::SyncDirectoryOf(std::string_view dosPath) {
  return SyncDirectoriesOf({std::string(dosPath)});
}

int HostFiles::SyncDirectoriesOf(const std::vector<std::string>& dosPaths) {
  std::vector<std::string> done;
  for (const std::string& dosPath : dosPaths) {
    std::string host;
    if (int e = MapDosPath(dosPath, env_, &host)) return e;
    // A link's target lives in the directory whose entry changed.
    std::string directory = ParentOf(FollowLinks(host));
    // Compared after mapping and following links, so several files in one directory, or a file and
    // a link to it, cost one flush. The first failure ends the loop, and later directories are
    // left unflushed.
    if (std::find(done.begin(), done.end(), directory) != done.end()) continue;
    done.push_back(directory);
    if (SyncDirectory(directory) != 0)
      return Failed(errno == ENOENT || errno == ENOTDIR ? DosErrorOf(errno, host) : kWriteError, errno);
  }
  return kOk;
}

bool HostFiles::Find(std::string_view dosPath, DirEntry* entry) {
  std::string host;
  if (MapDosPath(dosPath, env_, &host)) return false;
  std::string name = LastComponent(host);
  if (HasWildcard(name)) {
    std::vector<DirEntry> entries;
    std::string directory = ParentOf(host);
    // The directory goes back through MapDosPath as a host path. The list is sorted, so the first
    // match is the lowest name by bytes and does not depend on the directory's order.
    if (ListDirectory(directory, &entries)) return false;
    for (const DirEntry& e : entries) {
      if (MatchesDosPattern(name, e.name)) {
        *entry = e;
        return true;
      }
    }
    return false;
  }
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return false;
  FillEntry(host, name, entry);
  return true;
}

int HostFiles::ListDirectory(std::string_view dosPath, std::vector<DirEntry>* entries) {
  entries->clear();
  std::string host;
  if (int e = MapDosPath(dosPath, env_, &host)) return e;
  DIR* dir = opendir(host.c_str());
  // ENOENT is caught here because DosErrorOf would call a missing directory with an existing
  // parent "file not found".
  if (!dir) return errno == ENOENT || errno == ENOTDIR ? kPathNotFound : DosErrorOf(errno, host);
  while (struct dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    DirEntry entry;
    FillEntry(Join(host, name), name, &entry);
    entries->push_back(entry);
  }
  closedir(dir);
  std::sort(entries->begin(), entries->end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return kOk;
}

bool HostFiles::DiskSpace(std::string_view dosPath, uint64_t* freeBytes, uint64_t* totalBytes) {
  std::string host;
  if (MapDosPath(dosPath, env_, &host)) return false;
  // A file or directory that does not exist yet lies on its parent's drive.
  struct statvfs vfs;
  // Climbs one directory at a time until the host answers, and gives up when a path is its own
  // parent. The free figure counts blocks open to ordinary users, so it can be smaller than all
  // that is free.
  while (statvfs(host.c_str(), &vfs) != 0) {
    std::string parent = ParentOf(host);
    if (parent == host) return false;
    host = parent;
  }
  *freeBytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  *totalBytes = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
  return true;
}

std::string HostFiles::HostPath(std::string_view dosPath) {
  std::string host;
  if (MapDosPath(dosPath, env_, &host)) return "";
  return host;
}

}  // namespace os
