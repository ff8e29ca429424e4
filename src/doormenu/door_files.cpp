/*
 * Opens, reads, writes and replaces files through the os layer and turns DOS error codes into one
 * English line on the console. A new file goes through CreateReplacement, WriteAllBytes and
 * CommitReplacement in that order, with DropReplacement as the way out before the commit. The
 * functions that open a file report a failure themselves; reading, writing and committing return
 * the code and leave the report to the caller. Text for the screen passes through ToScreen, which
 * turns code page 437 into UTF-8.
 */
#include "doormenu/door_files.h"

#include "core/cp437.h"
#include "platform/failure_text.h"
#include "platform/os.h"

namespace doormenu {

namespace {

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// The remainder keeps a longer code to three digits: 2 gives "002", 1005 gives "005".
std::string ThreeDigits(int code) {
  std::string digits = std::to_string(code % 1000);
  while (digits.size() < 3) digits.insert(digits.begin(), '0');
  return digits;
}

// Keeps the final backslash: "C:\RA\MESSAGES.RA" gives "C:\RA\". A name without a backslash gives
// an empty string.
std::string DirectoryOf(std::string_view path) {
  size_t pos = path.find_last_of('\\');
  return pos == std::string_view::npos ? std::string() : std::string(path.substr(0, pos + 1));
}

std::string ErrorText(std::string_view name, int code, int cause) {
  std::string path = UpperAscii(name);
  // A file that failed once open: which one, what was done, and why.
  if (code == os::kReadError || code == os::kWriteError) {
    if (cause < 0) cause = os::CurrentFiles().LastFailureCause();
    return (code == os::kReadError ? "READ ERROR ON " : "WRITE ERROR ON ") + path + ": " +
           std::string(os::FailureCauseText(cause, true));
  }
  std::string text = "ERROR " + ThreeDigits(code) + " : ";
  switch (code) {
    case os::kFileNotFound: return text + path + " NOT FOUND";
    case os::kPathNotFound: return text + "PATH " + DirectoryOf(path) + " NOT FOUND";
    case os::kTooManyOpenFiles: return text + "TOO MANY OPEN FILES";
    case os::kAccessDenied: return text + "ACCESS TO " + path + " DENIED";
    default: return text + "I/O ERROR ON " + path;
  }
}

std::string ToScreen(std::string_view text) {
  std::string out;
  // Unsigned, because the byte is the table index: as a signed char, 81h would index before the
  // table.
  for (unsigned char c : text) {
    if (c < 0x20)
      out += static_cast<char>(c == 0 ? ' ' : c);  // control bytes as they are
    else
      cp437::EncodeUtf8(out, cp437::kToUnicode[c]);
  }
  return out;
}

}  // namespace

bool OpenShared(DoorFile& file, std::string_view name, uint32_t recordSize, int kind) {
  std::string cut(name.substr(0, 79));
  os::Files& sys = os::CurrentFiles();
  int handle = 0;
  int code = sys.Open(cut, os::kModeDenyNone, kind == kCreateOrTruncate, &handle);
  // Creation is tried only after "file not found", so the content of an existing file survives. A
  // missing directory gives another code and falls through to the report.
  if (code == os::kFileNotFound && kind == kOpenOrCreate)
    code = sys.Open(cut, os::kModeDenyNone, true, &handle);
  if (code != os::kOk) {
    ReportFileErrorEnglish(cut, code, 0);
    return false;
  }
  file.handle = handle;
  file.recordSize = recordSize == 0 ? 1 : recordSize;
  file.name = cut;
  return true;
}

bool CreateReplacement(Replacement& replacement, std::string_view target) {
  std::string cut(target.substr(0, 79));
  os::Files& sys = os::CurrentFiles();
  // Emptied first, so that dropping after a failed creation cannot delete the file of an earlier
  // use.
  replacement.temporaryPath.clear();
  int handle = 0;
  // A directory of that name would only turn the rename down at the end.
  os::DirEntry entry;
  int code = sys.Find(cut, &entry) && entry.isDirectory
                 ? static_cast<int>(os::kAccessDenied)
                 : sys.CreateTemporary(cut, &handle, &replacement.temporaryPath);
  if (code != os::kOk) {
    ReportFileErrorEnglish(cut, code, 0);
    return false;
  }
  replacement.file.handle = handle;
  replacement.file.recordSize = 1;
  replacement.file.name = cut;
  return true;
}

int CommitReplacement(Replacement& replacement) {
  os::Files& sys = os::CurrentFiles();
  int handle = replacement.file.handle;
  // The handle is taken out before the close: when Close fails, DropReplacement finds 0 and does
  // not close the same handle again.
  replacement.file.handle = 0;
  if (sys.Close(handle) != os::kOk) {
    DropReplacement(replacement);
    return os::kWriteError;
  }
  if (int code = sys.Replace(replacement.temporaryPath, replacement.file.name)) {
    DropReplacement(replacement);
    return code;
  }
  // The temporary name is gone after the replacement; a later drop must not try to delete it.
  replacement.temporaryPath.clear();
  return sys.SyncDirectoryOf(replacement.file.name) == os::kOk ? os::kOk : os::kWriteError;
}

void DropReplacement(Replacement& replacement) {
  // Closed before the deletion, since some systems refuse to delete an open file. Handle and path
  // are both cleared, so a second call does nothing.
  CloseFile(replacement.file);
  if (!replacement.temporaryPath.empty()) os::CurrentFiles().Delete(replacement.temporaryPath);
  replacement.temporaryPath.clear();
}

void ReportFileErrorEnglish(std::string_view name, int code, int exitCode, int cause) {
  // Code 0 is no failure: nothing is printed, and the program goes on even with an exitCode given.
  if (code == 0) return;
  std::string text = ErrorText(name, code, cause);
  // Cut while one character is still one byte; after ToScreen the cut could split a UTF-8
  // sequence. The "! " comes on top, so the line has at most 82 characters.
  if (text.size() > 80) text.resize(80);
  if (os::CurrentConsole().OutputIsTerminal()) {
    // Light red for the report line only; nothing of the program follows it.
    os::CurrentConsole().WritePlain("\x1b[91m" + ToScreen("! " + text) + "\x1b[0m\n");
    os::CurrentConsole().Sound(1000, 0);
    BeepPause(10);
    os::CurrentConsole().Sound(0, 0);
    BeepPause(10);
  } else {
    WriteScreenLine("! " + text);
  }
  if (exitCode != 0) os::CurrentProcess().Exit(exitCode);
}

void BeepPause(int units) {
  // 480 scan lines of a 31.5 kHz adapter are about 15 ms.
  os::CurrentClock().SleepMilliseconds(units * 15);
}

// A short read is no error here: callers compare `got` with the size they need. The buffer must
// hold recordSize bytes.
int ReadRecordBytes(DoorFile& file, void* buffer, size_t* got) {
  return os::CurrentFiles().Read(file.handle, buffer, file.recordSize, got);
}

int WriteAllBytes(DoorFile& file, std::string_view bytes) {
  os::Files& sys = os::CurrentFiles();
  if (int code = sys.Write(file.handle, bytes.data(), bytes.size())) return code;
  // A full disk may show only when the data reach it.
  if (sys.Sync(file.handle) != os::kOk) return os::kWriteError;
  return os::kOk;
}

void CloseFile(DoorFile& file) {
  // Name and record size stay after closing, so a caller can still name the file in a report.
  if (file.isOpen()) os::CurrentFiles().Close(file.handle);
  file.handle = 0;
}

void WriteScreenLine(std::string_view text) {
  std::string line = ToScreen(text);
  line += '\n';
  os::CurrentConsole().WritePlain(line);
}

}  // namespace doormenu
