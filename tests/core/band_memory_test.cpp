#include "core/band_memory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "tests/support/test_names.h"

namespace {

std::size_t PageBytes() {
  return std::size_t(sysconf(_SC_PAGESIZE));
}

// How many of the pages under the first Bytes of Memory are resident.
std::size_t ResidentPages(const void* Memory, std::size_t Bytes) {
  const std::size_t pages = (Bytes + PageBytes() - 1) / PageBytes();
  std::vector<unsigned char> resident(pages);
  if (mincore(const_cast<void*>(Memory), Bytes, resident.data()) != 0) return std::size_t(-1);
  std::size_t count = 0;
  for (const unsigned char page : resident) count += page & 1u;
  return count;
}

// Whether this system makes memory resident when asked (an emulator may take the advice and do
// nothing).
bool PopulatesOnAdvice() {
#ifdef MADV_POPULATE_WRITE
  const std::size_t bytes = 4 * PageBytes();
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return false;
  const bool populated =
      madvise(memory, bytes, MADV_POPULATE_WRITE) == 0 && ResidentPages(memory, bytes) == 4;
  munmap(memory, bytes);
  return populated;
#else
  return false;
#endif
}

struct TMemoryCase {
  const char* Name;
  std::size_t Pixels;
};

const TMemoryCase MemoryCases[] = {
    {"one_pixel", 1},
    {"a_400_square_band", 400 * 400},
    {"one_large_page", LargePageBytes / sizeof(TColourValue)},
    {"a_million_and_three", (std::size_t(1) << 20) + 3},
};

class BandMemoryTest : public ::testing::TestWithParam<TMemoryCase> {};

// Every pixel can be written and read back, whatever the size; memory of a large page or more
// starts on a large page's boundary, so that the system can back it with large pages.
TEST_P(BandMemoryTest, HoldsEveryPixelAndStartsOnALargePageWhenLarge) {
  const std::size_t pixels = GetParam().Pixels;
  for (const bool resident : {false, true}) {
    const TBandMemory memory = AllocateBandMemory(pixels, resident);
    ASSERT_NE(memory, nullptr);
    for (std::size_t i = 0; i < pixels; ++i) memory[i] = TColourValue(i * 2654435761u);
    for (std::size_t i = 0; i < pixels; ++i)
      ASSERT_EQ(memory[i], TColourValue(i * 2654435761u)) << "pixel " << i;
    if (pixels * sizeof(TColourValue) >= LargePageBytes) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory.get()) % LargePageBytes, 0u);
    }
  }
}

// Asked to, the memory is resident before anything is written, so that a band's colours never
// wait on page faults; otherwise nothing of it is resident until written, so that a slot a
// picture never fills costs nothing.
TEST_P(BandMemoryTest, IsResidentExactlyWhenAsked) {
  const std::size_t bytes = GetParam().Pixels * sizeof(TColourValue);
  const std::size_t pages = (bytes + PageBytes() - 1) / PageBytes();
  const TBandMemory lazy = AllocateBandMemory(GetParam().Pixels, false);
  EXPECT_EQ(ResidentPages(lazy.get(), bytes), 0u);
  if (!PopulatesOnAdvice()) GTEST_SKIP() << "this system does not make memory resident on advice";
  const TBandMemory resident = AllocateBandMemory(GetParam().Pixels, true);
  EXPECT_EQ(ResidentPages(resident.get(), bytes), pages);
}

INSTANTIATE_TEST_SUITE_P(Cases, BandMemoryTest, ::testing::ValuesIn(MemoryCases), CaseName());

}  // namespace
