// Where the lists are published for the web and how the pages look: the
// [web] section of tavik!ra.ini, as the run loaded it.
#pragma once

#include <string>

// How a blink attribute shows on a page: blinking text, or a bright background
// as on a PC whose video card was switched to 16 background colours.
enum class BrightMode { kBlink, kIce };

struct WebSettings {
  std::string htmlDirectory;  // host path as typed; empty: no pages
  std::string jsonDirectory;  // host path as typed; empty: no JSON files
  std::string fontUrl;        // the PC font for the pages; empty: system monospace
  BrightMode bright = BrightMode::kBlink;
};

// What the writers of pages and JSON files follow. Until a run sets it, every
// output is off.
const WebSettings& ActiveWebSettings();
void SetActiveWebSettings(const WebSettings& settings);
// The settings as the run loaded them, or the setup stored them last: what
// differs from them in the setup is what its save puts onto the file.
extern WebSettings LoadedWebSettings;
