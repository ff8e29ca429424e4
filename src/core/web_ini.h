// tavik!ra.ini, the settings file a sysop edits by hand: its lines as read,
// what its [web] section says, and the change of one key that leaves every
// other byte as it was. No file access here (web_ini_file.h does that).
//
// The format: "key = value" lines under "[web]"; whole lines starting with
// ";" or "#" are comments. A ";" after a value is part of the value, as a
// path or a URL may hold one. Keys and section names are read in any case;
// a value is everything after the "=", spaces and tabs around it trimmed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/web_settings.h"

// A line longer than this is no sysop's typing; it is ignored (and kept).
inline constexpr size_t kWebIniMaxLineBytes = 4096;

struct WebIniLine {
  std::string text;  // as read, without its line end (a leading BOM stays)
  std::string end;   // "\n", "\r\n"; for a last line without one "" (or "\r")
};

struct WebIni {
  std::vector<WebIniLine> lines;
};

enum class WebKey { kHtml, kJson, kFont, kBright };
inline constexpr WebKey kWebKeys[] = {WebKey::kHtml, WebKey::kJson, WebKey::kFont, WebKey::kBright};
std::string_view WebKeyName(WebKey key);

// Why a line of the [web] section does not count.
enum class WebIniDamage {
  kNotKeyValue,    // no "key = value" (nor a section, comment or blank line)
  kUnknownKey,     // a key this version does not know
  kUnknownBright,  // bright is neither blink nor ice: blink
  kDuplicateKey,   // a key again with another value: the key counts as not set
  kControlByte,    // NUL or another control byte
  kNotUtf8,        // bytes that are no UTF-8
  kTooLong,        // longer than kWebIniMaxLineBytes
};

struct WebIniProblem {
  int line;  // from 1
  WebIniDamage damage;
  std::string key;  // as typed, where the line has one
};

struct WebIniReading {
  WebSettings settings;
  std::vector<WebIniProblem> problems;  // in line order
};

// Splits the file's bytes into lines; SerialiseWebIni gives the same bytes back.
WebIni SplitWebIni(std::string_view bytes);
std::string SerialiseWebIni(const WebIni& ini);
// What the [web] section sets; a missing key is that output off (bright: blink).
WebIniReading ReadWebIni(const WebIni& ini);
// The value ReadWebIni would give for `key` from `settings`, as written.
std::string WebValueOf(const WebSettings& settings, WebKey key);
// Gives `key` the value (spaces around it trimmed) on every line that sets it,
// or on a new line at the end of the first [web] section, or in a new [web]
// section at the end. No other line changes.
void SetWebIniValue(WebIni& ini, WebKey key, std::string_view value);
// Every key whose value differs between `loaded` and `mine` gets mine.
void PutChangedWebSettings(WebIni& ini, const WebSettings& loaded, const WebSettings& mine);
