// Test helpers: a small RemoteAccess tree on the fake drive, and readers for
// what the writers leave in Hudson and JAM bases.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/fixed_string.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "messaging/hudson_writer.h"
#include "messaging/jam_writer.h"
#include "messaging/message_writer.h"
#include "support/fake_os.h"

namespace msgtest {

// Fields without a parameter stay zero, areaNum included, so the tests find an area by its place
// in the file or through the index.
inline MessageAreaRecord Area(std::string_view name, uint8_t type = 0, uint8_t attribute = 0,
                              uint8_t addressIndex = 0, std::string_view jamBase = {}) {
  MessageAreaRecord r{};
  r.name.assign(name);
  r.type = type;
  r.attribute = attribute;
  r.addressIndex = addressIndex;
  r.jamBase.assign(jamBase);
  return r;
}

// The value's memory image, which equals the file format only for packed records without pointers.
template <class T>
std::string Bytes(const T& value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// A record that does not fit completely into the bytes comes back zeroed, so a missing or short
// file shows up as failed expectations, not as a read past the end.
template <class T>
T RecordAt(const std::string& bytes, size_t offset) {
  T value{};
  if (offset + sizeof value <= bytes.size()) std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// Eight bytes per address, the same layout SystemAddress copies from; the index is not checked.
inline void SetAddress(int index, uint16_t zone, uint16_t net, uint16_t node, uint16_t point) {
  NetAddress a{zone, net, node, point};
  std::memcpy(NetAddresses + index * 8, &a, sizeof a);
}

// RA in C:\RA, the Hudson base in C:\RA\MSGBASE, JAM bases in C:\RA\JAM,
// templates in C:\TAVIK\MSGTXT, attachments in C:\RA\ATTACH.
struct Bbs {
  // As a member it is constructed before the constructor's body runs, which already needs the fake
  // drive to create directories.
  ScopedFakeOs fake;

  Bbs() {
    for (const char* d : {"RA/MSGBASE", "RA/JAM", "RA/ATTACH", "TAVIK/MSGTXT"})
      std::filesystem::create_directories(fake->Host(d));
    SystemDir = "C:\\RA\\";
    MessageBaseDir = "C:\\RA\\MSGBASE\\";
    MessageTextDir = "C:\\TAVIK\\MSGTXT\\";
    AttachDir = "C:\\RA\\ATTACH\\";
    ProgramBasePath = "C:\\TAVIK\\TAVIK!RA.";
    SysopName = "Michael Brandt";
    BbsName = "Nordlicht BBS";
    BatchMode = true;
    // The three addresses differ in point or zone, so a test can tell from a written message which
    // of them was used.
    SetAddress(0, 2, 240, 1, 0);
    SetAddress(1, 2, 240, 1, 5);
    SetAddress(2, 21, 100, 7, 0);
    fake->SetClock(2024, 2, 29, 3, 4, 5);
    // The serial counter outlives a single test; restarting it makes the first MSGID follow from
    // the clock set above, 35dff425.
    RestartMsgIdSerials();
  }

  std::string Host(std::string_view relative) { return fake->Host(relative); }
  std::string Read(std::string_view relative) { return ReadHostBytes(Host(relative)); }
  void Write(std::string_view relative, std::string_view bytes) { WriteHostBytes(Host(relative), bytes); }

  // The order of the vector decides the record number: without an index, the first element is area
  // 1.
  void WriteAreas(const std::vector<MessageAreaRecord>& areas) {
    std::string bytes;
    for (const auto& a : areas) bytes += Bytes(a);
    Write("RA/MESSAGES.RA", bytes);
  }
  // Element 0 belongs to area 1 and holds a one-based record position, 0 meaning none. The flag is
  // set as well, because AreaRecordNumber looks at the index file only then.
  void WriteAreaIndex(const std::vector<uint16_t>& positions) {
    std::string bytes;
    for (uint16_t p : positions) bytes += Bytes(p);
    Write("RA/MESSAGES.RDX", bytes);
    AreaIndexAvailable = true;
  }

  // A highMsg of 41 makes the counters speak of 41 messages while the other files are empty, so a
  // test can start from a used base without building its messages.
  void CreateHudsonBase(uint16_t highMsg = 0) {
    HudsonInfo info{};
    info.highMsg = highMsg;
    info.totalMsgs = highMsg;
    Write("RA/MSGBASE/MSGINFO.BBS", Bytes(info));
    for (const char* f : {"MSGIDX.BBS", "MSGTOIDX.BBS", "MSGHDR.BBS", "MSGTXT.BBS"})
      Write(std::string("RA/MSGBASE/") + f, "");
  }
};

struct HudsonMessage {
  HudsonHeader header;
  std::string text;  // the blocks' characters joined
  std::vector<uint8_t> blockLengths;
};

inline std::vector<HudsonMessage> ReadHudson(Bbs& bbs) {
  std::string headers = bbs.Read("RA/MSGBASE/MSGHDR.BBS");
  std::string texts = bbs.Read("RA/MSGBASE/MSGTXT.BBS");
  std::vector<HudsonMessage> out;
  for (size_t at = 0; at + sizeof(HudsonHeader) <= headers.size(); at += sizeof(HudsonHeader)) {
    HudsonMessage m{RecordAt<HudsonHeader>(headers, at), {}, {}};
    for (int b = 0; b < m.header.numBlocks; ++b) {
      // A text block takes 256 bytes, a length byte and up to 255 characters: with startBlock 3,
      // the second block is read at offset 1024.
      auto block = RecordAt<String<255>>(texts, (m.header.startBlock + b) * 256u);
      m.blockLengths.push_back(block.length);
      m.text += block.str();
    }
    out.push_back(m);
  }
  return out;
}

inline HudsonInfo ReadHudsonInfo(Bbs& bbs) { return RecordAt<HudsonInfo>(bbs.Read("RA/MSGBASE/MSGINFO.BBS"), 0); }

struct JamSubfield {
  uint16_t id;
  std::string text;
};

struct JamMessage {
  JamMessageHeader header;
  std::vector<JamSubfield> subfields;
  std::string text;
  // Gives the first subfield with this id; the marker text keeps a missing field apart from an
  // empty one.
  std::string Field(uint16_t id) const {
    for (const auto& s : subfields)
      if (s.id == id) return s.text;
    return "<none>";
  }
  std::vector<uint16_t> Ids() const {
    std::vector<uint16_t> ids;
    for (const auto& s : subfields) ids.push_back(s.id);
    return ids;
  }
};

// The messages of a JAM base in .JDX order; `base` is relative to the root, without extension.
inline std::vector<JamMessage> ReadJam(Bbs& bbs, const std::string& base) {
  std::string jhr = bbs.Read(base + ".JHR"), jdt = bbs.Read(base + ".JDT"), jdx = bbs.Read(base + ".JDX");
  std::vector<JamMessage> out;
  // An index entry has 8 bytes and points at the message's header in the .JHR file; the subfields
  // follow that header directly.
  for (size_t at = 0; at + 8 <= jdx.size(); at += 8) {
    auto entry = RecordAt<JamIndexRecord>(jdx, at);
    JamMessage m{RecordAt<JamMessageHeader>(jhr, entry.hdrOffset), {}, {}};
    size_t p = entry.hdrOffset + sizeof(JamMessageHeader), end = p + m.header.subfieldLen;
    // Stops when no whole 8-byte subfield header is left, and reads no subfields if their
    // announced end lies beyond the file.
    while (p + 8 <= end && end <= jhr.size()) {
      auto sub = RecordAt<JamSubfieldHeader>(jhr, p);
      m.subfields.push_back({sub.loId, jhr.substr(p + 8, sub.datLen)});
      // Subfields follow each other without padding: 5 bytes of data move on by 13.
      p += 8 + sub.datLen;
    }
    // substr throws when its start lies past the end, so the offset is limited to the file's size.
    m.text = jdt.substr(std::min<size_t>(m.header.offset, jdt.size()), m.header.txtLen);
    out.push_back(m);
  }
  return out;
}

inline JamBaseHeader ReadJamHeader(Bbs& bbs, const std::string& base) {
  return RecordAt<JamBaseHeader>(bbs.Read(base + ".JHR"), 0);
}

// The kludge-free text of a Hudson message: lines after the PID and MSGID lines.
inline std::string BodyOf(const std::string& hudsonText) {
  // A kludge line begins with byte 1 and ends with a carriage return, so the position moves from
  // line start to line start and stops at the first ordinary line.
  size_t at = 0;
  while (at < hudsonText.size() && hudsonText[at] == 1) at = hudsonText.find('\r', at) + 1;
  return hudsonText.substr(at);
}

}  // namespace msgtest
