// The merge of a user record: a loaded record, and the stored and the edited
// record made from it by patches (some to both sides alike). The result holds
// every field the sysop changed and every other field as stored, or the field
// is reported as a conflict and then holds the stored value (or the edited one
// when the sysop said "Mine"); no byte comes from anywhere else.
#include <algorithm>
#include <cstring>

#include "fuzz_os.h"
#include "userbase/user_merge.h"

namespace {

// Patches after the loaded record: a byte for whom (bit 0 stored, bit 1
// edited, both: the same change on both sides), two for the offset, one for
// the length, then the bytes.
void ApplyPatches(const uint8_t* data, size_t size, UserRecord& stored, UserRecord& edited) {
  uint8_t* targets[2] = {reinterpret_cast<uint8_t*>(&stored), reinterpret_cast<uint8_t*>(&edited)};
  size_t at = 0;
  while (at + 4 <= size) {
    uint8_t whom = data[at];
    size_t offset = (static_cast<size_t>(data[at + 1]) << 8 | data[at + 2]) % sizeof(UserRecord);
    size_t length = data[at + 3] % 16 + 1;
    at += 4;
    if (length > size - at) length = size - at;
    if (length > sizeof(UserRecord) - offset) length = sizeof(UserRecord) - offset;
    for (int side = 0; side < 2; ++side)
      if (whom & (1 << side)) std::memcpy(targets[side] + offset, data + at, length);
    at += length;
  }
}

void CheckMerge(const UserRecord& loaded, const UserRecord& stored, const UserRecord& edited, bool editedWins) {
  const std::vector<size_t> conflicts = ConflictingFields(loaded, stored, edited);
  const UserRecord merged = MergeUser(loaded, stored, edited, editedWins);
  const auto& fields = UserFields();
  for (size_t i = 0; i < fields.size(); ++i) {
    const UserField& f = fields[i];
    const bool sysop = !SameFieldValue(f, loaded, edited);
    const bool other = !SameFieldValue(f, loaded, stored);
    const bool conflict = std::find(conflicts.begin(), conflicts.end(), i) != conflicts.end();
    FuzzCheck(conflict == (sysop && other && !SameFieldValue(f, stored, edited)),
              "a conflict is a field both sides changed to different values");
    const UserRecord& want = sysop && (!conflict || editedWins) ? edited : stored;
    FuzzCheck(SameFieldValue(f, merged, want), "each field from the side it belongs to");
  }
  // Byte by byte, bit by bit: nothing but the stored or the edited record.
  const uint8_t *m = reinterpret_cast<const uint8_t*>(&merged), *s = reinterpret_cast<const uint8_t*>(&stored),
                *e = reinterpret_cast<const uint8_t*>(&edited);
  for (size_t b = 0; b < sizeof(UserRecord); ++b)
    FuzzCheck(((m[b] ^ s[b]) & (m[b] ^ e[b])) == 0, "every bit from one of the two records");
  if (editedWins)
    FuzzCheck(ConflictingFields(loaded, merged, edited).empty(), "after Mine the sysop's values are all there");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzInput();
  UserRecord loaded;
  std::memset(&loaded, 0, sizeof loaded);
  size_t take = size < sizeof loaded ? size : sizeof loaded;
  std::memcpy(&loaded, data, take);
  UserRecord stored = loaded, edited = loaded;
  ApplyPatches(data + take, size - take, stored, edited);
  CheckMerge(loaded, stored, edited, false);
  CheckMerge(loaded, stored, edited, true);
  // Who a user is does not depend on what else changed.
  UserRecord renamed = edited;
  renamed.security ^= 1;
  FuzzCheck(SameUser(edited, renamed), "identity is the name and the first call only");
  FuzzCheck(SameUser(loaded, loaded), "a user is itself");
  return 0;
}
