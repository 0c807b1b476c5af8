// The program finds the instruction sets this processor runs by itself, without Highway's library
// (decision 49). Linked here, that library must find the same ones among those the vector code is
// built for, so that the dispatch chooses what Highway's own would: on this processor, and under
// the emulated older ones that tests/CMakeLists.txt runs this on.
#include "core/vector_targets.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstdint>
#include <string>

namespace {

// The targets of a set, by Highway's names, best first.
std::string Names(std::int64_t Targets) {
  std::string names;
  for (std::int64_t rest = Targets; rest != 0; rest &= rest - 1) {
    names += names.empty() ? "" : " ";
    names += hwy::TargetName(rest & -rest);
  }
  return names.empty() ? "none" : names;
}

// The target the dispatch runs on, given the supported ones: the best built, else the static one.
std::int64_t Chosen(std::int64_t Supported) {
  const std::int64_t usable = Supported & HWY_TARGETS;
  return usable != 0 ? usable & -usable : HWY_STATIC_TARGET;
}

TEST(VectorTargets, AreThoseThatHighwaysLibraryFinds) {
  const std::int64_t ours = DetectVectorTargets();
  const std::int64_t highways = hwy::SupportedTargets();
  // The fallbacks without vectors are Highway's library's own choice and always run.
  const std::int64_t vectors = HWY_TARGETS & ~(HWY_SCALAR | HWY_EMU128);
  EXPECT_EQ(Names(ours & vectors), Names(highways & vectors));
  EXPECT_EQ(Names(Chosen(ours)), Names(Chosen(highways)));
  EXPECT_NE(ours & HWY_STATIC_TARGET, 0) << "the static target runs everywhere";
  EXPECT_EQ(ours & ~HWY_TARGETS, 0) << Names(ours & ~HWY_TARGETS) << " are not built";
}

}  // namespace
