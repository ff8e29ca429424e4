// The questions of a save that another setup got to first: the settings on
// leaving, and a layout on leaving its editor. The stores say what happened
// (core/setup_config.h, setup/layout_store.h); these ask the sysop about it.
#pragma once

// The exit dialog's YES: the settings this setup changed go onto the file as
// it is now; fields another setup changed too are the sysop's to settle.
enum class SettingsSaveEnd { kSaved, kNotSaved, kBack };
SettingsSaveEnd SaveSettingsAsked();

// YES on leaving a layout: a layout another setup stored meanwhile is the
// sysop's to settle. kNotStored: the file could not be written (the question
// stays); kTookTheirs: the stored layout is in the buffer now, as loaded;
// kBack: the sysop went back to the editor with his layout.
enum class LayoutSaveEnd { kStored, kNotStored, kTookTheirs, kBack };
LayoutSaveEnd StoreLayoutAsked(int slot);
