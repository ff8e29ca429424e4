/*
 * Runs the three-way merge on a small made-up record and compares the result byte for byte. Two
 * patches turn copies of one loaded record into the stored and the edited one. ConflictingChanges
 * must then name the expected fields, and MergeChanges must give the expected record whichever
 * side wins.
 */
#include "core/record_fields.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/fixed_string.h"

namespace {

#pragma pack(push, 1)
// Packed, so that no padding byte lies outside the field table.
struct Sample {
  uint8_t mode;  // two fields of four bits each
  String<4> word;
  String<1> suffix;  // belongs to word
  uint8_t stamp;
};
#pragma pack(pop)

const std::vector<RecordField>& SampleFields() {
  // The text flag of "Word" holds for its paired range too, so the suffix is compared by its
  // characters as well.
  static const std::vector<RecordField> fields = {
      {.offset = offsetof(Sample, mode), .size = 1, .bitMask = 0x0F, .name = "Low"},
      {.offset = offsetof(Sample, mode), .size = 1, .bitMask = 0xF0, .name = "High"},
      {.offset = offsetof(Sample, word),
       .size = sizeof(Sample::word),
       .text = true,
       .pairedOffset = offsetof(Sample, suffix),
       .pairedSize = sizeof(Sample::suffix),
       .name = "Word"},
      {.offset = offsetof(Sample, stamp), .size = 1, .runState = true, .name = "Stamp"},
  };
  return fields;
}

// Takes in the bytes behind a string's length, which SameInField would pass over. A stray 'x' in
// the empty suffix must therefore be gone once the edited "Word" is copied with its pair.
std::string Bytes(const Sample& s) { return std::string(reinterpret_cast<const char*>(&s), sizeof s); }

// What the tables of the records do not show: a field of several bits, a
// paired range that counts by its characters, and a run-state field.
TEST(RecordFields, MergeKeepsBothSidesPerFieldAndLeavesTheRunStateAlone) {
  using Patch = std::function<void(Sample&)>;
  struct Case {
    const char* what;
    Patch theirs, mine;
    std::vector<std::string> conflicts;
    Patch keptTheirs, keptMine;  // on the loaded record: the merge without and with edited winning
  } cases[] = {
      {"two bit groups of one byte", [](Sample& s) { s.mode |= 0x01; }, [](Sample& s) { s.mode |= 0x30; }, {},
       [](Sample& s) { s.mode |= 0x31; }, [](Sample& s) { s.mode |= 0x31; }},
      {"one bit group two ways", [](Sample& s) { s.mode |= 0x01; }, [](Sample& s) { s.mode |= 0x02; }, {"Low"},
       [](Sample& s) { s.mode |= 0x01; }, [](Sample& s) { s.mode |= 0x02; }},
      {"the paired range is part of its field", [](Sample& s) { s.suffix.assign("s"); },
       [](Sample& s) { s.word.assign("Ort"); }, {"Word"}, [](Sample& s) { s.suffix.assign("s"); },
       [](Sample& s) { s.word.assign("Ort"); }},
      {"the paired range counts by its characters", [](Sample& s) { s.suffix.chars[0] = 'x'; },
       [](Sample& s) { s.word.assign("Ort"); }, {}, [](Sample& s) { s.word.assign("Ort"); },
       [](Sample& s) { s.word.assign("Ort"); }},
      {"the run state is never merged", [](Sample& s) { s.stamp = 1; }, [](Sample& s) { s.stamp = 2; }, {},
       [](Sample& s) { s.stamp = 1; }, [](Sample& s) { s.stamp = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sample loaded{};
    // Both bit groups start out non-zero, so a lost group would show. In the first case stored is
    // 0x89 and edited 0xB8, and the merge must give 0xB9.
    loaded.mode = 0x88;
    loaded.word.assign("Tag");
    Sample stored = loaded, edited = loaded;
    c.theirs(stored);
    c.mine(edited);
    std::vector<std::string> names;
    for (size_t f : ConflictingChanges(SampleFields(), RecordBytes(loaded), RecordBytes(stored), RecordBytes(edited)))
      names.push_back(SampleFields()[f].name);
    EXPECT_EQ(names, c.conflicts);
    for (bool editedWins : {false, true}) {
      // The merge works in place on the stored record, while the expected one is built from the
      // loaded record by its own patch.
      Sample merged = stored, expected = loaded;
      (editedWins ? c.keptMine : c.keptTheirs)(expected);
      std::vector<size_t> conflicts =
          MergeChanges(SampleFields(), RecordBytes(loaded), RecordBytes(edited), RecordBytes(merged), editedWins);
      // The conflicts are the same whether or not the edited side wins.
      EXPECT_EQ(conflicts.size(), c.conflicts.size());
      EXPECT_EQ(Bytes(merged), Bytes(expected)) << "edited wins: " << editedWins;
    }
  }
}

}  // namespace
