// Memory for a band of colours: mapped whole, in the processor's large pages where the system
// offers them, and made resident at once.
#pragma once

#include <cstddef>
#include <memory>

#include "core/escape.h"

// Unmaps what AllocateBandMemory mapped.
struct TBandMemoryUnmap {
  std::size_t Bytes = 0;
  void operator()(TColourValue* Colours) const;
};

using TBandMemory = std::unique_ptr<TColourValue[], TBandMemoryUnmap>;

// The size of the large pages asked for: 2 MiB on x86-64, and on 64-bit ARM with 4 KiB pages.
inline constexpr std::size_t LargePageBytes = std::size_t(2) << 20;

// Memory for Pixels colours, uncleared. Every band of a picture is written into memory like
// this, and memory becomes resident only as it is first written: in 4 KiB pages, a band of a
// million pixels takes a thousand page faults, each a trap into the system that zeroes a page,
// and under a hypervisor they cost more than colouring the band where its points escape at once.
// The whole large pages of the memory are therefore asked for as such (a hint the system may
// ignore; the rest stays in small pages, so that nothing unwritten becomes resident), and, when
// Resident, the memory is made resident now in one call rather than fault by fault.
TBandMemory AllocateBandMemory(std::size_t Pixels, bool Resident);
