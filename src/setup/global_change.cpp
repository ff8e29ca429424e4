#include "setup/global_change.h"

#include <cstring>
#include <string>

#include "core/cp437.h"
#include "core/helpers.h"
#include "core/setup_config.h"
#include "setup/menu_engine.h"
#include "setup/notice_box.h"
#include "ui/screen.h"
#include "userbase/userbase_lock.h"

namespace {

// Bits 13 to 15 of the attribute words are not the sysop's to change here.
constexpr uint16_t kChangeableAttributes = 0x1FFF;

struct PassCount {
  uint32_t selected = 0, changed = 0;
};

// Nodes write their users while the board runs: the record is read again
// right before its change, so that what a node wrote since the block was
// read is not undone.
void ChangeUser(DosFile& users, uint32_t n, PassCount& count) {
  UserRecord user;
  ReadUser(users, n, user);
  if (!GlobalChangeSelects(user)) return;
  ++count.selected;
  UserRecord changed = user;
  ApplyGlobalChange(changed);
  if (std::memcmp(&changed, &user, sizeof user) == 0) return;
  WriteUser(users, n, changed);
  ++count.changed;
}

void ShowResult(const PassCount& count) {
  ShowNotice(LongToStr(static_cast<int32_t>(count.selected)) + " User ausgewählt, "_cp.str() +
             LongToStr(static_cast<int32_t>(count.changed)) + " geändert"_cp.str());
}

// Together with the editors and nodes, never during a pack. The lock's wait
// shows in the help row; a refusal is a box.
bool LockForTheChange(DosFile& lock) {
  SetOutputWindow(1, HelpRow() + 1, kScreenColumns, HelpRow() + 1);
  bool locked = LockUserBase(lock, false);
  SetOutputWindow(1, 1, kScreenColumns, ScreenRows());
  if (!locked) ShowNoticeBox("Userbase gesperrt - kein User geändert"_cp);
  return locked;
}

}  // namespace

bool GlobalChangeSelects(const UserRecord& user) {
  return user.security >= Config.GlobalMinLevel && user.security <= Config.GlobalMaxLevel &&
         FlagsMatch(user.flags, Config.GlobalSelectFlags);
}

void ApplyGlobalChange(UserRecord& user) {
  const FlagCondition& flags = Config.GlobalNewFlags;
  for (int group = 0; group < 4; ++group)
    user.flags[group] = static_cast<uint8_t>((user.flags[group] | flags.mustBeSet[group]) & ~flags.mustBeClear[group]);
  const AttributeChange& change = Config.GlobalAttributeChange;
  const uint16_t mask = change.mask & kChangeableAttributes;
  uint16_t attributes = static_cast<uint16_t>(user.attribute | user.attribute2 << 8);
  attributes = static_cast<uint16_t>((attributes & ~mask) | (change.values & mask));
  user.attribute = static_cast<uint8_t>(attributes);
  user.attribute2 = static_cast<uint8_t>(attributes >> 8);
  if (Config.GlobalNewLevel != 0) user.security = Config.GlobalNewLevel;
}

void RunGlobalChange() {
  DosFile lock;
  if (!LockForTheChange(lock)) return;
  DosFile users;
  if (OpenUserBaseFile(users, kUsersFile, kUserRecordSize, os::kModeDenyNone, kOpenExisting)) {
    ReleaseLock(lock);
    return;
  }
  // The block reader picks the candidates; a short last record is never one.
  RecordBlockReader reader;
  StartBlockReader(reader, users);
  PassCount count;
  UserRecord user;
  while (ReadNextUser(reader, user))
    if (GlobalChangeSelects(user)) ChangeUser(users, reader.lastNumber, count);
  CloseFile(users);
  ReleaseLock(lock);
  // The list's order may rest on levels and attributes.
  Engine.userIndexValid = false;
  ShowResult(count);
}
