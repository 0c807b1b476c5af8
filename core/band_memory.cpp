#include "core/band_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <new>

void TBandMemoryUnmap::operator()(TColourValue* Colours) const {
  munmap(Colours, Bytes);
}

TBandMemory AllocateBandMemory(std::size_t Pixels, bool Resident) {
  const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
  const std::size_t bytes =
      (std::max<std::size_t>(Pixels, 1) * sizeof(TColourValue) + page - 1) / page * page;
  // Mapped with a large page's room to spare, so that the large pages can start on a boundary.
  const std::size_t large = bytes >= LargePageBytes ? LargePageBytes : 0;
  const std::size_t mapped = bytes + large;
  void* map = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) throw std::bad_alloc();
  auto* base = static_cast<unsigned char*>(map);
  unsigned char* start = base;
  if (large != 0) {
    // The room before the boundary and after the colours goes back to the system.
    start = base + (LargePageBytes - reinterpret_cast<std::uintptr_t>(base) % LargePageBytes) %
                       LargePageBytes;
    if (start != base) munmap(base, std::size_t(start - base));
    const std::size_t after = std::size_t(base + mapped - (start + bytes));
    if (after != 0) munmap(start + bytes, after);
#ifdef MADV_HUGEPAGE
    madvise(start, bytes / LargePageBytes * LargePageBytes, MADV_HUGEPAGE);
#endif
  }
#ifdef MADV_POPULATE_WRITE
  // Older systems refuse the advice; the memory then becomes resident as it is written.
  if (Resident) madvise(start, bytes, MADV_POPULATE_WRITE);
#else
  (void)Resident;
#endif
  return TBandMemory(reinterpret_cast<TColourValue*>(start), TBandMemoryUnmap{bytes});
}
