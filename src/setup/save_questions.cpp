/*
 * Puts a save and its question into one loop: the store reports how the attempt ended, a conflict
 * goes to AskConflict, and the answer either ends the save or is settled so that the next pass
 * tries again. A retry that meets a new conflict asks anew.
 */
#include "setup/save_questions.h"

#include <string>
#include <vector>

#include "core/cp437.h"
#include "core/setup_config.h"
#include "core/setup_config_fields.h"
#include "setup/layout_store.h"
#include "setup/notice_box.h"
#include "setup/web_settings_edit.h"

SettingsSaveEnd SaveSettingsAsked() {
  for (;;) {
    ConfigConflict conflict;
    switch (SaveChangedSettings(conflict)) {
      case ConfigSave::kSaved:
        // The web settings are written only once the configuration is saved; if they fail, the
        // result is kNotSaved although the configuration went through.
        return SaveWebSettingsEdit() ? SettingsSaveEnd::kSaved : SettingsSaveEnd::kNotSaved;
      case ConfigSave::kNotOpened: return SettingsSaveEnd::kNotSaved;
      case ConfigSave::kConflict: break;
    }
    std::vector<std::string> names;
    for (int field : conflict.fields)
      names.push_back(cp437::FromUtf8(ConfigFields()[static_cast<size_t>(field)].name));
    ConflictAnswer answer =
        AskConflict("Ein anderes Setup hat die Einstellungen gespeichert, seit dieses sie geladen hat."_cp, names);
    if (answer == ConflictAnswer::kBack) return SettingsSaveEnd::kBack;
    SettleConfigConflict(conflict, answer == ConflictAnswer::kMine);
  }
}

LayoutSaveEnd StoreLayoutAsked(int slot) {
  for (;;) {
    switch (StoreLayoutUnlessStoredElsewhere(slot)) {
      case LayoutStore::kStored: return LayoutSaveEnd::kStored;
      case LayoutStore::kNotOpened: return LayoutSaveEnd::kNotStored;
      case LayoutStore::kStoredByAnother: break;
    }
    switch (AskConflict("Ein anderes Setup hat dieses Layout gespeichert, seit dieses es geladen hat."_cp, {"Layout"})) {
      // `continue` goes to the enclosing loop, so the layout is stored again after the override.
      case ConflictAnswer::kMine: OverrideStoredLayout(); continue;
      case ConflictAnswer::kTheirs: TakeStoredLayout(); return LayoutSaveEnd::kTookTheirs;
      case ConflictAnswer::kBack: return LayoutSaveEnd::kBack;
    }
  }
}
