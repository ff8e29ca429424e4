// Files opened with DOS access and sharing modes, the two families of error
// reports, locks. Any read or write failure after a successful open ends the
// program through the exit handler (100 read, 101 write).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os.h"

enum OpenKind : int {
  kOpenExisting = 0,
  kCreateOrTruncate = 1,
  kOpenOrCreate = 2,
  kOpenReadOnly = 3,  // English family only
};

struct DosFile {
  int handle = 0;  // 0 while closed
  uint32_t recordSize = 1;
  std::string name;  // as opened, at most 79 characters
  bool english = false;  // opened by the English family, which then reports its failures
  bool isOpen() const { return handle != 0; }
};

// True when the file is open; false after its report.
bool OpenFileOrReport(DosFile& file, std::string_view name, uint32_t recordSize, uint8_t openMode,
                      int kind);
void ReportFileError(std::string_view name, int code);
// ReportFileError, and outside a batch run on a terminal the wait for the
// key that takes its box away: the German family's report of a failed open.
void ReportOpenFailure(std::string_view name, int code);
// True when the file is OPEN.
bool OpenShared(DosFile& file, std::string_view name, uint32_t recordSize, int kind);
void ReportFileErrorEnglish(std::string_view name, int code, int exitCode);
bool ReadRecordAt(std::string_view name, void* buffer, uint32_t recordSize, uint32_t recordNumber);
int LockRegion(DosFile& file, uint32_t offset, uint32_t length, bool unlock);
// Takes a host lock of one byte at `offset`, waiting up to `maxMilliseconds`
// for another holder; 0, kLockViolation when the wait ran out, or another
// DOS error. A stop signal during the wait ends the run.
int WaitForLock(DosFile& file, uint64_t offset, os::LockKind kind, int maxMilliseconds);
void Unlock(DosFile& file, uint64_t offset);
// A read or write that failed after the open ends the run (100 read, 101
// write); the closing report names the file and the host's cause, in the
// file's family: "  ! Schreibfehler in NAME: Datenträger voll", or
// "! WRITE ERROR ON NAME: DISK FULL". The cause is the latest failing call's.
// `cause` overrides the host's (os::FailureCause).
[[noreturn]] void HaltOnFileError(std::string_view name, bool english, int code, int cause = -1);
[[noreturn]] void HaltOnFileError(const DosFile& file, int code, int cause = -1);
bool FileExists(std::string_view path);
// The run-time's current open mode (what the next open uses).
uint8_t CurrentOpenMode();

// Record I/O in records of the file's record size.
void SeekRecord(DosFile& file, uint32_t record);
uint32_t FilePosRecords(DosFile& file);
uint32_t FileSizeRecords(DosFile& file);  // whole records only
uint64_t FileSizeBytes(DosFile& file);
void ReadRecord(DosFile& file, void* buffer);  // a short record is a read error
void WriteRecord(DosFile& file, const void* buffer);
// Reads up to `count` whole records; returns how many arrived (a short tail is dropped).
size_t ReadRecords(DosFile& file, void* buffer, size_t count);
void WriteRecords(DosFile& file, const void* buffer, size_t count);
// Byte-level access for files that are not records (logs, texts).
size_t ReadBytes(DosFile& file, void* buffer, size_t length);
void WriteBytes(DosFile& file, const void* buffer, size_t length);
void SeekBytes(DosFile& file, uint64_t position);
void TruncateFile(DosFile& file);  // at the current position
// Copies `from` whole into `to`, both from their start; returns the bytes copied.
uint64_t CopyFileBytes(DosFile& from, DosFile& to, uint8_t* block, size_t blockBytes);
void FlushFile(DosFile& file);     // to disk (fsync)
void CloseFile(DosFile& file);

int DeleteFile(std::string_view name);  // DOS error code
int RenameFile(std::string_view from, std::string_view to);
int MakeDirectory(std::string_view name);

// The directory part of a path: everything up to and including the last "\" (or "/").
std::string DirectoryPart(std::string_view path);
std::string CutPath(std::string_view path);  // first 79 characters
