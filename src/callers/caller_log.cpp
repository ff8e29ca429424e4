/*
 * Turns the text log into call records: blocks become lines, lines become words, and the words of
 * a line either start a call, add to it or end it. A line may give only a time, so the day, month
 * and line number last seen are carried along in the state. AttachCallerLog comes first, because
 * it binds the file and resets reader and state. FindLogStart can then move to a given time, and
 * ReadNextCall delivers one call after the other, completing it from the user base through the
 * name index. Whoever moves the reader must also reset the state, or an old date would be applied
 * to the new place.
 */
#include "callers/caller_log.h"

#include <algorithm>
#include <cstring>

#include "core/helpers.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "userbase/user_record.h"

namespace {

constexpr std::string_view kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Rejected means only that the line gives the caller nothing; it may still have changed the date
// or line number in the state.
enum LineResult { kLineRejected, kLineAccepted, kLineEnd };

// blockStart moves on by the old fill before that is overwritten, so blockStart + position is the
// file offset of the next byte.
bool FillLogBlock(LogReader& reader) {
  reader.blockStart += reader.filled;
  reader.position = 0;
  reader.filled = ReadBytes(*reader.file, reader.block, kLogBlockSize);
  return reader.filled > 0;
}

// Bytes beyond the line buffer are dropped but still counted in rawLength, which tells ReadLogLine
// whether the end of the line was really stored.
void AppendToLine(LogReader& reader, const uint8_t* bytes, size_t count, size_t& rawLength) {
  if (reader.lineLength < kLogLineLength) {
    size_t room = std::min(count, kLogLineLength - reader.lineLength);
    std::memcpy(reader.line + reader.lineLength, bytes, room);
    reader.lineLength += room;
  }
  rawLength += count;
}

std::string_view CurrentLine(const LogReader& reader) {
  return std::string_view(reader.line, reader.lineLength);
}

std::string_view RestOfLine(const LogReader& reader) {
  return CurrentLine(reader).substr(std::min(reader.wordPosition, reader.lineLength));
}

// An empty word is no number. RateValue relies on this test, as it subtracts '0' from each
// character unchecked.
bool IsDigitWord(std::string_view word) {
  if (word.empty()) return false;
  for (char c : word)
    if (c < '0' || c > '9') return false;
  return true;
}

// A connect rate above 16 bits is kept at the largest value the field holds.
uint16_t RateValue(std::string_view word) {
  // Checking after each digit keeps the product far below 32 bits: "115200" reaches 11520, then
  // 115200, and returns 65535.
  uint32_t value = 0;
  for (char c : word) {
    value = value * 10 + static_cast<uint32_t>(c - '0');
    if (value > 65535) return 65535;
  }
  return static_cast<uint16_t>(value);
}

// A date line: dashes, weekday, day, month, and somewhere "line #" and the line.
LineResult TakeDateLine(CallerLog& log) {
  LogReader& r = log.reader;
  NextLogWord(r);  // weekday
  LogWord day = NextLogWord(r);
  uint8_t month = LogMonthNumber(NextLogWord(r));
  if (month == 0) return kLineRejected;
  // Set only once the month is known to be valid, so a line that merely looks like a date leaves
  // the old date in place.
  log.state.day = LogNumberValue(day);
  log.state.month = month;
  size_t mark = CurrentLine(r).find("line #");
  if (mark == std::string_view::npos) return kLineRejected;
  // Skips the six characters of "line #" and any blanks after them. A date line without that mark
  // keeps the former line number.
  r.wordPosition = mark + 6;
  while (r.wordPosition < r.lineLength && r.line[r.wordPosition] == ' ') ++r.wordPosition;
  log.state.line = LogNumberValue(NextLogWord(r));
  return kLineRejected;
}

void StoreLineRest(CallerLog& log) {
  LogReader& r = log.reader;
  // Taken before the words, because each NextLogWord moves the position that RestOfLine starts
  // from. Words missing from a short line become empty, so none remain from the line before.
  std::string_view rest = RestOfLine(r);
  log.state.rest.assign(UpperCaseGerman(rest.substr(0, std::min(rest.size(), kLogRestLength))));
  for (LogWord& word : log.state.words) word = NextLogWord(r);
}

// One physical line. A date line only changes the state; the line after it is
// parsed on its own, so that two date lines in a row keep the later date.
LineResult ParseOneLogLine(CallerLog& log, bool lineFilter) {
  LogReader& r = log.reader;
  ReadLogLine(r);
  if (r.endOfLog) return kLineEnd;
  if (r.lineLength == 0 || (r.line[0] != '-' && r.line[0] != '>')) return kLineRejected;
  LogWord first = NextLogWord(r);
  if (first.size() == 10 && first.at(1) == '-') return TakeDateLine(log);
  if (first.view() != ">") return kLineRejected;
  LogWord word = NextLogWord(r);
  LogWord time;
  // Six characters are a date such as 05-Mar: the month is read from offset 3, and the digits give
  // day 5.
  if (word.size() == 6) {
    uint8_t month = LogMonthNumber(word.view().substr(3, 3));
    if (month == 0) return kLineRejected;
    log.state.day = LogNumberValue(word);
    log.state.month = month;
    time = NextLogWord(r);
    uint8_t line = LogNumberValue(NextLogWord(r));
    if (line != 0) log.state.line = line;
  } else {
    // With only a time and no date seen so far, as after a jump into the log, the line cannot be
    // placed.
    if (log.state.month == 0) return kLineRejected;
    time = word;
  }
  // The filter comes after the state update, so dates on other lines' entries still count for the
  // entries that follow.
  if (lineFilter && log.state.line != LineNumber) return kLineRejected;
  log.state.time.assign(time.view());
  StoreLineRest(log);
  return kLineAccepted;
}

// Word v (1..3) when the line starts a call: "name on-line at 14400".
int CallStartWord(const LogLineState& state) {
  // The name has one to three words and the rate stands two words after "on-line": "Max Muster
  // on-line at 14400" gives v = 2 and the rate in words[4]. If that word is no number, the line
  // starts no call.
  for (int v = 3; v >= 1; --v)
    if (state.words[v].view() == "on-line") return IsDigitWord(state.words[v + 2].view()) ? v : -1;
  return -1;
}

bool IsCallEnd(const LogLineState& state) {
  return state.words[1].view() == "off-line" ||
         (state.words[0].view() == "Exit" && state.words[4].view() == "errorlevel");
}

// The log has no year, so a month later than the current one is taken as last year's: in March,
// December is old and January is not.
bool IsLastYear(const CallerLog& log) { return log.state.month > log.currentMonth; }

void StartCall(CallerLog& log, CallRecord& record, int v) {
  const LogLineState& s = log.state;
  std::memset(&record, 0, sizeof record);
  std::string name;
  for (int k = 0; k < v; ++k) {
    if (k > 0) name += ' ';
    name += s.words[k].view();
  }
  record.name.assign(name);
  record.rate = RateValue(s.words[v + 2].view());
  record.logonTime.assign(s.time.view().substr(0, 5));
  record.line = s.line;
  // Stays set until FinishCall has found the call new and its user known.
  record.Flags = kCallNotStored;
}

void MarkCallActivity(const CallerLog& log, CallRecord& record) {
  const LogLineState& s = log.state;
  std::string_view w0 = s.words[0].view();
  if (w0 == "Upload") record.Flags |= kCallUploaded;
  if (w0 == "Download") record.Flags |= kCallDownloaded;
  if (w0 == "Message" && s.words[2].view() == "posted") record.Flags |= kCallSentMessage;
  if (w0 == "Reading") record.Flags |= kCallReadMail;
  if (w0 == "Lost" && s.words[1].view() == "carrier") record.Flags |= kCallLostCarrier;
  static constexpr uint16_t kKeywordFlags[3] = {kCallPaged, kCallChatted, kCallPlayedGames};
  for (int k = 0; k < 3; ++k) {
    const String<12>& keyword = log.keywords[k];
    // An empty keyword has to be skipped, as it would be found in every line. Both sides are in
    // upper case, so case does not matter.
    if (!keyword.empty() && s.rest.view().find(keyword.view()) != std::string_view::npos)
      record.Flags |= kKeywordFlags[k];
  }
}

bool ReadCallUser(CallerUserFiles& users, std::string_view name, UserRecord& user) {
  int32_t n = FindUserIndexRecord(users, name);
  // The position in the index is also the user's record number, so an index longer than the user
  // file must not lead past its end.
  if (n < 0 || static_cast<uint32_t>(n) >= FileSizeRecords(*users.users)) return false;
  ReadUser(*users.users, static_cast<uint32_t>(n), user);
  return true;
}

void FinishCall(CallerLog& log, CallerUserFiles& users, CallRecord& record) {
  const LogLineState& s = log.state;
  record.LogoffDay = s.day;
  record.LogoffMonth = s.month;
  record.logoffTime.assign(s.time.view().substr(0, 5));
  // "14:05:30" gives 30; a time without seconds gives 0.
  record.LogoffSeconds = static_cast<uint8_t>(TimeTextPart(s.time.view(), 6));
  // Returning here, or below for an unknown user, leaves kCallNotStored set. A call ending exactly
  // at firstEndKey is still taken.
  if (IsLastYear(log) || LogLineKey(s) < log.firstEndKey) return;  // recorded before
  UserRecord user;
  if (!ReadCallUser(users, record.name.view(), user)) return;
  record.Flags &= static_cast<uint16_t>(~kCallNotStored);
  record.handle.assign(user.handle.view());
  record.city.assign(user.location.view());
  record.calls = user.noCalls;
  // Bit 0 is replaced by the answer of IsHiddenUser; the other attribute bits go over unchanged.
  record.attribute = static_cast<uint8_t>((user.attribute & ~1) | (IsHiddenUser(user) ? 1 : 0));
  record.Attribute2 = user.attribute2;
  record.Security = user.security;
  if (user.noCalls == 1) record.Flags |= kCallNewUser;
}

// Where the reader can start over with everything it knew at that line.
struct LogMark {
  bool set = false;
  uint64_t offset = 0;
  uint8_t day = 0, month = 0, line = 0;
};

// Keeps the state from before the line, because reading starts again with that line, which then
// makes its own changes once more.
LogMark MarkBefore(uint64_t offset, const LogLineState& before) {
  return LogMark{true, offset, before.day, before.month, before.line};
}

void RestartAt(CallerLog& log, const LogMark& mark) {
  PositionLogReader(log.reader, mark.offset);
  ClearLogLineState(log.state);
  log.state.day = mark.day;
  log.state.month = mark.month;
  log.state.line = mark.line;
}

// Last year's lines count as before any target, although a December key is larger than a March
// one.
bool IsBeforeTarget(const CallerLog& log, uint32_t targetKey) {
  return LogLineKey(log.state) < targetKey || IsLastYear(log);
}

// One probe of the search: from the offset with nothing known, the first line
// whose date is known. `from` is the first line that told the probe anything.
bool ProbeLog(CallerLog& log, uint64_t offset, LogMark& from, uint64_t& acceptedAt) {
  PositionLogReader(log.reader, offset);
  ClearLogLineState(log.state);
  from = LogMark{};
  for (;;) {
    LineResult result = ParseOneLogLine(log, false);
    if (result == kLineEnd) return false;
    // Often this is a date line ahead of the accepted one. Starting over there brings the date
    // back, so the mark needs no day or month of its own.
    if (log.state.month != 0 && !from.set) from = LogMark{true, log.reader.lineStart, 0, 0, 0};
    if (result == kLineAccepted) {
      acceptedAt = log.reader.lineStart;
      return true;
    }
  }
}

// Binary search over byte offsets; returns where to read forward from: the
// start of the knowledge of the last probe that found a line before the target.
LogMark SearchLog(CallerLog& log, uint32_t targetKey) {
  LogMark best;  // offset 0, nothing known: the start of the log
  best.set = true;
  uint64_t bestAccepted = 0;
  bool haveBest = false;
  int64_t position = static_cast<int64_t>(FileSizeBytes(*log.reader.file) / 2);
  int64_t step = position / 2;
  // A log of 4000 bytes is probed at 2000, then at 1000 or 3000, with the step halving until it is
  // below 6. The steps together stay below the first position, so it cannot become negative. Even
  // a tiny log gets one probe.
  do {
    LogMark from;
    uint64_t acceptedAt = 0;
    if (!ProbeLog(log, static_cast<uint64_t>(position), from, acceptedAt)) {
      position -= step;
    } else if (IsBeforeTarget(log, targetKey)) {
      if (!haveBest || acceptedAt > bestAccepted) {
        best = from;
        bestAccepted = acceptedAt;
        haveBest = true;
      }
      position += step;
    } else {
      position -= step;
    }
    step /= 2;
  } while (step >= 6);
  return best;
}

}  // namespace

void AttachCallerLog(CallerLog& log, DosFile& file, int currentMonth) {
  // The log only borrows the file, which must stay open as long as the log is read.
  log.reader.file = &file;
  log.currentMonth = static_cast<uint8_t>(currentMonth);
  log.firstEndKey = 0;
  for (int k = 0; k < 3; ++k) log.keywords[k].assign(UpperCaseGerman(Config.LogEventTexts[k].view()));
  PositionLogReader(log.reader, 0);
  ClearLogLineState(log.state);
}

void PositionLogReader(LogReader& reader, uint64_t offset) {
  SeekBytes(*reader.file, offset);
  reader.blockStart = offset;
  // Emptying the buffer along with the seek makes the next line load a fresh block instead of
  // going on with old bytes.
  reader.filled = 0;
  reader.position = 0;
  reader.endOfLog = false;
  reader.lineStart = offset;
  reader.lineLength = 0;
  reader.wordPosition = 0;
}

void ClearLogLineState(LogLineState& state) { state = LogLineState{}; }

void ReadLogLine(LogReader& reader) {
  reader.lineLength = 0;
  reader.wordPosition = 0;
  reader.lineStart = reader.blockStart + reader.position;
  size_t rawLength = 0;
  bool sawText = false;
  for (;;) {
    if (reader.position >= reader.filled && !FillLogBlock(reader)) break;
    const uint8_t* start = reader.block + reader.position;
    size_t available = reader.filled - reader.position;
    const void* feed = std::memchr(start, '\n', available);
    size_t take = feed ? static_cast<size_t>(static_cast<const uint8_t*>(feed) - start) : available;
    AppendToLine(reader, start, take, rawLength);
    // Set for an empty line too, so only a read that finds no byte at all counts as the end. A
    // last line without a line feed is still delivered.
    sawText = true;
    reader.position += take;
    if (feed) {
      ++reader.position;
      break;
    }
  }
  // The carriage return may have come at the end of the previous block; a
  // line that ends in a bare line feed keeps its last character.
  if (rawLength > 0 && rawLength <= kLogLineLength && reader.line[rawLength - 1] == '\r')
    --reader.lineLength;
  if (!sawText) reader.endOfLog = true;
}

LogWord NextLogWord(LogReader& reader) {
  // Blanks are skipped after a word, not before it, so a line starting with a blank gives an empty
  // first word. At the end of the line every further word is empty.
  size_t p = std::min(reader.wordPosition, reader.lineLength);
  size_t start = p;
  while (p < reader.lineLength && reader.line[p] != ' ') ++p;
  LogWord word;
  word.assign(std::string_view(reader.line + start, p - start));
  while (p < reader.lineLength && reader.line[p] == ' ') ++p;
  reader.wordPosition = p;
  return word;
}

bool ParseLogLine(CallerLog& log, bool lineFilter) {
  for (;;) {
    LineResult result = ParseOneLogLine(log, lineFilter);
    if (result == kLineEnd) return false;
    if (result == kLineAccepted) return true;
  }
}

// Takes the first two digits and passes over everything else: "#12:" gives 12, "123" also 12, and
// a word without digits 0.
uint8_t LogNumberValue(std::string_view word) {
  int value = 0, digits = 0;
  for (char c : word) {
    if (c < '0' || c > '9') continue;
    value = value * 10 + (c - '0');
    if (++digits == 2) break;
  }
  return static_cast<uint8_t>(value);
}

uint8_t LogMonthNumber(std::string_view name) {
  for (int m = 0; m < 12; ++m)
    if (name == kMonthNames[m]) return static_cast<uint8_t>(m + 1);
  return 0;
}

uint32_t LogTimeKey(int month, int day, int hour, int minute, int second) {
  // With 32 days to a month, keys keep the order of dates: January 31 counts as day 63, February 1
  // as day 65.
  return static_cast<uint32_t>(month) * 32u * 86400u + static_cast<uint32_t>(day) * 86400u +
         static_cast<uint32_t>(hour) * 3600u + static_cast<uint32_t>(minute) * 60u +
         static_cast<uint32_t>(second);
}

uint16_t TimeTextPart(std::string_view time, size_t from) {
  return from < time.size() ? StrToWord(time.substr(from, 2)) : 0;
}

uint32_t LogLineKey(const LogLineState& state) {
  std::string_view time = state.time.view();
  return LogTimeKey(state.month, state.day, TimeTextPart(time, 0), TimeTextPart(time, 3),
                    TimeTextPart(time, 6));
}

void FindLogStart(CallerLog& log, uint32_t targetKey) {
  RestartAt(log, SearchLog(log, targetKey));
  // Forward to the first line at or after the target. A call of this line
  // still open there is read from its start: it ends after the target.
  LogMark stop, openCall;
  for (;;) {
    // Copied before parsing, since a mark needs what was known ahead of the line.
    LogLineState before = log.state;
    LineResult result = ParseOneLogLine(log, false);
    uint64_t lineStart = log.reader.lineStart;
    if (result == kLineEnd) {
      stop = MarkBefore(lineStart, before);
      break;
    }
    if (result != kLineAccepted) continue;
    if (!IsBeforeTarget(log, targetKey)) {
      stop = MarkBefore(lineStart, before);
      break;
    }
    // Entries of other lines can end the search by their time, but say nothing about a call open
    // on this one.
    if (log.state.line != LineNumber) continue;
    if (CallStartWord(log.state) >= 0)
      openCall = MarkBefore(lineStart, before);
    else if (IsCallEnd(log.state))
      openCall = LogMark{};
  }
  RestartAt(log, openCall.set ? openCall : stop);
}

void ReadNextCall(CallerLog& log, CallerUserFiles& users, CallRecord& record) {
  // Set at once, so a log without any further call also returns a record marked as not stored.
  record.Flags = kCallNotStored;
  bool inCall = false;
  while (ParseLogLine(log, true)) {
    int v = CallStartWord(log.state);
    if (v >= 0) {
      // A new on-line restarts the call; the interrupted one is lost.
      StartCall(log, record, v);
      inCall = true;
      continue;
    }
    if (!inCall) continue;
    MarkCallActivity(log, record);
    if (IsCallEnd(log.state)) {
      FinishCall(log, users, record);
      return;
    }
  }
  record.Flags |= kCallNotStored;
}

int32_t FindUserIndexRecord(CallerUserFiles& users, std::string_view name) {
  uint32_t crc = NameCrc32(name);
  size_t perBlock = users.scratchSize / kUserIndexRecordSize;
  // A buffer too small for one record must stop here: with perBlock 0 the end test below would
  // never hold and the loop would not end.
  if (perBlock == 0) return -1;
  SeekRecord(*users.index, 0);
  int32_t base = 0;
  for (;;) {
    size_t got = ReadRecords(*users.index, users.scratch, perBlock);
    for (size_t i = 0; i < got; ++i) {
      UserIndexRecord entry;
      std::memcpy(&entry, users.scratch + i * kUserIndexRecordSize, sizeof entry);
      if (entry.nameCrc == crc) return base + static_cast<int32_t>(i);
    }
    // A short block is the last one. If the records fill the blocks exactly, one more read returns
    // 0 and ends the search.
    if (got < perBlock) return -1;
    base += static_cast<int32_t>(got);
  }
}
