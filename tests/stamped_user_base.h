// A user base whose side-file records name their user, and what a pack
// left wrong in it: for tests that stop, race and rerun the pack.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/helpers.h"
#include "e2e_support.h"
#include "support/message_base_check.h"
#include "userbase/user_record.h"

namespace e2e {

// A record's worth of a pattern made of a tag and a user's name.
inline std::string UserStamp(std::string_view tag, std::string_view name, size_t size) {
  std::string unit = std::string(tag) + std::string(name) + "|", out;
  while (out.size() < size) out += unit;
  out.resize(size);
  return out;
}

inline bool HasUserStamp(const std::string& data, size_t offset, size_t size, std::string_view tag,
                         std::string_view name) {
  if (data.size() < offset + size) return false;
  const std::string unit = std::string(tag) + std::string(name) + "|";
  for (size_t i = 0; i < size; i += unit.size())
    if (std::memcmp(data.data() + offset + i, unit.data(), std::min(unit.size(), size - i)) != 0) return false;
  return true;
}

// ReadFile for files of many megabytes.
inline std::string ReadLargeFile(const std::string& path) {
  std::string bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    std::error_code ec;
    bytes.resize(static_cast<size_t>(std::filesystem::file_size(path, ec)));
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
  }
  return bytes;
}

// Makes the user base in `dir` (a MessageBaseDir) checkable after a pack:
// its first `moved` users go to the end of users.bbs, as the newest users
// of a real board lie at its end, 30_days.bbs moves along (one record for
// every user), each usersxi.bbs and lastread.bbs record (by xiRecord) and
// the uninterpreted half of each 30_days.bbs record is stamped with its
// user's name, and usersidx.bbs is made anew. Returns the names of the
// users a pack keeps; empty when two users share a name.
inline std::set<std::string> StampUserBase(const std::string& dir, size_t moved) {
  std::vector<UserRecord> users = basecheck::Records<UserRecord>(ReadLargeFile(dir + "/users.bbs"));
  moved = std::min(moved, users.size());
  std::vector<size_t> formerRecord(users.size());
  for (size_t j = 0; j < users.size(); ++j) formerRecord[j] = (j + moved) % users.size();
  std::string activity = ReadLargeFile(dir + "/30_days.bbs");
  std::string xi = ReadLargeFile(dir + "/usersxi.bbs"), lastRead = ReadLargeFile(dir + "/lastread.bbs");
  std::string newUsers, newActivity, index;
  std::set<std::string> kept, names;
  for (size_t j = 0; j < users.size(); ++j) {
    const UserRecord& user = users[formerRecord[j]];
    const std::string name = user.name.str();
    if (!names.insert(name).second) return {};
    if (!IsDeletedUser(user)) kept.insert(name);
    newUsers.append(reinterpret_cast<const char*>(&user), sizeof user);
    std::string record = activity.size() >= (formerRecord[j] + 1) * kActivityRecordSize
                             ? activity.substr(formerRecord[j] * kActivityRecordSize, kActivityRecordSize)
                             : std::string(kActivityRecordSize, '\0');
    record.replace(offsetof(ActivityRecord, reserved256), 256, UserStamp("30:", name, 256));
    newActivity += record;
    UserIndexRecord entry{NameCrc32(user.name.view()), NameCrc32(user.handle.view())};
    index.append(reinterpret_cast<const char*>(&entry), sizeof entry);
    if (user.xiRecord < 0) continue;
    for (auto [file, tag, size] :
         {std::tuple{&xi, "xi:", kUserXiRecordSize}, {&lastRead, "lr:", kLastReadRecordSize}}) {
      size_t at = static_cast<size_t>(user.xiRecord) * size;
      if (file->size() < at + size) file->resize(at + size, '\0');
      file->replace(at, size, UserStamp(tag, name, size));
    }
  }
  WriteFile(dir + "/users.bbs", newUsers);
  WriteFile(dir + "/30_days.bbs", newActivity);
  WriteFile(dir + "/usersxi.bbs", xi);
  WriteFile(dir + "/lastread.bbs", lastRead);
  WriteFile(dir + "/usersidx.bbs", index);
  return kept;
}

// What is wrong with a base stamped by StampUserBase after a pack; empty
// when each of the `kept` users is in users.bbs once and nobody else is,
// every xiRecord is its record number and every record of usersxi.bbs,
// lastread.bbs, 30_days.bbs and usersidx.bbs is that of the user at its
// place.
inline std::string UserBaseProblems(const std::string& dir, const std::set<std::string>& kept) {
  const std::string bytes = ReadLargeFile(dir + "/users.bbs");
  const std::string xi = ReadLargeFile(dir + "/usersxi.bbs"), lastRead = ReadLargeFile(dir + "/lastread.bbs");
  const std::string activity = ReadLargeFile(dir + "/30_days.bbs"), index = ReadLargeFile(dir + "/usersidx.bbs");
  std::vector<UserRecord> users = basecheck::Records<UserRecord>(bytes);
  std::string problems;
  int count = 0;
  auto note = [&](const std::string& text) {
    if (++count <= 12) problems += "  " + text + "\n";
  };
  if (bytes.size() % sizeof(UserRecord)) note("users.bbs ends in a part of a record");
  auto sized = [&](const char* file, const std::string& data, size_t size) {
    if (data.size() != users.size() * size)
      note(std::string(file) + " holds " + std::to_string(data.size()) + " bytes for " + std::to_string(users.size()) +
           " users");
  };
  sized("usersxi.bbs", xi, kUserXiRecordSize);
  sized("lastread.bbs", lastRead, kLastReadRecordSize);
  sized("30_days.bbs", activity, kActivityRecordSize);
  sized("usersidx.bbs", index, kUserIndexRecordSize);
  std::map<std::string, int> seen;
  for (size_t n = 0; n < users.size(); ++n) {
    const std::string name = users[n].name.str(), at = "record " + std::to_string(n) + " (" + name + "): ";
    if (++seen[name] == 2) note(name + " is in users.bbs more than once");
    if (!kept.count(name)) note(at + "not a user the pack keeps");
    if (users[n].xiRecord != static_cast<int32_t>(n)) note(at + "xiRecord " + std::to_string(users[n].xiRecord));
    auto belongs = [&](const char* file, const std::string& data, size_t offset, size_t size, const char* tag) {
      if (data.size() >= offset + size && !HasUserStamp(data, offset, size, tag, name))
        note(at + file + " record is another user's");
    };
    belongs("usersxi.bbs", xi, n * kUserXiRecordSize, kUserXiRecordSize, "xi:");
    belongs("lastread.bbs", lastRead, n * kLastReadRecordSize, kLastReadRecordSize, "lr:");
    belongs("30_days.bbs", activity, n * kActivityRecordSize + offsetof(ActivityRecord, reserved256), 256, "30:");
    UserIndexRecord entry{NameCrc32(users[n].name.view()), NameCrc32(users[n].handle.view())};
    if (index.size() >= (n + 1) * sizeof entry &&
        index.compare(n * sizeof entry, sizeof entry,
                      std::string_view(reinterpret_cast<const char*>(&entry), sizeof entry)) != 0)
      note(at + "usersidx.bbs entry does not match");
  }
  for (const std::string& name : kept)
    if (!seen.count(name)) note(name + " is missing from users.bbs");
  if (count > 12) problems += "  and " + std::to_string(count - 12) + " more\n";
  return problems;
}

}  // namespace e2e
