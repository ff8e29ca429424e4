/*
 * Loads the web settings for a run and writes the setup's changes back to the file. Loading reads
 * the bytes, has them split and interpreted, and sets both the loaded and the active settings.
 * Saving compares three states, loaded, mine and stored, so the loaded copy must be in place
 * before a save means anything. A save that meets a conflict stops there; the caller settles it
 * and saves again.
 */
#include "core/web_ini_file.h"

#include "core/cp437.h"
#include "core/file_access.h"
#include "core/replace_file.h"
#include "core/report.h"
#include "core/setup_config.h"
#include "core/state.h"

namespace {

enum class Stored { kRead, kMissing, kTooLong, kNotOpened };

// Clears `bytes` first, so a missing file reads as an empty one and the save can build a new file
// from it. The size is checked before the buffer grows, and a file of exactly kWebIniMaxFileBytes
// is still read.
Stored ReadStoredWebIni(std::string& bytes) {
  bytes.clear();
  const std::string path = WebIniPath();
  if (!FileExists(path)) return Stored::kMissing;
  DosFile file;
  if (!OpenFileOrReport(file, path, 1, os::kModeReadOnlyDenyNone, kOpenExisting)) return Stored::kNotOpened;
  uint64_t size = FileSizeBytes(file);
  if (size > kWebIniMaxFileBytes) {
    CloseFile(file);
    return Stored::kTooLong;
  }
  bytes.resize(static_cast<size_t>(size));
  // Cuts the buffer to what was really read, so a short read leaves no zero bytes at the end.
  bytes.resize(ReadBytes(file, bytes.data(), bytes.size()));
  CloseFile(file);
  return Stored::kRead;
}

std::string NameForReport() { return cp437::FromUtf8(CutPath(WebIniPath())); }

void ReportTooLong() {
  WriteLine("  ! " + NameForReport() + " länger als 1 MB - gilt nicht, Web-Ausgaben aus"_cp.str());
}

}  // namespace

std::string WebIniPath() { return CutPath(ProgramBasePath + "ini"); }

std::string WebIniProblemLine(const WebIniProblem& problem) {
  std::string key = cp437::FromUtf8(problem.key);
  std::string what;
  // There is no default: a new WebIniDamage without a case here would give a report line that ends
  // after the colon.
  switch (problem.damage) {
    case WebIniDamage::kNotKeyValue: what = "keine Zeile Schlüssel = Wert - wird ignoriert"_cp.str(); break;
    case WebIniDamage::kUnknownKey: what = "Schlüssel "_cp.str() + key + " unbekannt - wird ignoriert"; break;
    case WebIniDamage::kUnknownBright: what = "bright ist weder blink noch ice - es gilt blink"; break;
    case WebIniDamage::kDuplicateKey:
      what = key + " doppelt mit anderem Wert - " + key + " gilt als nicht gesetzt";
      break;
    case WebIniDamage::kControlByte: what = "Steuerzeichen in der Zeile - wird ignoriert"; break;
    case WebIniDamage::kNotUtf8: what = "kein UTF-8 - wird ignoriert"; break;
    case WebIniDamage::kTooLong: what = "Zeile länger als 4096 Bytes - wird ignoriert"_cp.str(); break;
  }
  return "  ! " + NameForReport() + " Zeile " + std::to_string(problem.line) + ": " + what;
}

void LoadWebSettings(bool report) {
  std::string bytes;
  Stored stored = ReadStoredWebIni(bytes);
  WebIniReading reading;
  if (stored == Stored::kTooLong && report) ReportTooLong();
  // On any other outcome `reading` keeps its defaults, so the outputs go off and no earlier
  // settings linger.
  if (stored == Stored::kRead) reading = ReadWebIni(SplitWebIni(bytes));
  if (report)
    for (const WebIniProblem& problem : reading.problems) WriteLine(WebIniProblemLine(problem));
  LoadedWebSettings = reading.settings;
  SetActiveWebSettings(reading.settings);
}

namespace {

std::vector<WebKey> ChangedOnBothSides(const WebSettings& loaded, const WebSettings& mine,
                                       const WebSettings& stored) {
  std::vector<WebKey> keys;
  for (WebKey key : kWebKeys) {
    std::string before = WebValueOf(loaded, key), ours = WebValueOf(mine, key),
                theirs = WebValueOf(stored, key);
    // With loaded /a and mine /b, a stored /c is a conflict; a stored /a (untouched) or /b (same
    // change) is not.
    if (ours != before && theirs != before && theirs != ours) keys.push_back(key);
  }
  return keys;
}

}  // namespace

WebIniSave SaveChangedWebSettings(const WebSettings& mine, WebIniConflict& conflict) {
  // Putting the changes into an empty ini is the test for having any: no lines, no change, and
  // neither lock nor file is touched.
  WebIni changes;
  PutChangedWebSettings(changes, LoadedWebSettings, mine);
  if (changes.lines.empty()) return WebIniSave::kNothingToSave;
  DosFile lock;
  LockReplacedFile(lock, ReplacedFileLock::kWebSettings);
  std::string bytes;
  Stored stored = ReadStoredWebIni(bytes);
  WebIniSave result = WebIniSave::kNotWritten;
  if (stored == Stored::kTooLong) ReportTooLong();
  if (stored == Stored::kRead || stored == Stored::kMissing) {
    WebIni ini = SplitWebIni(bytes);
    conflict.stored = ReadWebIni(ini).settings;
    conflict.keys = ChangedOnBothSides(LoadedWebSettings, mine, conflict.stored);
    // A file deleted since the load reads as empty values, so a key that was set then and is
    // changed here conflicts too.
    if (!conflict.keys.empty()) {
      if (lock.isOpen()) CloseFile(lock);
      return WebIniSave::kConflict;
    }
    PutChangedWebSettings(ini, LoadedWebSettings, mine);
    ReplacementFile replacement;
    if (OpenReplacementOrReport(replacement, WebIniPath())) {
      std::string out = SerialiseWebIni(ini);
      WriteBytes(replacement.file, out.data(), out.size());
      if (CommitReplacementOrReport(replacement)) {
        result = WebIniSave::kSaved;
        // What the file says now is what the next save compares against.
        WebSettings now = ReadWebIni(ini).settings;
        LoadedWebSettings = now;
        SetActiveWebSettings(now);
      }
    }
  }
  if (lock.isOpen()) CloseFile(lock);
  return result;
}

// Take loaded /a, mine /b, stored /c. Keeping mine makes loaded /c, so the next save sees only our
// change and writes /b. Otherwise mine becomes /c, which equals the stored value and no longer
// conflicts.
void SettleWebIniConflict(const WebIniConflict& conflict, WebSettings& mine, bool keepMine) {
  for (WebKey key : conflict.keys) CopyWebValue(keepMine ? LoadedWebSettings : mine, conflict.stored, key);
}
