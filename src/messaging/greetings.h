// The daily greetings: birthdays, new users with an optional attachment, and
// the list of new users for the sysop.
#pragma once

#include <cstdint>
#include <string>

#include "userbase/user_record.h"

// The name a generated message goes to (and the level report names).
std::string RecipientName(const UserRecord& user);

// One run of the new-user task: the attachment directories it made.
struct AttachmentRun {
  std::string stamp;  // task start, eight capital hex digits
  int counter = 0;
};
// Copies the configured attachment into a new directory below AttachDir and
// returns that directory; empty when nothing is configured or it failed.
std::string PrepareAttachment(AttachmentRun& run);
