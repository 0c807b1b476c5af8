// The three functions of Highway's library that its run-time dispatch calls, written here so that
// the program need not link the library: loading libhwy.so alone costs every process several
// milliseconds, as it times the processor's clock when it starts. Highway's headers do the rest.
#include "core/vector_targets.h"

#include <hwy/highway.h>

#include <atomic>
#include <cstdint>

namespace hwy {
namespace {

// The targets a test restricted the dispatch to; 0 for none.
std::atomic<std::int64_t> TargetsForTest{0};

}  // namespace

std::int64_t SupportedTargets() {
  const std::int64_t forTest = TargetsForTest.load(std::memory_order_relaxed);
  return forTest != 0 ? forTest : DetectVectorTargets();
}

void SetSupportedTargetsForTest(std::int64_t Targets) {
  TargetsForTest.store(Targets, std::memory_order_relaxed);
  GetChosenTarget().Update(SupportedTargets());
}

ChosenTarget& GetChosenTarget() {
  static ChosenTarget chosen;
  return chosen;
}

}  // namespace hwy
