// One user record and one 30-day record as the files hold them: the sort
// keys of every kind, the packed texts, the day booking and the window sums.
#include <cstring>

#include "core/helpers.h"
#include "core/state.h"
#include "fuzz_os.h"
#include "userbase/user_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzInput();
  UserRecord user;
  ActivityRecord activity;
  std::memset(&user, 0, sizeof user);
  std::memset(&activity, 0, sizeof activity);
  size_t at = 0;
  auto take = [&](void* into, size_t length) {
    size_t got = size - at < length ? size - at : length;
    if (got) std::memcpy(into, data + at, got);
    at += got;
  };
  uint8_t params[3] = {};
  take(params, sizeof params);
  take(&user, sizeof user);
  take(&activity, sizeof activity);
  std::string_view text(reinterpret_cast<const char*>(data) + at, size - at);
  SysopName = std::string(text.substr(0, 35));

  for (int kind = -1; kind <= 16; ++kind) {
    SortKey key = MakeSortKey(user, kind, params[0] % 4);
    if (kind < 0 || kind > kSortLastDate) FuzzCheck(SortKeyValue(key.bytes) == 0, "unknown kind gives key 0");
  }
  // The packed letters live in the low bits only, and case does not count.
  for (int bits : {16, 32, 48}) {
    uint64_t key = PackSortText(text, bits);
    uint64_t high = ~((1ull << bits) - 1) & 0xFFFFFFFFFFFFull;
    FuzzCheck((key & high) == (0xFFFFFFFFFFFEull & high), "packed text stays in its bits");
    FuzzCheck(key == PackSortText(UpperCaseGerman(text), bits), "packing ignores case");
  }
  IsSysopUser(user);
  MakeUserIndexRecord(user);

  int days = static_cast<int8_t>(params[1]);
  struct ActivityWindowSums sums = ActivityWindowSums(activity, days);
  FuzzCheck(days > 0 || (sums.calls == 0 && sums.uploadsK == 0), "an empty window sums to 0");
  BookActivityDay(activity, user);
  sums = ActivityWindowSums(activity, 30);
  FuzzCheck(sums.uploadsK >= 0 && sums.downloadsK >= 0, "kilobyte sums never negative");
  FuzzCheck(activity.lastCalls == static_cast<uint16_t>(user.noCalls), "the day's totals are kept");
  return 0;
}
