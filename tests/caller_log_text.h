// Pieces of RemoteAccess's caller log for tests that feed the L task.
#pragma once

#include <string>
#include <vector>

#include "e2e_support.h"
#include "support/message_base_check.h"
#include "userbase/user_record.h"

namespace e2e {

inline std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

inline std::string Clock(int seconds) {
  return Two(seconds / 3600) + ":" + Two(seconds / 60 % 60) + ":" + Two(seconds % 60);
}

// Names of callers the sample's user base knows.
inline std::vector<std::string> KnownNames(const SampleBbs& bbs, size_t count) {
  std::vector<std::string> names;
  for (const UserRecord& user : basecheck::Records<UserRecord>(ReadFile(bbs.Path("RA/MSGBASE/users.bbs")))) {
    std::string name = user.name.str();
    if (IsDeletedUser(user) || name == "Michael Brandt" || name.find(' ') == std::string::npos) continue;
    names.push_back(name);
    if (names.size() == count) break;
  }
  return names;
}

}  // namespace e2e
