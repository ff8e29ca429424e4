/*
 * Compares and copies single fields of raw records, as masked bits, as whole bytes or as
 * length-prefixed text. ChangedFields picks what one side changed, and both the conflict check and
 * the merge start from its list, which is how run state stays out of them. Nothing is kept between
 * calls, and no bounds are checked: the spans must reach as far as the table's offsets and sizes.
 */
#include "core/record_fields.h"

#include <cstring>

namespace {

// A string[n] by what counts in it: its length and that many characters.
bool SameText(const uint8_t* a, const uint8_t* b, size_t size) {
  // The size counts the length byte, so it must be at least 1. A length beyond the capacity is cut
  // to it: with size 5, a length byte of 200 compares four characters and stays inside the field.
  size_t capacity = size - 1;
  size_t la = a[0] < capacity ? a[0] : capacity, lb = b[0] < capacity ? b[0] : capacity;
  return la == lb && std::memcmp(a + 1, b + 1, la) == 0;
}

bool SameRange(bool text, const uint8_t* a, const uint8_t* b, size_t size) {
  return text ? SameText(a, b, size) : std::memcmp(a, b, size) == 0;
}

// Changed on both sides, to different values.
bool InConflict(const RecordField& field, std::span<const uint8_t> loaded, std::span<const uint8_t> stored,
                std::span<const uint8_t> edited) {
  // Relies on the caller having found that `edited` differs from `loaded`; both callers take their
  // fields from ChangedFields.
  return !SameInField(field, loaded, stored) && !SameInField(field, stored, edited);
}

}  // namespace

bool SameInField(const RecordField& field, std::span<const uint8_t> a, std::span<const uint8_t> b) {
  // A bit field is settled here, without a look at a paired range.
  if (field.bitMask != 0) return ((a[field.offset] ^ b[field.offset]) & field.bitMask) == 0;
  if (!SameRange(field.text, a.data() + field.offset, b.data() + field.offset, field.size)) return false;
  if (field.pairedSize == 0) return true;
  return SameRange(field.text, a.data() + field.pairedOffset, b.data() + field.pairedOffset, field.pairedSize);
}

void CopyFieldValue(const RecordField& field, std::span<const uint8_t> from, std::span<uint8_t> to) {
  if (field.bitMask != 0) {
    uint8_t& byte = to[field.offset];
    // With mask 0xF0, 0xB8 copied onto 0x89 gives 0x09 | 0xB0 = 0xB9.
    byte = static_cast<uint8_t>((byte & ~field.bitMask) | (from[field.offset] & field.bitMask));
    return;
  }
  // Text is copied with the bytes behind its length too, although SameText ignores them.
  std::memcpy(to.data() + field.offset, from.data() + field.offset, field.size);
  if (field.pairedSize != 0)
    std::memcpy(to.data() + field.pairedOffset, from.data() + field.pairedOffset, field.pairedSize);
}

std::vector<size_t> ChangedFields(std::span<const RecordField> fields, std::span<const uint8_t> from,
                                  std::span<const uint8_t> to) {
  std::vector<size_t> changed;
  for (size_t i = 0; i < fields.size(); ++i)
    if (!fields[i].runState && !SameInField(fields[i], from, to)) changed.push_back(i);
  return changed;
}

std::vector<size_t> ConflictingChanges(std::span<const RecordField> fields, std::span<const uint8_t> loaded,
                                       std::span<const uint8_t> stored, std::span<const uint8_t> edited) {
  std::vector<size_t> conflicts;
  for (size_t i : ChangedFields(fields, loaded, edited))
    if (InConflict(fields[i], loaded, stored, edited)) conflicts.push_back(i);
  return conflicts;
}

std::vector<size_t> MergeChanges(std::span<const RecordField> fields, std::span<const uint8_t> loaded,
                                 std::span<const uint8_t> edited, std::span<uint8_t> record, bool editedWins) {
  std::vector<size_t> conflicts;
  for (size_t i : ChangedFields(fields, loaded, edited)) {
    // No field shares a bit with another, so `record` still holds field i as stored.
    bool conflict = InConflict(fields[i], loaded, record, edited);
    // Listed even when the edited value wins, so the caller learns that a stored change was
    // overwritten.
    if (conflict) conflicts.push_back(i);
    if (!conflict || editedWins) CopyFieldValue(fields[i], edited, record);
  }
  return conflicts;
}
