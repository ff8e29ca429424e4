// Small user bases for the user base tests: records made in code, written to
// and read back from the fake drive's message base directory C:\MSG.
#pragma once

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/state.h"
#include "support/fake_os.h"
#include "userbase/user_record.h"

namespace testbase {

inline UserRecord User(const std::string& name, uint16_t security = 10) {
  UserRecord user;
  std::memset(&user, 0, sizeof user);
  user.name.assign(name);
  user.security = security;
  user.birthDate.assign("  -  -  ");
  user.firstDate.assign("  -  -  ");
  user.lastDate.assign("  -  -  ");
  return user;
}

inline UserRecord Deleted(UserRecord user) {
  user.attribute |= kUserDeleted;
  return user;
}

// Points MessageBaseDir at C:\MSG\ and makes the directory.
inline void UseMessageBase(FakeOs& fake) {
  std::filesystem::create_directories(fake.Host("MSG"));
  MessageBaseDir = "C:\\MSG\\";
}

inline std::string BasePath(FakeOs& fake, const std::string& file) { return fake.Host("MSG/" + file); }

template <class T>
void WriteRecordsTo(FakeOs& fake, const std::string& file, const std::vector<T>& records) {
  WriteHostBytes(BasePath(fake, file),
                 std::string_view(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(T)));
}

template <class T>
std::vector<T> ReadRecordsFrom(FakeOs& fake, const std::string& file) {
  std::string bytes = ReadHostBytes(BasePath(fake, file));
  std::vector<T> records(bytes.size() / sizeof(T));
  std::memcpy(static_cast<void*>(records.data()), bytes.data(), records.size() * sizeof(T));
  return records;
}

inline std::vector<std::string> Names(const std::vector<UserRecord>& users) {
  std::vector<std::string> names;
  for (const UserRecord& u : users) names.push_back(u.name.str());
  return names;
}

}  // namespace testbase
