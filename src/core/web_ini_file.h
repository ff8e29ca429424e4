// tavik!ra.ini beside the configuration: loaded at the start of every run,
// written by the setup only.
#pragma once

#include <string>
#include <vector>

#include "core/web_ini.h"
#include "core/web_settings.h"

// Beside tavik!ra.cf1, under this name whatever the program is called.
std::string WebIniPath();
// A file this long is no settings file: nothing in it counts and the setup
// does not write it.
inline constexpr size_t kWebIniMaxFileBytes = 1 << 20;

// Reads the file and makes what it says the run's settings (a missing file:
// every output off). `report`: one report line for each line that does not
// count, naming the file, the line and what is done instead.
void LoadWebSettings(bool report);
// The report line for one damaged line (code page 437).
std::string WebIniProblemLine(const WebIniProblem& problem);

enum class WebIniSave { kSaved, kNothingToSave, kNotWritten, kConflict };
// Keys that this setup and the stored file both changed since the load, to
// different values, and what the file says now.
struct WebIniConflict {
  std::vector<WebKey> keys;
  WebSettings stored;
};
// The setup's save: under a lock the stored file is read again, and only the
// keys that differ between LoadedWebSettings and `mine` are set in it, so
// what another setup or an editor put there meanwhile stays. kNotWritten
// after its report (the file too long, or not writable); kConflict writes
// nothing and fills `conflict`.
WebIniSave SaveChangedWebSettings(const WebSettings& mine, WebIniConflict& conflict);
// The sysop's answer to a conflict. keepMine: what the file says counts as
// loaded, so the next save writes mine over it; else mine takes the file's.
void SettleWebIniConflict(const WebIniConflict& conflict, WebSettings& mine, bool keepMine);
