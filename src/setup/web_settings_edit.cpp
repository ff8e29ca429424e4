#include "setup/web_settings_edit.h"

#include <cstring>
#include <string>

#include "core/cp437.h"
#include "core/web_ini_file.h"

WebSettingsEdit WebEdit;

namespace {

WebSettingsEdit LoadedEdit;

template <size_t N>
void Put(String<N>& field, const std::string& utf8) {
  field.assign(cp437::FromUtf8(utf8));
}

template <size_t N>
bool Differs(const String<N>& mine, const String<N>& loaded) {
  return mine.str() != loaded.str();
}

// A field that was not changed keeps the value as the file had it: one the
// field cut or could not show must not be written back as it showed.
template <size_t N>
void TakeChanged(std::string& value, const String<N>& mine, const String<N>& loaded) {
  if (Differs(mine, loaded)) value = cp437::ToUtf8(mine.str());
}

}  // namespace

void LoadWebSettingsEdit() {
  std::memset(&WebEdit, 0, sizeof WebEdit);
  Put(WebEdit.htmlDirectory, LoadedWebSettings.htmlDirectory);
  Put(WebEdit.jsonDirectory, LoadedWebSettings.jsonDirectory);
  Put(WebEdit.fontUrl, LoadedWebSettings.fontUrl);
  WebEdit.bright = LoadedWebSettings.bright == BrightMode::kIce ? kWebIce : kWebBlink;
  LoadedEdit = WebEdit;
}

bool SaveWebSettingsEdit() {
  WebSettings mine = LoadedWebSettings;
  TakeChanged(mine.htmlDirectory, WebEdit.htmlDirectory, LoadedEdit.htmlDirectory);
  TakeChanged(mine.jsonDirectory, WebEdit.jsonDirectory, LoadedEdit.jsonDirectory);
  TakeChanged(mine.fontUrl, WebEdit.fontUrl, LoadedEdit.fontUrl);
  if (WebEdit.bright != LoadedEdit.bright) mine.bright = WebEdit.bright == kWebIce ? BrightMode::kIce : BrightMode::kBlink;
  switch (SaveChangedWebSettings(mine)) {
    case WebIniSave::kNothingToSave: return true;
    case WebIniSave::kNotWritten: return false;
    case WebIniSave::kSaved: break;
  }
  // The file as saved, other setups' keys included, is what the screen shows now.
  LoadWebSettingsEdit();
  return true;
}
