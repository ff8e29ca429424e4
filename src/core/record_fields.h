// A record as a table of fields over its raw bytes, for the three-way merge
// of a record two processes may have changed since it was read: what this
// side changed goes onto the record as it lies now, the rest stays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One field of a record. A table covers every byte of its record exactly
// once (bit fields of one byte between them covering that byte), else a
// byte would never be merged or be merged twice.
struct RecordField {
  uint16_t offset = 0;
  uint16_t size = 0;          // bytes; 1 for bits of one byte
  uint8_t bitMask = 0;        // 0: the whole bytes; else these bits of the byte at offset
  bool text = false;          // a string[size - 1]: its length and that many characters count
  uint16_t pairedOffset = 0;  // a second range that belongs to the field, taken the
  uint16_t pairedSize = 0;    // same way (a date's century); size 0: none
  bool runState = false;      // written by every save from the saving process, never merged
  std::string name;           // as the record's owner shows it
};

template <class Record>
std::span<const uint8_t> RecordBytes(const Record& record) {
  return {reinterpret_cast<const uint8_t*>(&record), sizeof record};
}
template <class Record>
std::span<uint8_t> RecordBytes(Record& record) {
  return {reinterpret_cast<uint8_t*>(&record), sizeof record};
}

bool SameInField(const RecordField& field, std::span<const uint8_t> a, std::span<const uint8_t> b);
void CopyFieldValue(const RecordField& field, std::span<const uint8_t> from, std::span<uint8_t> to);

// The fields, run state aside, where `to` differs from `from`, in the table's order.
std::vector<size_t> ChangedFields(std::span<const RecordField> fields, std::span<const uint8_t> from,
                                  std::span<const uint8_t> to);
// The fields `edited` changed against `loaded` that `stored` changed too, to
// another value. The same change on both sides is no conflict.
std::vector<size_t> ConflictingChanges(std::span<const RecordField> fields, std::span<const uint8_t> loaded,
                                       std::span<const uint8_t> stored, std::span<const uint8_t> edited);
// Puts onto `record` (the stored record) every field `edited` changed against
// `loaded`; a conflicting field takes the edited value when `editedWins`, else
// keeps the stored one. Returns the conflicting fields.
std::vector<size_t> MergeChanges(std::span<const RecordField> fields, std::span<const uint8_t> loaded,
                                 std::span<const uint8_t> edited, std::span<uint8_t> record, bool editedWins);
