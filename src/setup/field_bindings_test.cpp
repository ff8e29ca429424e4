#include "setup/field_bindings.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Bindings beyond what a menu item's byte holds name nothing, instead of
// wrapping round onto another field's number.
TEST(RegisterBinding, NumbersStayInTheItemsByteAndTheOverflowIsTold) {
  std::set<int> numbers;
  int zeros = 0;
  for (size_t offset = 0; offset < 300; ++offset) {
    int binding = RegisterBinding({BoundRecord::kConfig, offset, 1});
    if (binding == 0) {
      ++zeros;
      continue;
    }
    EXPECT_GE(binding, 128);
    EXPECT_LE(binding, 255);
    EXPECT_TRUE(numbers.insert(binding).second) << binding;
    EXPECT_EQ(RegisterBinding({BoundRecord::kConfig, offset, 1}), binding);
  }
  // The menu table has bound its own members already; the rest of the room is ours.
  EXPECT_LE(numbers.size(), 128u);
  EXPECT_GT(numbers.size(), 0u);
  EXPECT_EQ(numbers.size() + static_cast<size_t>(zeros), 300u);
  EXPECT_TRUE(RegisteredBindingsOverflowed());
  EXPECT_EQ(TargetOf(0).data, nullptr);
}

}  // namespace
