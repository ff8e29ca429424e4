// RemoteAccess's log read back into calls: the log text of one line (node),
// where the calls not yet recorded begin, and each call reassembled from its
// log lines and completed from the user base.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "callers/call_record.h"
#include "core/file_access.h"
#include "core/fixed_string.h"

inline constexpr size_t kLogBlockSize = 16384;
inline constexpr size_t kLogLineLength = 80;
inline constexpr size_t kLogWordLength = 20;
inline constexpr int kLogWords = 8;
inline constexpr size_t kLogRestLength = 60;

using LogWord = String<kLogWordLength>;

struct LogReader {
  DosFile* file = nullptr;
  uint64_t blockStart = 0;  // file offset of block[0]
  size_t filled = 0;
  size_t position = 0;
  bool endOfLog = false;
  uint64_t lineStart = 0;  // file offset of the line last read
  size_t lineLength = 0;
  size_t wordPosition = 0;
  char line[kLogLineLength];
  uint8_t block[kLogBlockSize];
};

struct LogLineState {
  uint8_t day = 0;
  uint8_t month = 0;  // 0: no date seen yet
  uint8_t line = 0;
  String<8> time{};
  String<kLogRestLength> rest{};  // upper case
  LogWord words[kLogWords]{};
};

struct CallerLog {
  LogReader reader;
  LogLineState state;
  uint8_t currentMonth = 0;  // lines of a later month are last year's
  uint32_t firstEndKey = 0;  // calls ending before this time key were recorded before
  String<12> keywords[3]{};  // LogEventTexts in upper case, as the line rest is
};

// The user base files a call is completed from, and scratch memory for the
// name index (WorkBuffer in the task).
struct CallerUserFiles {
  DosFile* users = nullptr;
  DosFile* index = nullptr;
  uint8_t* scratch = nullptr;
  size_t scratchSize = 0;
};

// Starts reading the opened log from its beginning, nothing known yet.
void AttachCallerLog(CallerLog& log, DosFile& file, int currentMonth);
// Empty buffer at the byte offset; the line state is kept.
void PositionLogReader(LogReader& reader, uint64_t offset);
void ClearLogLineState(LogLineState& state);

// The next line without its line end, at most 80 characters.
void ReadLogLine(LogReader& reader);
// The next word of the current line, then skips the blanks after it.
LogWord NextLogWord(LogReader& reader);

// Reads lines until one is accepted (true) or the log ends (false). With the
// filter on only lines of LineNumber are accepted.
bool ParseLogLine(CallerLog& log, bool lineFilter);

// The first two digits of a word ("05-Mar" is 5, "123" is 12); 0 without digits.
uint8_t LogNumberValue(std::string_view word);
// 1..12 for "Jan".."Dec" exactly; 0 otherwise.
uint8_t LogMonthNumber(std::string_view name);
// The two digits of a time text from offset `from` ("12:34:56", 3 is 34); 0 if none.
uint16_t TimeTextPart(std::string_view time, size_t from);
uint32_t LogTimeKey(int month, int day, int hour, int minute, int second);
uint32_t LogLineKey(const LogLineState& state);

// Positions the reader, with the date and line known there, so that the first
// call of LineNumber still to be recorded after the target time is read next.
// Calls that ended before firstEndKey (set by the caller) are not stored.
void FindLogStart(CallerLog& log, uint32_t targetKey);

// The next complete call of LineNumber; record.Flags bit 0 clear when it is to
// be stored. Ends with reader.endOfLog set when the log ran out.
void ReadNextCall(CallerLog& log, CallerUserFiles& users, CallRecord& record);

// Record number in usersidx.bbs of the name, read in large blocks; -1 if absent.
int32_t FindUserIndexRecord(CallerUserFiles& users, std::string_view name);
