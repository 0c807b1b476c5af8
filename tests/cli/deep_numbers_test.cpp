// Whether a deep picture's reference orbit fits: a limit whose orbit (ReferenceBytes) fits in the
// memory given is taken; one byte less memory and it is refused, with the sizes in MiB, the
// orbit's rounded up and the memory's down.
#include "cli/deep_numbers.h"

#include <gtest/gtest.h>

#include "core/deep/deep_view.h"

namespace {
TEST(ReferenceFault, TheOrbitMustFitInTheMemoryGiven) {
  // 2^20 passes: a whole number of MiB and a few bytes more, one state for z_0.
  constexpr std::int32_t limit = 1 << 20;
  const std::uint64_t bytes = ReferenceBytes(limit);
  const std::uint64_t whole = bytes >> 20;
  ASSERT_NE(bytes % (1 << 20), 0u);
  EXPECT_EQ(ReferenceFault(limit, bytes), std::nullopt);
  EXPECT_EQ(ReferenceFault(limit, bytes - 1),
            "not enough memory for a deep picture at a limit of 1048576: its reference orbit "
            "takes " +
                std::to_string(whole + 1) + " MiB, more than the " + std::to_string(whole) +
                " MiB (half of the memory this program may have)");
  // The memory a program may have is below the machine's and above nothing.
  EXPECT_GT(ReferenceMemory(), 0u);
}
}  // namespace
