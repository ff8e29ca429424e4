#include "setup/global_change.h"

#include <cstring>
#include <string>

#include "core/cp437.h"
#include "core/helpers.h"
#include "core/setup_config.h"
#include "setup/notice_box.h"
#include "setup/user_save.h"
#include "setup/user_store.h"
#include "ui/screen.h"
#include "userbase/userbase_lock.h"

namespace {

// Bits 13 to 15 of the attribute words are not the sysop's to change here.
constexpr uint16_t kChangeableAttributes = 0x1FFF;

// The change as the pass read the user, put onto the record as it lies now
// under its lock, as the user editor saves. False when the sysop stopped the
// pass (Esc in a conflict box, or a record that stayed busy).
bool ChangeUser(UserEditorState& editor, uint32_t n, const UserRecord& user, GlobalChangeCount& count) {
  ++count.selected;
  UserRecord changed = user;
  ApplyGlobalChange(changed);
  if (std::memcmp(&changed, &user, sizeof user) == 0) return true;
  UserRecord written;
  uint32_t at = 0;
  UserSaveEnd end = SaveUserAsked(editor, n, user, changed, written, at);
  if (end == UserSaveEnd::kWritten) ++count.changed;
  return end != UserSaveEnd::kKeepEditing;
}

bool LockForTheChange(SharedUserBase& base) {
  bool locked = LockUserBaseForTheSetup(base);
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

std::string GlobalChangeNotice(const GlobalChangeCount& count) {
  return LongToStr(static_cast<int32_t>(count.selected)) + " User ausgewählt, "_cp.str() +
         LongToStr(static_cast<int32_t>(count.changed)) + " geändert"_cp.str();
}

std::optional<GlobalChangeCount> RunGlobalChange(UserEditorState& editor) {
  SharedUserBase base;
  if (!LockForTheChange(base)) return std::nullopt;
  if (!base.OpenUsers()) return std::nullopt;
  DosFile& users = base.Users();
  // The block reader picks the candidates; a short last record is never one.
  RecordBlockReader reader;
  StartBlockReader(reader, users);
  GlobalChangeCount count;
  UserRecord user;
  while (ReadNextUser(reader, user))
    if (GlobalChangeSelects(user) && !ChangeUser(editor, reader.lastNumber, user, count)) break;
  base.Release();
  // The list's order may rest on levels and attributes.
  editor.indexValid = false;
  return count;
}
