/*
 * Appends messages to a JAM base, which spreads each message over a header, a text and an index
 * file. The setters and Do methods collect one message in fixed buffers, and WriteMsg stores it.
 * The calls run OpenMsgBase, LockMsgBase, then StartNewMsg, the setters and WriteMsg for each
 * message, then UnlockMsgBase and CloseMsgBase. File offsets come from committed_, the state at
 * the lock or after the last whole message; RollBack returns the files to it when the program is
 * ended under the lock.
 */
#include "messaging/jam_writer.h"

#include <algorithm>
#include <cstring>

#include "core/helpers.h"
#include "core/program.h"

namespace {

constexpr char kJamSignature[4] = {'J', 'A', 'M', 0};

}  // namespace

bool IsJamBaseHeader(const JamBaseHeader& header) {
  return std::memcmp(header.signature, kJamSignature, 4) == 0;
}

void JamWriter::Done() {
  if (CurrentWriter == this) CurrentWriter = nullptr;
}

void JamWriter::SetMsgPath(std::string_view path) { basePath_.assign(path); }

bool JamWriter::CreateBase() {
  std::memset(&baseHeader_, 0, sizeof baseHeader_);
  std::memcpy(baseHeader_.signature, kJamSignature, 4);
  baseHeader_.dateCreated = static_cast<uint32_t>(UnixNow());
  baseHeader_.passwordCrc = 0xFFFFFFFFu;
  baseHeader_.baseMsgNum = 1;
  SeekBytes(headers_, 0);
  WriteBytes(headers_, &baseHeader_, sizeof baseHeader_);
  DosFile lastRead;
  if (!OpenShared(lastRead, basePath_.str() + ".JLR", 1, kCreateOrTruncate)) return false;
  CloseFile(lastRead);
  return true;
}

bool JamWriter::OpenMsgBase() {
  // The reset below returns the members of this class to their defaults, so nothing of an earlier
  // opening is left; only the path is kept. SetMailerInfo must therefore come after this call.
  String<79> keepPath = basePath_;
  *this = JamWriter();
  basePath_ = keepPath;
  const std::string base = basePath_.str();
  if (!OpenShared(headers_, base + ".JHR", 1, kOpenOrCreate)) return false;

  // Another line may be creating the same base: decide under the base lock.
  bool isNew = false;
  // The size is read twice: the second look, under the lock, finds out whether another line has
  // written the header since the first.
  if (FileSizeBytes(headers_) == 0) {
    if (int code = LockRegion(headers_, 0, 1, false)) {
      baseProblem = code;
      CloseMsgBase();
      return false;
    }
    isNew = FileSizeBytes(headers_) == 0;
    bool created = !isNew || CreateBase();
    LockRegion(headers_, 0, 1, true);
    if (!created) {
      CloseMsgBase();
      return false;
    }
  }
  if (!isNew) {
    // A header that is cut short or carries no signature is not a base to append to.
    JamBaseHeader probe{};
    SeekBytes(headers_, 0);
    if (ReadBytes(headers_, &probe, sizeof probe) != sizeof probe || !IsJamBaseHeader(probe)) {
      baseProblem = kBaseDamaged;
      CloseMsgBase();
      return false;
    }
  }
  // A new header knows no messages, so text and index start empty too. Leftover index records
  // would count toward the message numbers.
  int kind = isNew ? kCreateOrTruncate : kOpenExisting;
  if (!OpenShared(texts_, base + ".JDT", 1, kind) ||
      !OpenShared(index_, base + ".JDX", sizeof(JamIndexRecord), kind)) {
    CloseMsgBase();
    return false;
  }
  return true;
}

// The header is read again here because other writers may have appended since the opening. Returns
// 0 or an error code, in which case no lock is held.
int JamWriter::LockMsgBase() {
  int code = LockRegion(headers_, 0, 1, false);
  if (code != 0) return code;
  SeekBytes(headers_, 0);
  if (ReadBytes(headers_, &baseHeader_, sizeof baseHeader_) != sizeof baseHeader_ ||
      !IsJamBaseHeader(baseHeader_)) {
    LockRegion(headers_, 0, 1, true);
    baseProblem = kBaseDamaged;
    return kBaseDamaged;
  }
  locked_ = true;
  committed_ = {FileSizeBytes(headers_), FileSizeBytes(texts_), FileSizeBytes(index_), baseHeader_, false};
  // Registered only once committed_ is filled, since RollBack cuts the files to the lengths in it.
  AddExitUndo(&JamWriter::RollBack, this);
  return 0;
}

void JamWriter::UnlockMsgBase() {
  if (!locked_) return;
  if (written_) {
    ++baseHeader_.modCounter;
    SeekBytes(headers_, 0);
    WriteBytes(headers_, &baseHeader_, sizeof baseHeader_);
    written_ = false;
  }
  // The undo must go before the lock does: once another writer can append, a RollBack to the old
  // lengths would cut off its messages.
  RemoveExitUndo(&JamWriter::RollBack, this);
  LockRegion(headers_, 0, 1, true);
  locked_ = false;
}

// modCounter rises once, at the unlock, as readers expect.
void JamWriter::CommitMessage(const Committed& sizes) {
  // committed_ moves on only after the base header is written. If that write ends the program,
  // RollBack still finds the sizes before this message and removes it whole.
  SeekBytes(headers_, 0);
  WriteBytes(headers_, &baseHeader_, sizeof baseHeader_);
  committed_ = sizes;
  committed_.baseHeader = baseHeader_;
  committed_.messageStored = true;
}

// Takes a message that the end of the program cut short out of the base
// again. Cutting files and rewriting in place need no new room on the disk.
void JamWriter::RollBack(void* writer) {
  JamWriter& w = *static_cast<JamWriter*>(writer);
  const Committed& c = w.committed_;
  struct {
    DosFile* file;
    uint64_t length;
  } files[] = {{&w.texts_, c.texts}, {&w.index_, c.index}, {&w.headers_, c.headers}};
  for (const auto& f : files) {
    SeekBytes(*f.file, f.length);
    TruncateFile(*f.file);
  }
  JamBaseHeader header = c.baseHeader;
  // The committed header still holds the counter read at the lock. It rises by one, as at a normal
  // unlock: 1 becomes 2 for one stored message or for several.
  if (c.messageStored) ++header.modCounter;
  SeekBytes(w.headers_, 0);
  WriteBytes(w.headers_, &header, sizeof header);
}

// Leaves locked_ and the exit undo as they are, so a locked base needs UnlockMsgBase first.
void JamWriter::CloseMsgBase() {
  for (DosFile* f : {&headers_, &texts_, &index_}) CloseFile(*f);
}

void JamWriter::SetMailerInfo(std::string_view pid, const NetAddress& address) {
  pid_.assign(pid);
  ownAddress_ = address;
}

// Has to run before each message, because AddSubfield appends where subfieldLen stands. Names,
// subject, addresses and mail type are not cleared: they carry over from the message before unless
// set again.
void JamWriter::StartNewMsg() {
  textLength_ = 0;
  attachName_.clear();
  std::memset(&msgHeader_, 0, sizeof msgHeader_);
  std::memset(subfields_, 0, sizeof subfields_);
  dateTime_ = CurrentMessageDateTime();
  // Under the lock the index grows only through this writer.
  uint64_t indexBytes = locked_ ? committed_.index : FileSizeBytes(index_);
  // Whole index records are counted: 16 bytes and a baseMsgNum of 1 give message 3. baseMsgNum is
  // the one LockMsgBase has read.
  newMsgNum_ = static_cast<uint32_t>(indexBytes / sizeof(JamIndexRecord)) + baseHeader_.baseMsgNum;
  msgIdText_.assign(AddressText(ownAddress_) + " " + MsgIdSerial());
  msgHeader_.msgIdCrc = LowerNameCrc32(msgIdText_);
}

// Blank text adds nothing. A field that would bring the total to kJamMaxSubfields is left out
// whole, never cut: after 456 bytes, 35 characters and the 8-byte subfield header still fit (499),
// 36 do not.
void JamWriter::AddSubfield(uint16_t id, std::string_view text) {
  std::string data(text);
  TrimBlanks(data);
  if (data.empty() || msgHeader_.subfieldLen + 8 + data.size() >= kJamMaxSubfields) return;
  JamSubfieldHeader sub{id, 0, static_cast<uint32_t>(data.size())};
  std::memcpy(subfields_ + msgHeader_.subfieldLen, &sub, sizeof sub);
  std::memcpy(subfields_ + msgHeader_.subfieldLen + sizeof sub, data.data(), data.size());
  msgHeader_.subfieldLen += static_cast<uint32_t>(sizeof sub + data.size());
}

int JamWriter::WriteMsg() {
  if (!locked_) return os::kLockViolation;
  // Numbers and file offsets are 32 bits: past them a number would wrap to
  // below baseMsgNum, where no index slot is, and an offset to the wrong place.
  const uint64_t number = committed_.index / sizeof(JamIndexRecord) + uint64_t{baseHeader_.baseMsgNum};
  // The subfields are not complete yet, so their largest size is reckoned with. After 0xFFFFFFF8
  // bytes of text, 7 more fit and 8 do not. Nothing has been written when kBaseFull is returned.
  if (number > 0xFFFFFFFFu || committed_.texts + textLength_ > 0xFFFFFFFFu ||
      committed_.headers + sizeof msgHeader_ + kJamMaxSubfields > 0xFFFFFFFFu)
    return kBaseFull;
  written_ = true;
  std::memcpy(msgHeader_.signature, kJamSignature, 4);
  msgHeader_.revision = 1;
  msgHeader_.attribute |= mailType_ == kMailNet ? kJamTypeNet : mailType_ == kMailEcho ? kJamTypeEcho : kJamTypeLocal;
  msgHeader_.dateProcessed = static_cast<uint32_t>(UnixNow());
  msgHeader_.dateWritten = static_cast<uint32_t>(UnixTime(dateTime_.dateTime));
  Committed sizes = committed_;
  msgHeader_.offset = static_cast<uint32_t>(committed_.texts);
  msgHeader_.messageNumber = newMsgNum_;
  msgHeader_.txtLen = static_cast<uint32_t>(textLength_);
  SeekBytes(texts_, msgHeader_.offset);
  WriteBytes(texts_, text_, textLength_);
  sizes.texts += textLength_;

  // The message's index slot is the first whole one free (a cut-short last
  // record is overwritten).
  JamIndexRecord entry{LowerNameCrc32(toName_), static_cast<uint32_t>(committed_.headers)};
  // With 20 bytes in the index the slot is 2, written at bytes 16 to 23, and the new size is 24.
  const uint64_t slot = committed_.index / sizeof entry;
  SeekBytes(index_, slot * sizeof entry);
  WriteRecord(index_, &entry);
  sizes.index = std::max<uint64_t>(sizes.index, (slot + 1) * sizeof entry);

  if (mailType_ == kMailNet || mailType_ == kMailEcho) {
    AddSubfield(kJamDestAddress, AddressText(dest_));
    AddSubfield(kJamOrigAddress, AddressText(orig_));
  }
  AddSubfield(kJamMsgId, msgIdText_);
  AddSubfield(kJamReplyId, "");
  AddSubfield(kJamPid, pid_);
  AddSubfield(kJamAttachedFile, attachName_);
  AddSubfield(kJamReceiverName, toName_);
  AddSubfield(kJamSenderName, fromName_);
  AddSubfield(kJamSubject, subjectText_);

  // One write for header and subfields.
  uint8_t record[sizeof msgHeader_ + kJamMaxSubfields];
  std::memcpy(record, &msgHeader_, sizeof msgHeader_);
  std::memcpy(record + sizeof msgHeader_, subfields_, msgHeader_.subfieldLen);
  // The index record already names this offset, the committed end of the .JHR, so the header has
  // to go exactly there.
  SeekBytes(headers_, entry.hdrOffset);
  WriteBytes(headers_, record, sizeof msgHeader_ + msgHeader_.subfieldLen);
  sizes.headers = std::max<uint64_t>(sizes.headers, uint64_t{entry.hdrOffset} + sizeof msgHeader_ + msgHeader_.subfieldLen);
  ++baseHeader_.activeMsgs;
  CommitMessage(sizes);
  return 0;
}

void JamWriter::SetMailType(uint8_t type) { mailType_ = type <= kMailEcho ? type : static_cast<uint8_t>(kMailLocal); }
void JamWriter::SetDest(const NetAddress& address) { dest_ = address; }
void JamWriter::SetOrig(const NetAddress& address) { orig_ = address; }
void JamWriter::SetFrom(std::string_view name) { fromName_.assign(name); }
void JamWriter::SetTo(std::string_view name) { toName_.assign(name); }
void JamWriter::SetSubj(std::string_view subject) { subjectText_.assign(subject); }
void JamWriter::SetDateTime(const MessageDateTime& when) { dateTime_ = when; }

// Works on the current message header, which StartNewMsg clears, so the flag setters have to be
// called after it.
void JamWriter::SetAttribute(uint32_t bit, bool on) {
  msgHeader_.attribute = on ? msgHeader_.attribute | bit : msgHeader_.attribute & ~bit;
}

void JamWriter::SetLocal(bool on) { SetAttribute(kJamLocal, on); }
void JamWriter::SetPriv(bool on) { SetAttribute(kJamPrivate, on); }
void JamWriter::SetRcvd(bool on) { SetAttribute(kJamRead, on); }
void JamWriter::SetSent(bool on) { SetAttribute(kJamSent, on); }
void JamWriter::SetFileReq(bool on) { SetAttribute(kJamFileRequest, on); }

void JamWriter::SetFileAttach(std::string_view path) {
  std::string name(path);
  TrimBlanks(name);
  attachName_.assign(name);
  SetAttribute(kJamFileAttach, !attachName_.empty());
}

void JamWriter::DoChar(uint8_t c) {
  if (textLength_ < kJamMaxText) text_[textLength_++] = c;
}

void JamWriter::DoString(std::string_view text) {
  // textLength_ never passes kJamMaxText, so the difference cannot wrap below zero. What does not
  // fit is dropped without notice.
  size_t n = std::min(text.size(), kJamMaxText - textLength_);
  std::memcpy(text_ + textLength_, text.data(), n);
  textLength_ += n;
}

void JamWriter::DoKludgeLn(std::string_view text) {
  std::string_view head = text.substr(0, 4);
  // These lines are not stored; for net and echo mail WriteMsg puts the addresses into subfields
  // of their own.
  if (head == "INTL" || head == "TOPT" || head == "FMPT") return;
  if (head == "PATH") {
    // Skips the five characters of "PATH:", and AddSubfield trims the blank after them. The length
    // test keeps substr from throwing on a bare "PATH".
    AddSubfield(kJamPath, text.size() > 5 ? text.substr(5) : std::string_view());
    return;
  }
  AddSubfield(kJamKludge, text);
}
