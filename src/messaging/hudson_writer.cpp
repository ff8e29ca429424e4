/*
 * Builds messages in memory and appends them to the five files of a Hudson base in batches. The
 * order is SetMsgPath, OpenMsgBase and LockMsgBase, then for each message StartNewMsg, the setters
 * and text calls and WriteMsg, and at the end CloseMsgBase. WriteMsg only queues a message and
 * moves next_ and counters_ on; WritePending brings the queue to the files and makes that state
 * the new committed_. While the lock is held, RollBack stands by as exit handler to cut the files
 * back to committed_.
 */
#include "messaging/hudson_writer.h"

#include <algorithm>
#include <cstring>

#include "core/helpers.h"
#include "core/program.h"

namespace {

// The lock covers two bytes just past the 406-byte record, not the counters themselves.
constexpr uint32_t kInfoLockOffset = sizeof(HudsonInfo);

void SetBitIf(uint8_t& byte, uint8_t bit, bool on) {
  byte = static_cast<uint8_t>(on ? byte | bit : byte & ~bit);
}

std::string PostTimeText(const DateTimeRec& t) { return TwoDigits(t.hour) + ":" + TwoDigits(t.minute); }

std::string PostDateText(const DateRec& d) {
  return TwoDigits(d.month) + "-" + TwoDigits(d.day) + "-" + TwoDigits(d.year % 100);
}

// `at` is where the last write left the file.
void WriteAt(DosFile& file, uint64_t& at, uint64_t position, const void* buffer, size_t length) {
  // A position of kUnknown equals no real offset, so the first write after a lock or a rollback
  // seeks; batches that follow each other need no seek.
  if (at != position) SeekBytes(file, position);
  at = position;
  WriteBytes(file, buffer, length);
  at += length;
}

}  // namespace

void HudsonWriter::Done() {
  if (CurrentWriter == this) CurrentWriter = nullptr;
}

// The first three characters are the board number and the rest is the directory:
// "003C:\RA\MSGBASE" gives board 3 and "C:\RA\MSGBASE\". A character other than a digit among the
// three gives board 0. An empty directory gets no backslash, which would turn it into the root.
void HudsonWriter::SetMsgPath(std::string_view path) {
  std::string_view digits = path.substr(0, 3);
  bool numeric = !digits.empty();
  for (char c : digits) numeric = numeric && c >= '0' && c <= '9';
  board_ = numeric ? StrToWord(digits) : 0;
  std::string directory(path.size() > 3 ? path.substr(3, 60) : std::string_view());
  if (!directory.empty() && directory.back() != '\\') directory += '\\';
  path_.assign(directory);
}

bool HudsonWriter::OpenMsgBase() {
  struct Part {
    DosFile* file;
    const char* name;
    uint32_t recordSize;
  } parts[] = {{&index_, "MSGIDX.BBS", sizeof(HudsonIndex)},
               {&toIndex_, "MSGTOIDX.BBS", sizeof(String<35>)},
               {&headers_, "MSGHDR.BBS", sizeof(HudsonHeader)},
               {&texts_, "MSGTXT.BBS", sizeof(String<255>)},
               {&info_, "MSGINFO.BBS", sizeof(HudsonInfo)}};
  for (const Part& p : parts) {
    if (!OpenShared(*p.file, path_.str() + p.name, p.recordSize, kOpenExisting)) {
      CloseMsgBase();
      return false;
    }
  }
  return true;
}

int HudsonWriter::LockMsgBase() {
  // Lengths and counters are read only once the lock is held; before that another program could
  // still change them.
  int code = LockRegion(info_, kInfoLockOffset, 2, false);
  if (code != 0) return code;
  uint64_t infoLength = FileSizeBytes(info_);
  // Counters cut short beside existing messages would hand their numbers out again.
  if (infoLength < sizeof counters_ && FileSizeBytes(headers_) > 0) {
    // Released by hand, because locked_ is not set yet and UnlockMsgBase would do nothing.
    LockRegion(info_, kInfoLockOffset, 2, true);
    baseProblem = kBaseDamaged;
    return kBaseDamaged;
  }
  locked_ = true;
  // The short MSGINFO.BBS of a new base reads as zero counters.
  std::memset(&counters_, 0, sizeof counters_);
  SeekBytes(info_, 0);
  ReadBytes(info_, &counters_, sizeof counters_);
  committed_ = {FileSizeBytes(index_), FileSizeBytes(toIndex_), FileSizeBytes(headers_), FileSizeBytes(texts_),
                infoLength, counters_};
  next_ = committed_;
  ClearPending();
  indexAt_ = toIndexAt_ = headersAt_ = textsAt_ = kUnknown;
  AddExitUndo(&HudsonWriter::RollBack, this);
  return 0;
}

// The queue has to be written while the lock is held and RollBack is still registered; once the
// lock is gone, others may append at the same place. Without a lock the call does nothing, so
// CloseMsgBase can make it in any state.
void HudsonWriter::UnlockMsgBase() {
  if (!locked_) return;
  WritePending();
  RemoveExitUndo(&HudsonWriter::RollBack, this);
  LockRegion(info_, kInfoLockOffset, 2, true);
  locked_ = false;
}

void HudsonWriter::ClearPending() {
  pendingHeaders_.clear();
  pendingIndex_.clear();
  pendingTexts_.clear();
}

// Each file gets its part of the batch in one write; the counters follow
// last, so a base cut short anywhere before them still counts only what it
// had (the exit handler cuts the files back as well).
void HudsonWriter::WritePending() {
  if (pendingHeaders_.empty()) return;
  // The division drops a torn last record, which the batch then overwrites: 400 bytes of headers
  // are 2 whole records, so writing starts at 374. StartNewMsg works out headerPos_ in the same
  // way.
  const uint64_t firstHeader = committed_.headers / sizeof(HudsonHeader);
  const size_t count = pendingHeaders_.size();
  WriteAt(headers_, headersAt_, firstHeader * sizeof(HudsonHeader), pendingHeaders_.data(),
          count * sizeof(HudsonHeader));
  std::vector<String<35>> recipients(count);
  for (size_t i = 0; i < count; ++i) recipients[i] = pendingHeaders_[i].whoTo;
  WriteAt(toIndex_, toIndexAt_, firstHeader * sizeof(String<35>), recipients.data(), count * sizeof(String<35>));
  // A batch has index entries for all of its messages or for none. An index that keeps up with the
  // first header grows along with the others, while one that lags falls further behind, so
  // firstHeader is the right start here too.
  if (!pendingIndex_.empty())
    WriteAt(index_, indexAt_, firstHeader * sizeof(HudsonIndex), pendingIndex_.data(),
            pendingIndex_.size() * sizeof(HudsonIndex));
  WriteAt(texts_, textsAt_, committed_.texts / sizeof(String<255>) * sizeof(String<255>), pendingTexts_.data(),
          pendingTexts_.size() * sizeof(String<255>));
  SeekRecord(info_, 0);
  WriteRecord(info_, &counters_);
  committed_ = next_;
  // The info file of a new base was shorter than the record just written. Its new length has to be
  // kept, or a later rollback would cut the counters off.
  committed_.info = std::max<uint64_t>(committed_.info, sizeof counters_);
  committed_.counters = counters_;
  next_ = committed_;
  ClearPending();
}

// Takes a message that the end of the program cut short out of the base
// again. Cutting files and rewriting in place need no new room on the disk.
void HudsonWriter::RollBack(void* writer) {
  HudsonWriter& w = *static_cast<HudsonWriter*>(writer);
  const Committed& c = w.committed_;
  struct {
    DosFile* file;
    uint64_t length;
  } files[] = {{&w.index_, c.index}, {&w.toIndex_, c.toIndex}, {&w.headers_, c.headers}, {&w.texts_, c.texts}};
  for (const auto& f : files) {
    // The seek sets the place at which TruncateFile cuts.
    SeekBytes(*f.file, f.length);
    TruncateFile(*f.file);
  }
  w.indexAt_ = w.toIndexAt_ = w.headersAt_ = w.textsAt_ = kUnknown;
  SeekBytes(w.info_, 0);
  // Writes back no more than the file held before: with an info length of 0 nothing is written,
  // and the cut below leaves the file empty again.
  WriteBytes(w.info_, &c.counters, static_cast<size_t>(std::min<uint64_t>(c.info, sizeof c.counters)));
  SeekBytes(w.info_, c.info);
  TruncateFile(w.info_);
  w.ClearPending();
}

void HudsonWriter::CloseMsgBase() {
  UnlockMsgBase();
  for (DosFile* f : {&index_, &toIndex_, &texts_, &headers_, &info_}) CloseFile(*f);
}

void HudsonWriter::SetMailerInfo(std::string_view pid, const NetAddress& address) {
  pid_.assign(pid);
  ownAddress_ = address;
}

// Clears the header and text, so the From, To, subject and attribute setters count only after this
// call. Mail type and the addresses are kept outside header_ and carry over to the next message.
void HudsonWriter::StartNewMsg() {
  std::memset(&header_, 0, sizeof header_);
  std::memset(text_, 0, sizeof text_);
  block_ = 1;
  position_ = 0;
  dateTime_ = CurrentMessageDateTime();
  // Added in 32 bits, so 65535 becomes 65536 and is refused by CountersWouldOverflow instead of
  // wrapping to 0.
  newMsgNum_ = static_cast<uint32_t>(counters_.highMsg) + 1;
  headerPos_ = static_cast<uint32_t>((locked_ ? next_.headers : FileSizeBytes(headers_)) / sizeof(HudsonHeader));
  DoKludgeLn("PID: " + pid_.str());
  DoKludgeLn("MSGID: " + AddressText(ownAddress_) + " " + MsgIdSerial());
}

bool HudsonWriter::CountersWouldOverflow() const {
  // MSGIDX.BBS keeps the number signed; the counters and positions are 16 bits.
  if (newMsgNum_ > 32767) return true;
  if (counters_.totalMsgs == 0xFFFF || headerPos_ > 0xFFFF) return true;
  return board_ >= 1 && board_ <= 200 && counters_.totalOnBoard[board_ - 1] == 0xFFFF;
}

// Returns 0 once the message is queued. Number and header position were fixed by StartNewMsg, so
// each call needs a StartNewMsg of its own. The refusals come before the queue or the counters are
// touched.
int HudsonWriter::WriteMsg() {
  if (!locked_) return os::kLockViolation;
  uint32_t blocks = static_cast<uint32_t>(next_.texts / sizeof(String<255>));
  // A start at block 65344 plus 15 blocks ends at 65359, which still fits the 16-bit block fields.
  if (blocks > kHudsonMaxTextBlocks || CountersWouldOverflow()) return kBaseFull;
  text_[block_ - 1].length = static_cast<uint8_t>(position_);

  if (mailType_ == kMailNet) header_.msgAttr |= kHudsonNetmail | kHudsonNetPending;
  if (mailType_ == kMailEcho) header_.msgAttr |= kHudsonEchoPending;
  header_.postDate.assign(PostDateText(dateTime_.dateTime.date));
  header_.postTime.assign(PostTimeText(dateTime_.dateTime));
  header_.destZone = static_cast<uint8_t>(dest_.zone);
  header_.destNet = dest_.net;
  header_.destNode = dest_.node;
  header_.origZone = static_cast<uint8_t>(orig_.zone);
  header_.origNet = orig_.net;
  header_.origNode = orig_.node;
  header_.startBlock = static_cast<uint16_t>(blocks);
  header_.numBlocks = static_cast<uint16_t>(block_);
  header_.board = static_cast<uint8_t>(board_);
  header_.msgNum = static_cast<uint16_t>(newMsgNum_);
  // A record written past a file's end (or over a cut-short tail) leaves it ending there.
  auto grow = [this](uint64_t& size, uint64_t recordSize) {
    size = std::max<uint64_t>(size, (static_cast<uint64_t>(headerPos_) + 1) * recordSize);
  };
  pendingHeaders_.push_back(header_);
  grow(next_.headers, sizeof header_);
  grow(next_.toIndex, sizeof header_.whoTo);
  // An index behind the headers is not written to rather than left with a gap.
  if (headerPos_ <= next_.index / sizeof(HudsonIndex)) {
    pendingIndex_.push_back(HudsonIndex{static_cast<int16_t>(newMsgNum_), static_cast<uint8_t>(board_)});
    grow(next_.index, sizeof(HudsonIndex));
  }
  pendingTexts_.insert(pendingTexts_.end(), text_, text_ + block_);
  next_.texts = (uint64_t{blocks} + static_cast<uint64_t>(block_)) * sizeof text_[0];

  ++counters_.highMsg;
  ++counters_.totalMsgs;
  if (board_ >= 1 && board_ <= 200) ++counters_.totalOnBoard[board_ - 1];
  if (pendingHeaders_.size() >= kHudsonBatchMessages) WritePending();
  return 0;
}

void HudsonWriter::SetMailType(uint8_t type) { mailType_ = type <= kMailEcho ? type : static_cast<uint8_t>(kMailLocal); }
void HudsonWriter::SetDest(const NetAddress& address) { dest_ = address; }
void HudsonWriter::SetOrig(const NetAddress& address) { orig_ = address; }
void HudsonWriter::SetFrom(std::string_view name) { header_.whoFrom.assign(name); }
void HudsonWriter::SetTo(std::string_view name) { header_.whoTo.assign(name); }

void HudsonWriter::SetSubj(std::string_view subject) {
  // The subject of a file attach holds the file.
  if (!(header_.netAttr & kHudsonFileAttach)) header_.subject.assign(subject);
}

void HudsonWriter::SetDateTime(const MessageDateTime& when) { dateTime_ = when; }
void HudsonWriter::SetLocal(bool on) { SetBitIf(header_.msgAttr, kHudsonLocal, on); }
void HudsonWriter::SetPriv(bool on) { SetBitIf(header_.msgAttr, kHudsonPrivate, on); }
void HudsonWriter::SetRcvd(bool on) { SetBitIf(header_.msgAttr, kHudsonReceived, on); }
void HudsonWriter::SetSent(bool on) { SetBitIf(header_.netAttr, kHudsonSent, on); }
void HudsonWriter::SetFileReq(bool on) { SetBitIf(header_.netAttr, kHudsonFileRequest, on); }

// Works before or after SetSubj: afterwards it replaces the subject, and before it the flag makes
// SetSubj keep the path. An empty path clears the flag but leaves the subject as it is.
void HudsonWriter::SetFileAttach(std::string_view path) {
  if (!path.empty()) header_.subject.assign(path);
  SetBitIf(header_.netAttr, kHudsonFileAttach, !path.empty());
}

// A new block is begun only when a character needs it, so 255 characters fill one block and the
// 256th opens the second. After 15 blocks, 3825 characters, the rest is dropped without an error.
void HudsonWriter::DoChar(uint8_t c) {
  if (position_ == 255) {
    if (block_ == kHudsonBlocks) return;
    text_[block_ - 1].length = 255;
    ++block_;
    position_ = 0;
  }
  text_[block_ - 1].chars[position_++] = static_cast<char>(c);
}

void HudsonWriter::DoString(std::string_view text) {
  for (char c : text) DoChar(static_cast<uint8_t>(c));
}

void HudsonWriter::DoKludgeLn(std::string_view text) {
  DoChar(1);
  DoStringLn(text);
}
