// Whether a deep picture's reference orbit fits: a limit whose orbit of (limit + 1) states, two
// doubles each, fits in the memory given is taken, one byte more is refused with the sizes.
#include "cli/deep_numbers.h"

#include <gtest/gtest.h>

namespace {
TEST(ReferenceFault, TheOrbitMustFitInTheMemoryGiven) {
  // 2^20 passes: (2^20 + 1) * 16 bytes, 16 MiB and 16 bytes.
  constexpr std::int32_t limit = 1 << 20;
  constexpr std::uint64_t bytes = (std::uint64_t{limit} + 1) * 16;
  EXPECT_EQ(ReferenceFault(limit, bytes), std::nullopt);
  EXPECT_EQ(ReferenceFault(limit, bytes - 1),
            "not enough memory for a deep picture at a limit of 1048576: its reference orbit "
            "takes 17 MiB, more than the 16 MiB (half of the memory this program may have)");
  // The memory a program may have is below the machine's and above nothing.
  EXPECT_GT(ReferenceMemory(), 0u);
}
}  // namespace
