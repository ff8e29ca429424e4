// The Web screen's fields: the settings of tavik!ra.ini as a record of fixed
// size, so that the screen is rows of the table bound to its members like
// any other. Loaded when the setup starts; saved with the settings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/fixed_string.h"

#pragma pack(push, 1)
struct WebSettingsEdit {
  String<66> htmlDirectory;  // code page 437 on the screen, UTF-8 in the file
  String<66> jsonDirectory;
  String<66> fontUrl;
  uint8_t bright;  // kWebBlink or kWebIce
};
#pragma pack(pop)
static_assert(sizeof(WebSettingsEdit) == 3 * 67 + 1);
static_assert(offsetof(WebSettingsEdit, bright) == 201);

inline constexpr uint8_t kWebBlink = 0, kWebIce = 1;

// What the Web screen edits.
extern WebSettingsEdit WebEdit;
// The fields from the settings the run loaded, and as the comparison for the save.
void LoadWebSettingsEdit();
// The fields that differ from how they were loaded go into the file (the
// others keep the file's value, also one the screen cannot show whole).
// True when saved or nothing changed; false after the report.
bool SaveWebSettingsEdit();
