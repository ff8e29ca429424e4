// doormenu's own file access and English error report. The door-menu
// generator is a program of its own and carries this small copy instead of
// linking TAVIK!RA's: kinds 0 to 2 only, always deny-none read/write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace doormenu {

enum OpenKind : int {
  kOpenExisting = 0,
  kCreateOrTruncate = 1,
  kOpenOrCreate = 2,
};

struct DoorFile {
  int handle = 0;  // 0 while closed
  uint32_t recordSize = 1;
  std::string name;  // as opened, at most 79 characters
  bool isOpen() const { return handle != 0; }
};

// True when the file is OPEN; a failure has been reported.
bool OpenShared(DoorFile& file, std::string_view name, uint32_t recordSize, int kind);
// "! ERROR 002 : NAME NOT FOUND" and a beep; ends the program with exitCode
// when that is not 0. A read or write error (100, 101) names the host's
// cause instead, "! WRITE ERROR ON NAME: DISK FULL": the latest failing
// call's, or `cause` (os::FailureCause) when given.
void ReportFileErrorEnglish(std::string_view name, int code, int exitCode, int cause = -1);
// units × 480 scan lines of the video adapter.
void BeepPause(int units);

// A file the door may read at any moment, made beside its target and put in
// its place whole: the door sees the former file or the new one, and a failed
// write leaves the former one.
struct Replacement {
  DoorFile file;              // the new content; file.name is the target's
  std::string temporaryPath;  // empty while there is no temporary file
};

// True when the temporary file is OPEN; a failure has been reported for the
// target's name.
bool CreateReplacement(Replacement& replacement, std::string_view target);
// Puts the written and flushed file in the target's place. 0 or the DOS
// error; on an error the target stays as it was.
int CommitReplacement(Replacement& replacement);
// Removes the temporary file; the target stays as it was.
void DropReplacement(Replacement& replacement);

// Reads up to one record; `got` tells how many bytes arrived. 0 or the DOS error.
int ReadRecordBytes(DoorFile& file, void* buffer, size_t* got);
// Writes all bytes and flushes them to disk. 0 or the DOS error.
int WriteAllBytes(DoorFile& file, std::string_view bytes);
void CloseFile(DoorFile& file);

// One line of screen output, code page 437 text.
void WriteScreenLine(std::string_view text);

}  // namespace doormenu
