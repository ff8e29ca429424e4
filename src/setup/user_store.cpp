#include "setup/user_store.h"

void StoreEditedUser() {}

bool WriteUserInPlace(uint32_t n, const UserRecord& loaded, const UserRecord& changed) {
  (void)loaded;
  return UpdateUser(n, changed);
}
