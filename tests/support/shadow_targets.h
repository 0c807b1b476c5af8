// Runs a check once on each instruction set the shadow kernel is built for and this processor
// runs, so that every target's vector code is held to the same colours; what to check is left to
// the caller.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/shadow_kernel.h"

// Calls Check(name) with the shadow restricted to each target in turn, then lets it choose the
// best again.
template <class TCheck>
void ForEachShadowTarget(TCheck Check) {
  for (const std::int64_t target : ShadowTargets()) {
    RestrictShadowTarget(target);
    SCOPED_TRACE(std::string("shadow on ") + ShadowTargetName(target));
    Check(std::string(ShadowTargetName(target)));
  }
  RestrictShadowTarget(0);
}
