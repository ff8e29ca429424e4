// What is wrong with a Hudson or JAM message base, from its files' bytes:
// whole records, counters that agree with the headers, index entries that
// point at whole messages. An empty text means nothing is. The checks assume
// a base without deleted messages, as the tests and fuzz targets make them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "messaging/hudson_writer.h"
#include "messaging/jam_writer.h"

namespace basecheck {

// The count is rounded down, so a partial record at the end is dropped; callers test the remainder
// first. Copying, not casting, frees the result from the string's alignment, and an empty input
// skips the copy.
template <class T>
std::vector<T> Records(const std::string& bytes) {
  std::vector<T> records(bytes.size() / sizeof(T));
  if (!records.empty()) std::memcpy(static_cast<void*>(records.data()), bytes.data(), records.size() * sizeof(T));
  return records;
}

inline constexpr size_t kHudsonToIndexSize = 36;
inline constexpr size_t kHudsonTextBlockSize = 256;

// Returns the first problem found. Sizes come first, because the later steps copy whole records
// out of the bytes.
inline std::string HudsonProblem(const std::string& info, const std::string& index, const std::string& toIndex,
                                 const std::string& headers, const std::string& texts) {
  if (info.size() != sizeof(HudsonInfo)) return "MSGINFO.BBS is not one record";
  if (headers.size() % sizeof(HudsonHeader) || index.size() % sizeof(HudsonIndex) ||
      toIndex.size() % kHudsonToIndexSize || texts.size() % kHudsonTextBlockSize)
    return "a file holds a part of a record";
  size_t count = headers.size() / sizeof(HudsonHeader);
  if (index.size() / sizeof(HudsonIndex) != count || toIndex.size() / kHudsonToIndexSize != count)
    return "header, index and to-index counts differ";
  HudsonInfo counters;
  std::memcpy(&counters, info.data(), sizeof counters);
  // Summed in 32 bits, since 16-bit board counters can add up to more than one of them holds.
  uint32_t onBoards = 0;
  for (uint16_t n : counters.totalOnBoard) onBoards += n;
  if (counters.totalMsgs != count || onBoards != count) return "the counters do not match the headers";
  // Blocks count from 0 and the end is exclusive: with 1024 bytes of text, 4 blocks, start 2 and
  // length 2 fits, while start 3 and length 2 reaches 5 and is reported.
  for (const HudsonHeader& h : Records<HudsonHeader>(headers))
    if (static_cast<size_t>(h.startBlock) + h.numBlocks > texts.size() / kHudsonTextBlockSize)
      return "a header's text is missing";
  return {};
}

// `texts` and `index` may be missing (nullptr).
inline std::string JamProblem(const std::string& headers, const std::string* texts, const std::string* index) {
  if (headers.size() < sizeof(JamBaseHeader)) return ".JHR shorter than its header";
  JamBaseHeader base;
  std::memcpy(&base, headers.data(), sizeof base);
  // Four bytes are compared, so the zero after "JAM" has to be there too.
  if (std::memcmp(base.signature, "JAM", 4) != 0) return ".JHR header damaged";
  if (!texts || !index) return ".JDT or .JDX missing";
  if (index->size() % sizeof(JamIndexRecord)) return ".JDX holds a part of a record";
  std::vector<JamIndexRecord> entries = Records<JamIndexRecord>(*index);
  if (entries.size() != base.activeMsgs) return "activeMsgs does not match the index";
  for (size_t i = 0; i < entries.size(); ++i) {
    // Held in 64 bits so that a large offset plus a length cannot wrap round and pass the size
    // tests below.
    uint64_t at = entries[i].hdrOffset;
    if (at + sizeof(JamMessageHeader) > headers.size()) return "an index entry points past the .JHR";
    JamMessageHeader h;
    std::memcpy(&h, headers.data() + at, sizeof h);
    if (std::memcmp(h.signature, "JAM", 4) != 0) return "an index entry points at no message header";
    if (at + sizeof h + h.subfieldLen > headers.size()) return "a message header's subfields are cut";
    if (static_cast<uint64_t>(h.offset) + h.txtLen > texts->size()) return "a message's text is cut";
    // Index order is number order without gaps: with baseMsgNum 1, entry 0 must be message 1 and
    // entry 2 message 3.
    if (h.messageNumber != base.baseMsgNum + i) return "message numbers out of step";
  }
  return {};
}

}  // namespace basecheck
