/*
 * Opens, reads, writes, locks and copies files through the platform's file calls, and turns their
 * DOS error codes into reports. OpenByKind fills the DosFile that the later calls take. A failed
 * open is reported and comes back as false; after that, a failing read, write, seek or flush halts
 * the run with a closing report in German or English, as the open set it. ReadRecordAt differs: it
 * reports the failure and returns false. Both ways of opening share openMode: OpenFileOrReport
 * leaves its mode behind, OpenShared puts compatibility back.
 */
#include "core/file_access.h"

#include <algorithm>

#include "core/cp437.h"
#include "core/helpers.h"
#include "core/program.h"
#include "core/report.h"
#include "core/report_output.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "platform/failure_text.h"

namespace {

// Read by OpenByKind rather than passed to it, so a caller must set it before the open.
// CurrentOpenMode shows it to other code.
uint8_t openMode = os::kModeCompatibility;

// The terminal gets the screen only when the program waits; a pause is a wait.
void PauseShowingTheScreen(int milliseconds) {
  CurrentReportOutput().BeforeWait();
  os::CurrentClock().SleepMilliseconds(milliseconds);
}

// On failure the DosFile keeps its old fields, so a closed one stays closed and the caller reports
// from the name it passed in.
int OpenByKind(DosFile& file, const std::string& name, uint32_t recordSize, int kind) {
  os::Files& sys = os::CurrentFiles();
  int handle = 0;
  int code;
  if (kind == kCreateOrTruncate) {
    code = sys.Open(name, openMode, true, &handle);
  } else {
    code = sys.Open(name, openMode, false, &handle);
    // Only "file not found" leads to a create. Another code, such as a missing path or a denied
    // access, goes back as it is, so an existing file that cannot be opened is not created over.
    if (code == os::kFileNotFound && kind == kOpenOrCreate) code = sys.Open(name, openMode, true, &handle);
  }
  if (code == os::kOk) {
    file.handle = handle;
    // The record size is a divisor in FilePosRecords, FileSizeRecords and ReadRecords, so 0
    // becomes 1 and the file then counts in bytes.
    file.recordSize = recordSize == 0 ? 1 : recordSize;
    file.name = name;
  }
  return code;
}

// Changes a to z only and leaves other bytes alone, so an umlaut in a path stays as it was given.
std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

// "Schreibfehler in NAME: Datenträger voll", "WRITE ERROR ON NAME: DISK FULL".
std::string FailureText(const std::string& name, int code, int cause, bool english) {
  bool reading = code == os::kReadError;
  std::string text = english ? (reading ? "READ ERROR ON " : "WRITE ERROR ON ")
                             : (reading ? "Lesefehler in " : "Schreibfehler in ");
  text += name + ": ";
  text += os::FailureCauseText(cause, english);
  return text;
}

[[noreturn]] void IoFailure(const DosFile& file, int code) { HaltOnFileError(file, code); }
// Declared ahead of its body because ReportFileErrorEnglish, outside this namespace, calls it
// first.
void ReportEnglish(std::string_view name, int code, int exitCode, int cause);
// The host read itself succeeded and merely brought too few bytes, so the cause is passed
// explicitly instead of being taken from the host's latest failure.
[[noreturn]] void ShortFile(const DosFile& file) { HaltOnFileError(file, os::kReadError, os::kCauseShortFile); }

// Outside a batch run, on a terminal, the German report is a box that waits
// for its key; otherwise it is one plain line.
bool ReportIsABox() { return !BatchMode && CurrentReportOutput().OnTerminal(); }

void CheckHandle(const DosFile& file) {
  // Using a closed file is a program fault; DOS reports it as error 103.
  if (!file.isOpen()) Halt(103);
}

std::string DecimalCode(int code) { return LongToStr(code); }

// The variable that would give the path's drive letter a directory, when
// none does (the path is then "not found" whatever follows the letter).
std::string MissingDriveVariable(std::string_view path) {
  // An empty result means there is no hint to give: the path has no drive letter, or the letter's
  // variable is already set. For "d:\ra\x" with nothing set the result is TAVIKRA_DRIVE_D.
  if (path.size() < 2 || path[1] != ':') return {};
  char letter = path[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
  if (letter < 'A' || letter > 'Z') return {};
  std::string name = std::string("TAVIKRA_DRIVE_") + letter;
  return os::CurrentProcess().GetEnv(name).empty() ? name : std::string();
}

}  // namespace

std::string CutPath(std::string_view path) { return std::string(path.substr(0, 79)); }

std::string DirectoryPart(std::string_view path) {
  size_t pos = path.find_last_of("\\/");
  // The separator stays in the result, so "c:\ra\x.dat" gives "c:\ra\"; a bare file name gives an
  // empty string.
  return pos == std::string_view::npos ? std::string() : std::string(path.substr(0, pos + 1));
}

uint8_t CurrentOpenMode() { return openMode; }

bool OpenFileOrReport(DosFile& file, std::string_view name, uint32_t recordSize, uint8_t mode,
                      int kind) {
  HaltIfStopped();
  std::string cut = CutPath(name);
  openMode = mode;
  // Set before the open, so that later failures on this file are worded in German even if the
  // DosFile last served the English family.
  file.english = false;
  int code = OpenByKind(file, cut, recordSize, kind);
  if (code == os::kOk) return true;
  ReportOpenFailure(cut, code);
  return false;
}

void ReportOpenFailure(std::string_view name, int code) {
  ReportFileError(name, code);
  // Only a box on the screen waits for its key and is taken away again; a
  // plain report line (batch run, no terminal) waits for nothing.
  if (ReportIsABox()) CurrentReportOutput().CloseFailureBoxOnKey();
}

void ReportFileError(std::string_view name, int code) {
  if (code == 0) return;
  std::string path(name);
  std::string text;
  switch (code) {
    case 2: text = "Datei " + path + " nicht gefunden"; break;
    case 3: text = "Pfad " + DirectoryPart(path) + " nicht vorhanden"; break;
    case 5: text = "Zugriff auf " + path + " verweigert"; break;
    default: text = "Ein-/Ausgabefehler " + DecimalCode(code) + " bei Zugriff auf " + path; break;
  }
  // The plain line adds a prefix of 4 characters, so 76 keeps it within 80 columns. The box gets
  // the same cut text without the prefix.
  if (text.size() > 76) text.resize(76);
  if (!ReportIsABox()) {
    // When this refuses the text, the drive hint below is dropped together with it.
    if (!FirstUnderHeading(text)) return;
    WriteLine("  ! " + text);
    std::string variable = code == os::kPathNotFound ? MissingDriveVariable(path) : std::string();
    if (!variable.empty())
      WriteLine("  ! Laufwerk " + path.substr(0, 2) + " ist keinem Verzeichnis zugeordnet - " + variable +
                " setzen");
    return;
  }
  CurrentReportOutput().ShowFailureBox(text, BoxStyleOf(Config));
}

bool OpenShared(DosFile& file, std::string_view name, uint32_t recordSize, int kind) {
  std::string cut = CutPath(name);
  // Read-only is carried by the mode alone; for OpenByKind the kind then becomes a plain open of
  // an existing file, which does not create one.
  openMode = kind == kOpenReadOnly ? os::kModeReadOnlyDenyNone : os::kModeDenyNone;
  int code = OpenByKind(file, cut, recordSize, kind == kOpenReadOnly ? kOpenExisting : kind);
  // Reset before the result is looked at, so a failed open also leaves compatibility mode for the
  // next one.
  openMode = os::kModeCompatibility;
  file.english = true;
  if (code == os::kOk) return true;
  ReportFileErrorEnglish(cut, code, 0);
  return false;
}

void ReportFileErrorEnglish(std::string_view name, int code, int exitCode) {
  ReportEnglish(name, code, exitCode, -1);
}

namespace {

// `cause` overrides the host's for a read or write error.
void ReportEnglish(std::string_view name, int code, int exitCode, int cause) {
  if (code == 0) return;
  std::string path = UpperAscii(name);
  std::string text;
  if (code == os::kReadError || code == os::kWriteError) {
    // A file that failed once open: which one, what was done, and why.
    text = FailureText(path, code, cause >= 0 ? cause : os::CurrentFiles().LastFailureCause(), true);
  } else {
    // Always three digits: 2 becomes "002" and 33 becomes "033". The remainder keeps a larger code
    // from widening the field.
    std::string digits = LongToStr(code % 1000);
    while (digits.size() < 3) digits.insert(digits.begin(), '0');
    text = "ERROR " + digits + " : ";
    switch (code) {
      case 2: text += path + " NOT FOUND"; break;
      case 3: text += "PATH " + DirectoryPart(path) + " NOT FOUND"; break;
      case 4: text += "TOO MANY OPEN FILES"; break;
      case 5: text += "ACCESS TO " + path + " DENIED"; break;
      default: text += "I/O ERROR ON " + path; break;
    }
  }
  if (text.size() > 80) text.resize(80);
  if (FirstUnderHeading(text)) {
    SetTextColour(12);
    WriteLine("! " + text);
    std::string variable = code == os::kPathNotFound ? MissingDriveVariable(path) : std::string();
    if (!variable.empty()) WriteLine("! DRIVE " + path.substr(0, 2) + " IS NOT MAPPED - SET " + variable);
    CurrentReportOutput().Beep();
  }
  // Stands outside the block above, so the program ends with the caller's code even when the text
  // was not written again. With 0 the function returns.
  if (exitCode != 0) Halt(exitCode);
}

}  // namespace

// Opens, reads and closes within one call, using the host calls directly because ReadRecord would
// halt on a failure. Record numbers start at 0: number 1 with size 4 reads bytes 4 to 7.
bool ReadRecordAt(std::string_view name, void* buffer, uint32_t recordSize, uint32_t recordNumber) {
  // Cleared first, so the caller also finds zeros when the open fails.
  std::fill_n(static_cast<uint8_t*>(buffer), recordSize, 0);
  DosFile file;
  if (!OpenShared(file, name, recordSize, kOpenReadOnly)) return false;
  os::Files& sys = os::CurrentFiles();
  size_t got = 0;
  int code = sys.Seek(file.handle, static_cast<uint64_t>(recordNumber) * recordSize);
  if (code == 0) code = sys.Read(file.handle, buffer, recordSize, &got);
  // Fewer bytes than a record is no error to the host, so it is made a read error here with its
  // own cause.
  bool cutShort = code == 0 && got != recordSize;
  if (cutShort) code = os::kReadError;
  if (code != 0) {
    ReportEnglish(file.name, code, 0, cutShort ? os::kCauseShortFile : -1);
    // A short read may already have put part of a record into the buffer; the caller gets a whole
    // record or only zeros.
    std::fill_n(static_cast<uint8_t*>(buffer), recordSize, 0);
  }
  sys.Close(file.handle);
  file.handle = 0;
  return code == 0;
}

// Makes up to 20 attempts. The first is followed by no pause and the other 19 by 500 ms each, so a
// lock that stays refused comes back with its code after 9.5 seconds.
int LockRegion(DosFile& file, uint32_t offset, uint32_t length, bool unlock) {
  CheckHandle(file);
  int code = 0;
  for (int attempt = 1; attempt <= 20; ++attempt) {
    code = os::CurrentFiles().Lock(file.handle, offset, length, unlock);
    if (attempt >= 2) PauseShowingTheScreen(500);
    HaltIfStopped();
    if (code == 0 || code == os::kInvalidFunction) break;
  }
  // "Invalid function" means the host offers no locking; it ends the loop at once and counts as
  // success, so the program also works there.
  return code == os::kInvalidFunction ? 0 : code;
}

int WaitForLock(DosFile& file, uint64_t offset, os::LockKind kind, int maxMilliseconds) {
  CheckHandle(file);
  constexpr int kPollMilliseconds = 20;
  for (int waited = 0;; waited += kPollMilliseconds) {
    HaltIfStopped();
    int code = os::CurrentFiles().LockRange(file.handle, offset, 1, kind);
    // Only a lock violation is worth waiting for; success and other errors return at once. The
    // limit is tested after an attempt, so 0 still tries once, and 50 tries at 0, 20, 40 and 60
    // ms.
    if (code != os::kLockViolation || waited >= maxMilliseconds) return code;
    PauseShowingTheScreen(kPollMilliseconds);
  }
}

void Unlock(DosFile& file, uint64_t offset) {
  // A closed file is skipped here instead of halting with 103, and the result is dropped, so
  // cleanup code can call this whether or not the open succeeded.
  if (file.isOpen()) os::CurrentFiles().LockRange(file.handle, offset, 1, os::kUnlock);
}

void HaltOnFileError(std::string_view name, bool english, int code, int cause) {
  // Fetched before anything else runs, since another failing host call would replace the cause.
  if (cause < 0) cause = os::CurrentFiles().LastFailureCause();
  std::string text = FailureText(english ? UpperAscii(name) : std::string(name), code, cause, english);
  if (english) {
    // Both families end at 80 columns: 78 plus a prefix of 2 here, 76 plus a prefix of 4 below.
    if (text.size() > 78) text.resize(78);
    text.insert(0, "! ");
  } else {
    if (text.size() > 76) text.resize(76);
    text.insert(0, "  ! ");
  }
  SetClosingReport(text, english ? 12 : 15);
  Halt(code);
}

void HaltOnFileError(const DosFile& file, int code, int cause) {
  HaltOnFileError(file.name, file.english, code, cause);
}

bool FileExists(std::string_view path) {
  os::DirEntry entry;
  return os::CurrentFiles().Find(path, &entry);
}

void SeekRecord(DosFile& file, uint32_t record) {
  // Widened before multiplying, as a record number times the record size can pass 32 bits.
  SeekBytes(file, static_cast<uint64_t>(record) * file.recordSize);
}

uint32_t FilePosRecords(DosFile& file) {
  CheckHandle(file);
  uint64_t pos = 0;
  if (int code = os::CurrentFiles().Tell(file.handle, &pos)) IoFailure(file, code);
  // Rounds down: byte 10 in records of 4 is position 2.
  return static_cast<uint32_t>(pos / file.recordSize);
}

uint64_t FileSizeBytes(DosFile& file) {
  CheckHandle(file);
  uint64_t size = 0;
  if (int code = os::CurrentFiles().Size(file.handle, &size)) IoFailure(file, code);
  return size;
}

uint32_t FileSizeRecords(DosFile& file) {
  return static_cast<uint32_t>(FileSizeBytes(file) / file.recordSize);
}

size_t ReadBytes(DosFile& file, void* buffer, size_t length) {
  CheckHandle(file);
  HaltIfStopped();
  size_t total = 0;
  auto* p = static_cast<uint8_t*>(buffer);
  // One host read may bring less than asked, so it goes on until the buffer is full or a read
  // brings nothing, which is the end of the file. A result below length is therefore no error
  // here; ReadRecord makes it one.
  while (total < length) {
    size_t got = 0;
    int code = os::CurrentFiles().Read(file.handle, p + total, length - total, &got);
    if (code != 0) IoFailure(file, os::kReadError);
    if (got == 0) break;
    total += got;
  }
  return total;
}

void ReadRecord(DosFile& file, void* buffer) {
  if (ReadBytes(file, buffer, file.recordSize) != file.recordSize) ShortFile(file);
}

size_t ReadRecords(DosFile& file, void* buffer, size_t count) {
  size_t got = ReadBytes(file, buffer, count * file.recordSize);
  size_t whole = got / file.recordSize;
  if (got % file.recordSize != 0) {
    // Leave the position after the last whole record, as a record read would.
    uint64_t pos = 0;
    if (int code = os::CurrentFiles().Tell(file.handle, &pos)) IoFailure(file, code);
    // With records of 4 and 10 bytes read, whole is 2 and the tail 2, so the position goes back
    // from 10 to 8 and the next read starts on a record boundary.
    SeekBytes(file, pos - got % file.recordSize);
  }
  return whole;
}

void WriteBytes(DosFile& file, const void* buffer, size_t length) {
  CheckHandle(file);
  HaltIfStopped();
  // An empty write stops here and does not reach the host.
  if (length == 0) return;
  if (os::CurrentFiles().Write(file.handle, buffer, length) != 0) IoFailure(file, os::kWriteError);
}

void WriteRecord(DosFile& file, const void* buffer) { WriteBytes(file, buffer, file.recordSize); }

void WriteRecords(DosFile& file, const void* buffer, size_t count) {
  WriteBytes(file, buffer, count * file.recordSize);
}

void SeekBytes(DosFile& file, uint64_t position) {
  CheckHandle(file);
  HaltIfStopped();
  // A failed seek has no code of its own and ends the run as a read error.
  if (os::CurrentFiles().Seek(file.handle, position) != 0) IoFailure(file, os::kReadError);
}

void TruncateFile(DosFile& file) {
  CheckHandle(file);
  HaltIfStopped();
  uint64_t pos = 0;
  // The cut falls at the current position, so the caller seeks or writes up to the wanted end
  // first.
  if (int code = os::CurrentFiles().Tell(file.handle, &pos)) IoFailure(file, code);
  if (os::CurrentFiles().Truncate(file.handle, pos) != 0) IoFailure(file, os::kWriteError);
}

// The caller lends the block, and its size sets only the number of rounds. Both files are left
// just after the copied bytes. The target is not shortened: a longer one keeps its old tail unless
// TruncateFile follows.
uint64_t CopyFileBytes(DosFile& from, DosFile& to, uint8_t* block, size_t blockBytes) {
  SeekBytes(from, 0);
  SeekBytes(to, 0);
  uint64_t copied = 0;
  while (size_t got = ReadBytes(from, block, blockBytes)) {
    WriteBytes(to, block, got);
    copied += got;
  }
  return copied;
}

void FlushFile(DosFile& file) {
  CheckHandle(file);
  HaltIfStopped();
  if (os::CurrentFiles().Sync(file.handle) != 0) IoFailure(file, os::kWriteError);
}

void CloseFile(DosFile& file) {
  if (!file.isOpen()) return;
  int code = os::CurrentFiles().Close(file.handle);
  // Cleared before the code is checked, so the file counts as closed even when the close failed,
  // and a second CloseFile does nothing.
  file.handle = 0;
  // A close that fails lost buffered data: that is a write error.
  if (code != 0) IoFailure(file, os::kWriteError);
}

// This and the two functions below neither report nor halt; the caller judges the code. Names are
// cut as in an open, so a long name means the same file in both.
int DeleteFile(std::string_view name) { return os::CurrentFiles().Delete(CutPath(name)); }
int RenameFile(std::string_view from, std::string_view to) {
  return os::CurrentFiles().Rename(CutPath(from), CutPath(to));
}
int MakeDirectory(std::string_view name) { return os::CurrentFiles().MakeDirectory(CutPath(name)); }
