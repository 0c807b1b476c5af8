/*
 * Reads a view's X, Y and SIDE within a deep picture's bounds, tells whether its picture must be
 * drawn deep, settles its precision, and checks that its reference orbit fits in memory.
 * ReadDeepViewNumbers comes first, and its TViewNumbers feed IsDeepView and then DeepNumbersOf,
 * whose precision comes from the caller or from DefaultPrecision. ReferenceMemory gives the budget
 * that ReferenceFault measures a limit's orbit against. Each function returns its fault as text
 * rather than stopping.
 */
#include "cli/deep_numbers.h"

#include <gmp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "core/deep/deep_view.h"
#include "core/deep/exact_decimal.h"
#include "core/quoted.h"

namespace {
// Indexed alongside texts in ReadDeepViewNumbers, so that a fault names the word it comes from.
constexpr const char* Names[] = {"X", "Y", "SIDE"};

// Reads into a scratch rational only to learn whether ReadExactDecimal accepts the text; the value
// is cleared before returning.
bool ExactlyReadable(std::string_view Text) {
  mpq_t value;
  mpq_init(value);
  const bool read = ReadExactDecimal(Text, value);
  mpq_clear(value);
  return read;
}

// Rounded up, or down, to whole MiB.
std::string Mebibytes(std::uint64_t Bytes, bool Up) {
  // Example: 3 MiB and 1 byte gives 4 MiB rounded up and 3 MiB rounded down.
  return std::to_string((Bytes >> 20) + (Up && (Bytes & ((1u << 20) - 1)) != 0)) + " MiB";
}
}  // namespace

TViewNumbers ReadDeepViewNumbers(std::string_view X, std::string_view Y, std::string_view Side) {
  const std::string_view texts[] = {X, Y, Side};
  for (int i = 0; i < 3; ++i) {
    // Length is checked before any reading, so an overlong text is named by its size and never
    // quoted or parsed.
    if (texts[i].size() > MaxDeepDigits) {
      TViewNumbers refused;
      refused.Fault = std::string(Names[i]) + ": a number of " + std::to_string(texts[i].size()) +
                      " characters, above the most a view's number may have, " +
                      std::to_string(MaxDeepDigits);
      return refused;
    }
  }
  TViewNumbers read = ReadViewNumbers(X, Y, Side, TViewUse::Picture);
  // Only a SIDE too small for a double stopped the reading: X and Y were read, and a SIDE above
  // 0 is a deep picture's. One below 0 is refused as any negative SIDE is.
  if (!read.Fault.empty() && read.Side.Fault == TNumberFault::None && read.Side.RoundedToZero) {
    read.Fault.clear();
    if (read.Side.Decimal.front() == '-')
      read.Fault = "SIDE: " + Quoted(Side) + " is not greater than 0";
  }
  if (!read.Fault.empty()) return read;
  for (int i = 0; i < 3; ++i) {
    // Runs only once the plane's reader has accepted all three, so this fault is the exponent
    // bound alone.
    if (!ExactlyReadable(texts[i])) {
      read.Fault = std::string(Names[i]) + ": " + Quoted(texts[i]) +
                   " is too far from 1: its exponent passes 10^" +
                   std::to_string(MaxDecimalExponent) + " either way";
      return read;
    }
  }
  return read;
}

bool IsDeepView(const TViewNumbers& Numbers, std::int32_t Width, std::int32_t Height,
                bool PrecisionGiven) {
  // A SIDE that rounds to 0 as a double can only be drawn deep.
  return PrecisionGiven || Numbers.Side.Value == 0 ||
         NeighboursShareCoordinates(Numbers.Region(), Width, Height);
}

std::variant<TDeepNumbers, std::string> DeepNumbersOf(const TViewNumbers& Numbers,
                                                      std::int32_t Width, std::int32_t Height,
                                                      std::optional<std::int32_t> Given) {
  TDeepNumbers deep{Numbers.X.Decimal, Numbers.Y.Decimal, Numbers.Side.Decimal, 0};
  if (Given) {
    deep.Precision = *Given;
    return deep;
  }
  const std::optional<std::int64_t> bits =
      DefaultPrecision(deep.X, deep.Y, deep.Side, Width, Height);
  // When DefaultPrecision gives no number, the message says "more" bits.
  if (!bits || *bits > MaxPrecision) {
    return "telling this view's pixels apart takes a precision of " +
           (bits ? std::to_string(*bits) : std::string("more")) + " bits, above the most, " +
           std::to_string(MaxPrecision) + "; choose one with --precision BITS (" +
           std::to_string(MinPrecision) + " to " + std::to_string(MaxPrecision) + ")";
  }
  deep.Precision = std::int32_t(*bits);
  return deep;
}

std::uint64_t ReferenceMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  std::uint64_t memory =
      pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize) : UINT64_MAX;
  rlimit space{};
  // A finite RLIMIT_AS below physical memory caps the budget; a failed sysconf leaves UINT64_MAX
  // for it to cap.
  if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY)
    memory = std::min<std::uint64_t>(memory, space.rlim_cur);
  // Example: 16 GiB physical and an 8 GiB address-space limit give 8 GiB, returned as 4 GiB.
  return memory / 2;
}

std::optional<std::string> ReferenceFault(std::int32_t Limit, std::uint64_t Memory) {
  const std::uint64_t bytes = ReferenceBytes(Limit);
  // The orbit's size is rounded up and the budget down, so the two never read as equal when it
  // does not fit.
  if (bytes <= Memory) return std::nullopt;
  return "not enough memory for a deep picture at a limit of " + std::to_string(Limit) +
         ": its reference orbit takes " + Mebibytes(bytes, true) + ", more than the " +
         Mebibytes(Memory, false) + " (half of the memory this program may have)";
}
