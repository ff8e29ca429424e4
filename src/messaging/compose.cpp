/*
 * Fills the percent placeholders of a template and re-flows its text into CurrentWriter.
 * ComposeMessage starts the message, then feeds the bytes one at a time to a Reflow, which gathers
 * words, expands them through ExpandPlaceholder and decides where lines break. Values come from
 * the global CurrentUser, other globals and the caller's context, so the right user must be loaded
 * first. The message area has to be open before ComposeMessage; recipient, subject and storing are
 * left to the caller.
 */
#include "messaging/compose.h"

#include <algorithm>

#include "core/dates.h"
#include "core/file_access.h"
#include "core/helpers.h"
#include "core/state.h"
#include "messaging/message_writer.h"
#include "platform/os.h"

namespace {

constexpr size_t kMaxWord = 80;
constexpr uint8_t kCR = 13;
constexpr uint8_t kLF = 10;

std::string Decimal(int64_t n) { return LongToStr(static_cast<int32_t>(n)); }

// Order matters: the first keyword the word starts with wins (UPK before UP).
constexpr std::string_view kKeywords[] = {"SYSOP", "BOX",   "NAME", "HANDLE",  "LEVEL",  "UPK",
                                          "UP",    "AGE",   "CALLS", "MSGS",   "DAYS",   "D_UPK",
                                          "D_UP",  "D_CALLS", "D_MSGS", "TCALLS"};

// Only the value asked for is made: a message has many placeholders.
std::string KeywordText(std::string_view name, const PlaceholderContext& c) {
  const UserRecord& u = CurrentUser;
  if (name == "SYSOP") return SysopName;
  if (name == "BOX") return BbsName;
  if (name == "NAME") return u.name.str();
  if (name == "HANDLE") return u.handle.str();
  if (name == "LEVEL") return Decimal(u.security);
  if (name == "UPK") return Decimal(u.uploadsK);
  if (name == "UP") return Decimal(u.uploads);
  if (name == "AGE") return Decimal(AgeOfDateText(u.birthDate));
  if (name == "CALLS") return Decimal(u.noCalls);
  if (name == "MSGS") return Decimal(u.msgsPosted);
  if (name == "DAYS") return Decimal(c.days);
  if (name == "D_UPK") return Decimal(c.sums.uploadsK);
  if (name == "D_UP") return Decimal(c.sums.uploads);
  if (name == "D_CALLS") return Decimal(c.sums.calls);
  if (name == "D_MSGS") return Decimal(c.sums.msgs);
  // Only TCALLS is left here; a keyword added to kKeywords without its own test above would print
  // TotalCalls.
  return Decimal(TotalCalls);
}

// The value of the keyword the word starts with; false when none matches.
bool KeywordValue(std::string_view word, const PlaceholderContext& c, std::string& value,
                  size_t& keywordLength) {
  for (std::string_view name : kKeywords) {
    if (word.starts_with(name)) {
      value = KeywordText(name, c);
      keywordLength = name.size();
      return true;
    }
  }
  return false;
}

// Millions of bytes with one decimal, cut off.
std::string MegabyteText(uint64_t bytes) {
  // 1234567890 bytes give 12345 tenths and so 1234.5.
  uint64_t tenths = bytes / 1000 / 100;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

bool DriveValue(std::string_view word, std::string& value) {
  if (word.size() < 3 || word[1] < 'A' || word[1] > 'Z' || word[2] != ':') return false;
  char kind = word[0];
  if (kind != 'F' && kind != 'S' && kind != 'P') return false;
  uint64_t freeBytes = 0, totalBytes = 0;
  std::string root = std::string(1, word[1]) + ":\\";
  if (!os::CurrentFiles().DiskSpace(root, &freeBytes, &totalBytes)) freeBytes = totalBytes = 0;
  if (kind == 'F') value = MegabyteText(freeBytes);
  if (kind == 'S') value = MegabyteText(totalBytes);
  if (kind == 'P') {
    uint64_t sizeK = totalBytes / 1000;
    // Percent in use: with 250000 of 1000000 thousands free, 25 percent is free and 75 is shown.
    // The test for zero guards the division.
    value = sizeK == 0 ? "-" : Decimal(100 - static_cast<int64_t>(freeBytes / 1000 * 100 / sizeK));
  }
  return true;
}

class Reflow {
 public:
  explicit Reflow(const PlaceholderContext& context) : context_(context) {}

  void Take(uint8_t c) {
    ++lineCount_;
    // The count includes the CR itself, and the LF left from the line before, so a first line
    // joins the next from 60 characters on.
    if (c == kCR) {
      // A long source line continues into the next one.
      if (lineCount_ > 60) c = ' ';
      lineCount_ = 0;
    }
    if (c == ' ') EndWordAtBlank();
    else if (c == kCR) EndLine();
    else if (c != kLF && word_.size() < kMaxWord) word_ += static_cast<char>(c);
  }

 private:
  // After nine words of 7, column_ is 73; 73 + 7 passes 74, so the tenth starts a new line. A word
  // is never split, even when it is longer than a line.
  void EndWordAtBlank() {
    std::string word = ExpandPlaceholder(word_, context_);
    MessageWriter& w = *CurrentWriter;
    if (column_ + static_cast<int>(word.size()) > 74) {
      w.DoChar(kCR);
      w.DoString(word);
      column_ = 1;
    } else {
      if (column_ != 1) w.DoChar(' ');
      w.DoString(word);
      ++column_;
    }
    column_ += static_cast<int>(word.size());
    word_.clear();
  }

  // The limit here is 70: a last word of 6 at column_ 66 gives 72 and moves to a new line, though
  // before a blank it would have stayed.
  void EndLine() {
    std::string word = ExpandPlaceholder(word_, context_);
    MessageWriter& w = *CurrentWriter;
    if (column_ + static_cast<int>(word.size()) > 70)
      w.DoChar(kCR);
    else if (column_ != 1)
      w.DoChar(' ');
    w.DoStringLn(word);
    word_.clear();
    column_ = 1;
  }

  const PlaceholderContext& context_;
  int column_ = 1;
  int lineCount_ = 0;
  std::string word_;
};

}  // namespace

bool ReadTemplate(std::string_view name, MessageTemplate& out) {
  out.count = 0;
  DosFile file;
  if (!OpenFileOrReport(file, MessageTextDir + std::string(name), 1, os::kModeDenyNone, kOpenExisting))
    return false;
  out.count = ReadBytes(file, out.bytes, kTemplateSize);
  CloseFile(file);
  return true;
}

// Keywords are tried before drive forms, and the tail after either is kept. Under four characters
// the word returns unchanged; a longer unknown word loses its percent sign.
std::string ExpandPlaceholder(std::string_view word, const PlaceholderContext& context) {
  if (word.size() < 4 || word[0] != '%') return std::string(word);
  std::string_view rest = word.substr(1);
  std::string value;
  size_t keywordLength = 0;
  if (KeywordValue(rest, context, value, keywordLength)) return value + std::string(rest.substr(keywordLength));
  if (DriveValue(rest, value)) return value + std::string(rest.substr(3));
  return std::string(rest);
}

void ComposeMessage(const uint8_t* text, size_t count, const PlaceholderContext& context) {
  MessageWriter& w = *CurrentWriter;
  w.StartNewMsg();
  w.SetFrom(SysopName);
  w.SetLocal(true);
  w.SetPriv(true);

  count = std::min(count, kTemplateSize);
  // The final LF goes first, so that the next test sees the CR in front of it.
  if (count > 0 && text[count - 1] == kLF) --count;
  // A word is written only once a blank or CR follows it, so an open last line gets a CR, and an
  // empty template becomes one empty line. At the full 4000 bytes none is added.
  bool closeLine = (count == 0 || text[count - 1] != kCR) && count < kTemplateSize;
  Reflow reflow(context);
  for (size_t i = 0; i < count; ++i) reflow.Take(text[i]);
  if (closeLine) reflow.Take(kCR);
}
