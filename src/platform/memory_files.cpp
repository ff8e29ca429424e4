/*
 * Keeps a file system in memory as a tree of nodes and serves both DOS-path calls and host-path
 * helpers from it. A DOS path goes through Map and a host path through MapHost; both yield a list
 * of components that Lookup walks from the root, following links on the way. An open handle is a
 * slot holding a shared reference to a file's contents, so those outlive the directory entry, and
 * byte-range locks sit with the contents where other handles on the same file meet them.
 * Operations that must act on a link's target call FollowLinks between mapping and lookup.
 */
#include "platform/memory_files.h"

#include <fnmatch.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/path_names.h"

namespace os {

namespace {

// As HostFiles hands them out, so the two cannot be told apart.
constexpr int kFirstHandle = 5;
// Returned for a handle without an open slot, whatever the operation.
constexpr int kInvalidHandle = 6;
// The errno values the host layer passes on as they are.
constexpr int kInvalidArgument = 22;  // EINVAL
constexpr int kOverflow = 75;         // EOVERFLOW
constexpr int kNotEmpty = 39;         // ENOTEMPTY
// The largest offset a signed 64-bit file position can hold; Seek and SetLock refuse anything
// above it.
constexpr uint64_t kMaxOffset = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());

using paths::AsciiUpper;
using paths::EqualIgnoringAsciiCase;
using paths::Join;
using paths::LastComponent;
using paths::ParentOf;

bool HasWildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

// "*.*" has to match names without a dot too, which fnmatch alone would not do. FNM_PERIOD keeps a
// leading "*" or "?" from matching a leading dot, so "*" finds neither the "." entry in the root
// nor the names CreateTemporary makes.
bool MatchesDosPattern(const std::string& pattern, const std::string& name) {
  std::string p = pattern == "*.*" ? "*" : pattern;
  return fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0;
}

// "." stands for the working directory below the memory root: no name from a
// path is ever ".", so it cannot meet one.
constexpr const char* kWorkingDirectory = ".";

// Strictly inside: {A, B} is inside {A}, but {A} is not inside itself. The size test comes first
// because std::equal reads as many items from inner as outer has.
bool IsInside(const std::vector<std::string>& inner, const std::vector<std::string>& outer) {
  return inner.size() > outer.size() && std::equal(outer.begin(), outer.end(), inner.begin());
}

}  // namespace

// A bare Node, with neither file nor link, serves as a directory. The "." entry must exist from
// the start, since MapHost puts every relative path below it.
MemoryFiles::MemoryFiles(EnvLookup env) : env_(std::move(env)), root_(std::make_unique<Node>()) {
  root_->entries[kWorkingDirectory] = std::make_unique<Node>();
}

MemoryFiles::~MemoryFiles() { CloseAll(); }

// Emptied slots stay in the table, and AddSlot fills them again.
void MemoryFiles::CloseAll() {
  for (Slot& slot : slots_)
    if (slot.file) {
      // Before the reset, because DropLocks reaches the lock list through slot.file.
      DropLocks(&slot);
      slot.file.reset();
    }
}

// "/a/b" becomes {a, b} and "a/b" becomes {., a, b}. Nothing is looked up here, so a missing path
// maps as well, and the case of a name is not adjusted to the tree as Map does it.
int MemoryFiles::MapHost(const std::string& hostPath, Mapped* mapped) const {
  mapped->parts.clear();
  mapped->host = hostPath;
  if (hostPath.empty() || hostPath[0] != '/') mapped->parts.push_back(kWorkingDirectory);
  paths::AppendComponents(mapped->parts, hostPath);
  return kOk;
}

// MapDosPath on the memory tree: the same drives, and each component found
// as the host layer finds it (exact, all capitals, else the first in name
// order whatever its case).
int MemoryFiles::Map(std::string_view dosPath, Mapped* mapped) {
  // `current` is the host directory the walk starts from, `path` what remains to be walked below
  // it. `names` holds views into `path`, which must therefore stay unchanged until the host string
  // is built.
  std::string current, path;
  if (!paths::SplitDosPath(dosPath, env_, &current, &path)) return kPathNotFound;
  std::string_view rest(path);
  MapHost(current, mapped);
  // `at` is the node reached so far, or null once a component is missing. From then on names are
  // taken as spelled, so a path to something not yet created still maps and the caller decides
  // whether that is an error.
  Node* at = Lookup(mapped->parts);
  // The names as the host path spells them: into `path` or the tree's keys.
  std::vector<std::string_view> names;
  names.reserve(8);
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view name = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (name.empty() || name == ".") continue;
    // The host string keeps the ".." as written, while `parts` is shortened, so the two can differ
    // in length.
    if (name == "..") {
      names.push_back(name);
      // The host goes up only from a directory that is there.
      if (at && at->IsDirectory()) {
        // Going up from the root stays at the root.
        if (!mapped->parts.empty()) mapped->parts.pop_back();
        at = Lookup(mapped->parts);
      } else {
        // Kept as a literal component that no lookup will find. With X missing, X/../F maps to {X,
        // .., F} and fails, where plain shortening would wrongly have reached F.
        mapped->parts.emplace_back(name);
        at = nullptr;
      }
      continue;
    }
    Node* next = nullptr;
    if (at && at->IsDirectory()) {
      auto found = at->entries.find(name);
      if (found == at->entries.end()) {
        // With both "Readme" and "README" present, "readme" gets "README" here, before the scan
        // below could settle on another spelling.
        std::string capitals(name);
        for (char& c : capitals) c = AsciiUpper(c);
        found = at->entries.find(capitals);
      }
      if (found == at->entries.end())
        for (auto it = at->entries.begin(); it != at->entries.end(); ++it)
          if (EqualIgnoringAsciiCase(it->first, name)) {
            found = it;
            break;  // the map is in name order
          }
      if (found != at->entries.end()) {
        // Takes the tree's own spelling, so that later exact lookups of `parts` succeed and `host`
        // names the real entry.
        name = found->first;
        next = found->second.get();
      }
    }
    names.push_back(name);
    mapped->parts.emplace_back(name);
    at = next;
  }
  std::string& host = mapped->host;
  host = std::move(current);
  for (std::string_view name : names) {
    // No second slash after a root: "/" and "A" give "/A". An empty start adds none either, so the
    // result stays relative.
    if (!host.empty() && host.back() != '/') host += '/';
    host += name;
  }
  if (host.empty()) host = ".";
  return kOk;
}

// Looks at the first `count` components only; passing size() - 1 gives the parent. Callers test
// for empty parts before they subtract, or the count would wrap and be cut back to zero, giving
// the root.
MemoryFiles::Node* MemoryFiles::Lookup(const std::vector<std::string>& parts, size_t count) const {
  return Resolve(parts, std::min(count, parts.size()), 0);
}

// Walks by exact name and restarts from the root at the first link, with the link's target put in
// place of its name. With l in a linking to b, {a, l, x} becomes {a, b, x}. A link in the last
// place is followed too, so a link to nothing gives nullptr.
MemoryFiles::Node* MemoryFiles::Resolve(const std::vector<std::string>& parts, size_t count, int depth) const {
  Node* at = root_.get();
  for (size_t i = 0; i < count; ++i) {
    if (!at->IsDirectory()) return nullptr;
    auto it = at->entries.find(parts[i]);
    if (it == at->entries.end()) return nullptr;
    Node* next = it->second.get();
    if (next->IsLink()) {
      // As the kernel gives up on a loop.
      if (depth >= 40) return nullptr;
      std::vector<std::string> target =
          LinkTargetParts(std::vector<std::string>(parts.begin(), parts.begin() + static_cast<long>(i)), next->link);
      // Taken before the remaining components are appended; the new count is the target's length
      // plus those still to walk.
      size_t resolved = target.size();
      target.insert(target.end(), parts.begin() + static_cast<long>(i) + 1, parts.begin() + static_cast<long>(count));
      return Resolve(target, resolved + (count - i - 1), depth + 1);
    }
    at = next;
  }
  return at;
}

// A relative target starts from the directory that holds the link, an absolute one from the root.
std::vector<std::string> MemoryFiles::LinkTargetParts(std::vector<std::string> directory,
                                                      const std::string& link) const {
  if (link[0] == '/') directory.clear();
  paths::AppendComponents(directory, link);
  return directory;
}

// The reverse of MapHost: {., a} gives "./a", {a} gives "/a", and no components give "/".
std::string MemoryFiles::HostOfParts(const std::vector<std::string>& parts) {
  std::string host;
  size_t first = 0;
  if (!parts.empty() && parts[0] == kWorkingDirectory) {
    host = kWorkingDirectory;
    first = 1;
  }
  for (size_t i = first; i < parts.size(); ++i) host += "/" + parts[i];
  return host.empty() ? "/" : host;
}

// Replaces a link in the last place by what it points to, without requiring the target to exist.
// That lets a create through a dangling link make the target file. Links further up are left to
// Lookup. After 40 hops it stops, as Resolve does, so a loop ends.
void MemoryFiles::FollowLinks(Mapped* mapped) const {
  for (int hops = 0; hops < 40 && !mapped->parts.empty(); ++hops) {
    Node* parent = Lookup(mapped->parts, mapped->parts.size() - 1);
    if (!parent || !parent->IsDirectory()) return;
    auto it = parent->entries.find(mapped->parts.back());
    if (it == parent->entries.end() || !it->second->IsLink()) return;
    mapped->parts.pop_back();
    mapped->parts = LinkTargetParts(std::move(mapped->parts), it->second->link);
    mapped->host = HostOfParts(mapped->parts);
  }
}

// Stores the target text unchecked, so a link may point to nothing. An entry already under that
// name is replaced, with its whole subtree if it was a directory.
void MemoryFiles::PutLink(const std::string& hostPath, const std::string& target) {
  Mapped m;
  MapHost(hostPath, &m);
  if (m.parts.empty() || target.empty()) return;
  MakeDirectories(ParentOf(hostPath));
  Node* parent = Lookup(m.parts, m.parts.size() - 1);
  if (!parent || !parent->IsDirectory()) return;
  auto node = std::make_unique<Node>();
  node->link = target;
  parent->entries[m.parts.back()] = std::move(node);
}

// Searches the parent's entries, because a Lookup of the full path would follow the link and never
// show it.
bool MemoryFiles::IsLink(const std::string& hostPath) const {
  Mapped m;
  MapHost(hostPath, &m);
  if (m.parts.empty()) return false;
  Node* parent = Lookup(m.parts, m.parts.size() - 1);
  if (!parent || !parent->IsDirectory()) return false;
  auto it = parent->entries.find(m.parts.back());
  return it != parent->entries.end() && it->second->IsLink();
}

// Tells the two DOS errors apart: file not found when the containing directory is there, path not
// found when it is not.
int MemoryFiles::MissingError(const std::vector<std::string>& parts) const {
  Node* parent = parts.empty() ? root_.get() : Lookup(parts, parts.size() - 1);
  return parent && parent->IsDirectory() ? kFileNotFound : kPathNotFound;
}

// Handles below 5 give a negative index and are refused like closed ones.
MemoryFiles::Slot* MemoryFiles::SlotOf(int handle) {
  int index = handle - kFirstHandle;
  if (index < 0 || index >= static_cast<int>(slots_.size()) || !slots_[index].file) return nullptr;
  return &slots_[index];
}

// Reuses the lowest free slot, so handles are handed out from 5 upwards and come back after a
// close.
int MemoryFiles::AddSlot(std::shared_ptr<File> file, uint8_t mode, int access) {
  size_t index = 0;
  while (index < slots_.size() && slots_[index].file) ++index;
  if (index == slots_.size()) slots_.push_back({});
  Slot& slot = slots_[index];
  slot.file = std::move(file);
  slot.mode = mode;
  slot.access = access;
  slot.position = 0;
  // A fresh number for each open, so two handles on one file compete for locks and a reused slot
  // cannot be taken for its former holder.
  slot.owner = nextOwner_++;
  return static_cast<int>(index) + kFirstHandle;
}

int MemoryFiles::Open(std::string_view dosPath, uint8_t openMode, bool create, int* handle) {
  *handle = 0;
  Mapped m;
  if (int e = Map(dosPath, &m)) return e;
  // Before the lookup, so that a create places a new file at the link's target and leaves the link
  // standing.
  FollowLinks(&m);
  Node* node = Lookup(m.parts);
  // The low three bits give the access: 0 reads, 1 writes, 2 does both. The whole mode byte is
  // kept separately for Lock and ModeOf.
  int access = openMode & 7;
  if (create) {
    // A created file can be read and written whatever mode was asked for.
    access = 2;
    if (node && node->IsDirectory()) return kAccessDenied;
    if (node) {
      // Emptied in place, so other open handles see the file shrink; their positions stay where
      // they were.
      node->file->bytes.clear();
    } else {
      Node* parent = m.parts.empty() ? nullptr : Lookup(m.parts, m.parts.size() - 1);
      if (!parent || !parent->IsDirectory()) return kPathNotFound;
      auto made = std::make_unique<Node>();
      made->file = std::make_shared<File>();
      node = made.get();
      parent->entries[m.parts.back()] = std::move(made);
    }
  } else {
    if (!node) return MissingError(m.parts);
    if (node->IsDirectory()) return kAccessDenied;
    // The values 3 to 7 are treated as read and write.
    if (access > 2) access = 2;
  }
  *handle = AddSlot(node->file, openMode, access);
  return kOk;
}

int MemoryFiles::Close(int handle) {
  Slot* slot = SlotOf(handle);
  if (!slot) return kInvalidHandle;
  // The order matters: DropLocks needs slot->file to find the list it clears.
  DropLocks(slot);
  slot->file.reset();
  return kOk;
}

// At or past the end it succeeds with *got at 0, and a short read is no error. With 10 bytes in
// the file and the position at 8, asking for 5 gives 2.
int MemoryFiles::Read(int handle, void* buffer, size_t length, size_t* got) {
  *got = 0;
  Slot* slot = SlotOf(handle);
  if (!slot) return kInvalidHandle;
  if (slot->access == 1) return kReadError;
  const std::string& bytes = slot->file->bytes;
  // Also keeps the subtraction below from wrapping when the position lies past the end.
  if (slot->position >= bytes.size() || length == 0) return kOk;
  size_t n = std::min<uint64_t>(length, bytes.size() - slot->position);
  std::memcpy(buffer, bytes.data() + slot->position, n);
  slot->position += n;
  *got = n;
  return kOk;
}

// Writes everything or nothing.
int MemoryFiles::Write(int handle, const void* buffer, size_t length) {
  Slot* slot = SlotOf(handle);
  if (!slot) return kInvalidHandle;
  // Set ahead of each test so that a kWriteError comes with its reason. It stays set after a
  // successful write as well, so it says something only after a failure.
  lastCause_ = kCauseAccessDenied;
  if (slot->access == 0) return kWriteError;
  // An empty write past the end does not lengthen the file.
  if (length == 0) return kOk;
  lastCause_ = kCauseFileTooLarge;
  // The position is tested first so the subtraction cannot wrap. With a limit of 100 and the
  // position at 90, 20 bytes exceed the 10 left and are refused.
  if (slot->position > sizeLimit_ || length > sizeLimit_ - slot->position) return kWriteError;
  std::string& bytes = slot->file->bytes;
  size_t end = static_cast<size_t>(slot->position + length);
  if (bytes.size() < end) bytes.resize(end, '\0');  // a gap reads as zeros
  std::memcpy(bytes.data() + slot->position, buffer, length);
  slot->position = end;
  return kOk;
}

// May go past the end; the file grows only when something is written there.
int MemoryFiles::Seek(int handle, uint64_t position) {
  Slot* slot = SlotOf(handle);
  if (!slot) return kInvalidHandle;
  if (position > kMaxOffset) return kInvalidArgument;
  slot->position = position;
  return kOk;
}

int MemoryFiles::Tell(int handle, uint64_t* position) {
  Slot* slot = SlotOf(handle);
  if (!slot) return kInvalidHandle;
  *position = slot->position;
  return kOk;
}

int MemoryFiles::Size(int handle, uint64_t* size) {
  Slot* slot = SlotOf(handle);
  if (!slot) return kInvalidHandle;
  *size = slot->file->bytes.size();
  return kOk;
}

// Cuts or extends with zeros. No handle's position moves, so one may be left past the new end.
int MemoryFiles::Truncate(int handle, uint64_t size) {
  Slot* slot = SlotOf(handle);
  if (!slot) return kInvalidHandle;
  lastCause_ = slot->access == 0 ? kCauseAccessDenied : kCauseFileTooLarge;
  if (slot->access == 0 || size > sizeLimit_) return kWriteError;
  slot->file->bytes.resize(static_cast<size_t>(size), '\0');
  return kOk;
}

// Contents have nowhere to be flushed to, so only the handle is checked.
int MemoryFiles::Sync(int handle) { return SlotOf(handle) ? kOk : kInvalidHandle; }

// The host's open-file locks: held per handle, shared ones together, an
// exclusive one alone; a new lock or an unlock takes over the handle's own
// locks in its range.
int MemoryFiles::SetLock(Slot* slot, uint64_t offset, uint64_t length, bool exclusive, bool unlock) {
  // Callers have already dealt with a length of 0, for which length - 1 below would wrap.
  if (offset > kMaxOffset || length > kMaxOffset) return kInvalidArgument;
  // Compares length - 1 so that a range may include the last offset itself: at kMaxOffset a length
  // of 1 passes and 2 overflows.
  if (length - 1 > kMaxOffset - offset) return kOverflow;
  // Ranges are half-open, so locks on 0 to 10 and 10 to 20 do not overlap.
  uint64_t end = offset + length;
  // The list belongs to the file, so handles opened separately see each other's locks. Conflicts
  // are tested before anything changes, and a refused lock leaves the handle's own locks as they
  // were.
  std::vector<RangeLock>& locks = slot->file->locks;
  if (!unlock)
    for (const RangeLock& l : locks)
      if (l.owner != slot->owner && l.start < end && offset < l.end && (exclusive || l.exclusive))
        return kLockViolation;
  std::vector<RangeLock> kept;
  for (const RangeLock& l : locks) {
    if (l.owner != slot->owner || l.end <= offset || end <= l.start) {
      kept.push_back(l);
      continue;
    }
    // What sticks out on either side of the range survives with its old kind. Unlocking 40 to 60
    // of a lock on 0 to 100 leaves 0 to 40 and 60 to 100.
    if (l.start < offset) kept.push_back({l.owner, l.start, offset, l.exclusive});
    if (end < l.end) kept.push_back({l.owner, end, l.end, l.exclusive});
  }
  if (!unlock) kept.push_back({slot->owner, offset, end, exclusive});
  locks.swap(kept);
  return kOk;
}

void MemoryFiles::DropLocks(Slot* slot) {
  std::vector<RangeLock>& locks = slot->file->locks;
  locks.erase(std::remove_if(locks.begin(), locks.end(),
                             [&](const RangeLock& l) { return l.owner == slot->owner; }),
              locks.end());
}

// The kind follows from the open mode: shared when its access bits are 0, exclusive otherwise. The
// mode byte counts, not the slot's access, so a file created with mode 0 takes shared locks
// although it can be written.
int MemoryFiles::Lock(int handle, uint64_t offset, uint64_t length, bool unlock) {
  Slot* slot = SlotOf(handle);
  if (!slot) return kInvalidHandle;
  if (length == 0) return kOk;
  return SetLock(slot, offset, length, (slot->mode & 7) != 0, unlock);
}

// A bad handle gives 0, which an open handle can have as its mode too.
uint8_t MemoryFiles::ModeOf(int handle) {
  Slot* slot = SlotOf(handle);
  return slot ? slot->mode : 0;
}

int MemoryFiles::LockRange(int handle, uint64_t offset, uint64_t length, LockKind kind) {
  Slot* slot = SlotOf(handle);
  if (!slot) return kInvalidHandle;
  if (length == 0) return kOk;
  // The host wants read access for a shared lock, write access for an exclusive one.
  if ((kind == kLockShared && slot->access == 1) || (kind == kLockExclusive && slot->access == 0))
    return kAccessDenied;
  return SetLock(slot, offset, length, kind == kLockExclusive, kind == kUnlock);
}

int MemoryFiles::Delete(std::string_view dosPath) {
  Mapped m;
  if (int e = Map(dosPath, &m)) return e;
  Node* node = Lookup(m.parts);
  if (!node) return MissingError(m.parts);
  if (node->IsDirectory()) return kAccessDenied;
  // The parent exists because the lookup passed through it, and `parts` is not empty because the
  // root is a directory and was refused above. Handles still open on the file keep its contents.
  Lookup(m.parts, m.parts.size() - 1)->entries.erase(m.parts.back());
  return kOk;
}

int MemoryFiles::Rename(std::string_view from, std::string_view to) {
  Mapped f, t;
  if (int e = Map(from, &f)) return e;
  if (int e = Map(to, &t)) return e;
  Node* source = Lookup(f.parts);
  if (!source) return MissingError(f.parts);
  // Map finds names whatever their case, so renaming readme to README in the same directory
  // arrives here, succeeds and leaves the stored spelling alone.
  if (t.parts == f.parts) return kOk;
  if (Lookup(t.parts)) return kAccessDenied;  // DOS never renames onto a name
  Node* parent = t.parts.empty() ? nullptr : Lookup(t.parts, t.parts.size() - 1);
  if (!parent || !parent->IsDirectory()) return kPathNotFound;
  // Moving /A to /A/B would cut the directory off from the root.
  if (f.parts.empty() || IsInside(t.parts, f.parts)) return kInvalidArgument;
  Node* oldParent = Lookup(f.parts, f.parts.size() - 1);
  auto it = oldParent->entries.find(f.parts.back());
  // Taken out before the erase, so the node and everything below it survive. If the entry is a
  // link, the link itself moves and its target stays.
  std::unique_ptr<Node> moved = std::move(it->second);
  oldParent->entries.erase(it);
  parent->entries[t.parts.back()] = std::move(moved);
  return kOk;
}

int MemoryFiles::MakeDirectory(std::string_view dosPath) {
  Mapped m;
  if (int e = Map(dosPath, &m)) return e;
  if (Lookup(m.parts)) return kAccessDenied;
  Node* parent = m.parts.empty() ? nullptr : Lookup(m.parts, m.parts.size() - 1);
  if (!parent || !parent->IsDirectory()) return kPathNotFound;
  parent->entries[m.parts.back()] = std::make_unique<Node>();
  return kOk;
}

int MemoryFiles::CreateTemporary(std::string_view besideDosPath, int* handle, std::string* temporaryPath) {
  *handle = 0;
  Mapped m;
  if (int e = Map(besideDosPath, &m)) return e;
  // Puts the new file in the directory of the link's target, not beside the link.
  FollowLinks(&m);
  std::vector<std::string> parentParts = m.parts;
  if (!parentParts.empty()) parentParts.pop_back();
  Node* parent = Lookup(parentParts);
  if (!parent || !parent->IsDirectory()) return kPathNotFound;
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string name;
  do {
    // The counter is written in base 62, lowest digit first: 1 gives BAAAAA and 63 gives BBAAAA. A
    // name already taken just leads to the next number.
    uint64_t n = ++temporaries_;
    std::string suffix(6, 'X');
    for (char& c : suffix) {
      c = kLetters[n % 62];
      n /= 62;
    }
    name = "." + LastComponent(m.host) + "." + suffix;
  } while (parent->entries.count(name));
  auto made = std::make_unique<Node>();
  made->file = std::make_shared<File>();
  *handle = AddSlot(made->file, kModeDenyNone, 2);
  parent->entries[name] = std::move(made);
  *temporaryPath = Join(ParentOf(m.host), name);
  return kOk;
}

// Unlike Rename it may overwrite, and a link at the destination is followed so that its target is
// replaced and the link remains. The tests come before the move, so a failure leaves the tree as
// it was.
int MemoryFiles::Replace(std::string_view from, std::string_view to) {
  Mapped f, t;
  if (int e = Map(from, &f)) return e;
  if (int e = Map(to, &t)) return e;
  FollowLinks(&t);
  Node* source = Lookup(f.parts);
  Node* parent = t.parts.empty() ? nullptr : Lookup(t.parts, t.parts.size() - 1);
  if (!source || !parent || !parent->IsDirectory()) return MissingError(t.parts);
  if (t.parts == f.parts) return kOk;
  if (f.parts.empty() || IsInside(t.parts, f.parts)) return kInvalidArgument;
  Node* target = Lookup(t.parts);
  if (target) {
    // A file cannot replace a directory nor a directory a file, and a directory gives way only
    // when it is empty.
    if (target->IsDirectory() && !source->IsDirectory()) return kAccessDenied;
    if (!target->IsDirectory() && source->IsDirectory()) return kPathNotFound;
    if (target->IsDirectory() && !target->entries.empty()) return kNotEmpty;
  }
  Node* oldParent = Lookup(f.parts, f.parts.size() - 1);
  auto it = oldParent->entries.find(f.parts.back());
  std::unique_ptr<Node> moved = std::move(it->second);
  oldParent->entries.erase(it);
  parent->entries[t.parts.back()] = std::move(moved);  // an open handle keeps the old file
  return kOk;
}

// There is nothing to flush; success means only that the containing directory exists.
int MemoryFiles::SyncDirectoryOf(std::string_view dosPath) {
  Mapped m;
  if (int e = Map(dosPath, &m)) return e;
  FollowLinks(&m);
  Node* parent = m.parts.empty() ? root_.get() : Lookup(m.parts, m.parts.size() - 1);
  return parent && parent->IsDirectory() ? kOk : kPathNotFound;
}

// Reports one entry, the first match in name order, and keeps no state for a following search.
// Wildcards count in the last component only. Any failure gives false without a reason.
bool MemoryFiles::Find(std::string_view dosPath, DirEntry* entry) {
  Mapped m;
  if (Map(dosPath, &m)) return false;
  std::string name = LastComponent(m.host);
  if (HasWildcard(name)) {
    Node* parent = m.parts.empty() ? nullptr : Lookup(m.parts, m.parts.size() - 1);
    if (!parent || !parent->IsDirectory()) return false;
    for (const auto& [candidate, child] : parent->entries) {
      if (!MatchesDosPattern(name, candidate)) continue;
      std::vector<std::string> parts = m.parts;
      parts.back() = candidate;
      Node* node = Lookup(parts);
      if (!node) continue;  // a link to nothing, as the host's search skips it
      entry->name = candidate;
      entry->isDirectory = node->IsDirectory();
      entry->size = node->IsDirectory() ? 0 : node->file->bytes.size();
      return true;
    }
    return false;
  }
  Node* node = Lookup(m.parts);
  if (!node) return false;
  // Map has already put in the tree's spelling, so a search for readme can report README.
  entry->name = name;
  entry->isDirectory = node->IsDirectory();
  entry->size = node->IsDirectory() ? 0 : node->file->bytes.size();
  return true;
}

// Unlike Find it applies no pattern, so names with a leading dot are listed too. The list is
// cleared first and stays empty on failure.
int MemoryFiles::ListDirectory(std::string_view dosPath, std::vector<DirEntry>* entries) {
  entries->clear();
  Mapped m;
  if (int e = Map(dosPath, &m)) return e;
  Node* node = Lookup(m.parts);
  if (!node || !node->IsDirectory()) return kPathNotFound;
  for (const auto& [name, entry] : node->entries) {
    std::vector<std::string> parts = m.parts;
    parts.push_back(name);
    // A link shows the kind and size of its target; one to nothing is still listed, as a file of
    // size 0.
    const Node* child = entry->IsLink() ? Lookup(parts) : entry.get();
    DirEntry e;
    e.name = name;
    e.isDirectory = child && child->IsDirectory();
    e.size = !child || e.isDirectory ? 0 : child->file->bytes.size();
    entries->push_back(std::move(e));
  }
  return kOk;
}

// The figures are fixed and do not follow what the tree holds; only a path that cannot be mapped
// fails.
bool MemoryFiles::DiskSpace(std::string_view dosPath, uint64_t* freeBytes, uint64_t* totalBytes) {
  Mapped m;
  if (Map(dosPath, &m)) return false;
  *freeBytes = kFreeBytes;
  *totalBytes = kTotalBytes;
  return true;
}

// The path need not exist; an empty result means it could not be mapped.
std::string MemoryFiles::HostPath(std::string_view dosPath) {
  Mapped m;
  if (Map(dosPath, &m)) return "";
  return m.host;
}

void MemoryFiles::MakeDirectories(const std::string& hostPath) {
  Mapped m;
  MapHost(hostPath, &m);
  for (size_t i = 0; i < m.parts.size(); ++i) {
    Node* at = Lookup(m.parts, i);
    if (!at || !at->IsDirectory()) return;
    // The [] adds a null entry when the name is new, and it must be filled before the next round
    // looks it up. An existing entry is kept; if it is a file, the next round stops there.
    auto& child = at->entries[m.parts[i]];
    if (!child) child = std::make_unique<Node>();
  }
}

void MemoryFiles::PutFile(const std::string& hostPath, std::string_view bytes) {
  Mapped m;
  MapHost(hostPath, &m);
  if (m.parts.empty()) return;
  // Only the directories of the given path are made. If the last name is a link into a missing
  // directory, nothing is written.
  MakeDirectories(ParentOf(hostPath));
  FollowLinks(&m);
  Node* parent = Lookup(m.parts, m.parts.size() - 1);
  if (!parent || !parent->IsDirectory()) return;
  auto& node = parent->entries[m.parts.back()];
  if (!node) {
    node = std::make_unique<Node>();
    node->file = std::make_shared<File>();
  }
  if (node->IsDirectory()) return;
  // Neither the size limit nor any lock is consulted here.
  node->file->bytes.assign(bytes.data(), bytes.size());  // in place, as a truncating open writes it
}

// On failure *bytes keeps its old value.
bool MemoryFiles::GetFile(const std::string& hostPath, std::string* bytes) const {
  Mapped m;
  MapHost(hostPath, &m);
  Node* node = Lookup(m.parts);
  if (!node || node->IsDirectory()) return false;
  *bytes = node->file->bytes;
  return true;
}

// False for a link to nothing, since Lookup follows it.
bool MemoryFiles::Exists(const std::string& hostPath) const {
  Mapped m;
  MapHost(hostPath, &m);
  return Lookup(m.parts) != nullptr;
}

// Takes a directory with everything in it, and a link without its target. Contents still held by
// an open handle remain usable through it.
void MemoryFiles::Remove(const std::string& hostPath) {
  Mapped m;
  MapHost(hostPath, &m);
  if (m.parts.empty()) {
    root_->entries.clear();
    // Put back at once, or relative paths would have no directory to start from.
    root_->entries[kWorkingDirectory] = std::make_unique<Node>();
    return;
  }
  Node* parent = Lookup(m.parts, m.parts.size() - 1);
  if (parent && parent->IsDirectory()) parent->entries.erase(m.parts.back());
}

}  // namespace os
