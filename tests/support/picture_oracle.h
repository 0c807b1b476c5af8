// The picture every renderer is held to, PixelColour pixel by pixel over the plane mapping, and
// a comparison of two pictures that says where they first differ.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/escape.h"
#include "core/region.h"

// PixelColour over the mapping for a picture Pixels pixels square (the window's by default),
// column-major as the render engine keeps its pictures.
std::vector<TColourValue> OraclePicture(const TRegion& Region, std::int32_t Limit,
                                        std::int32_t Pixels = PictureSize);

// Expects two column-major pictures Pixels pixels square to hold the same colours. A failure
// counts the differing pixels and names the first, so that it says where to look; What tells
// which of a test's pictures it was.
void ExpectSamePicture(const std::vector<TColourValue>& Expected,
                       const std::vector<TColourValue>& Actual, const std::string& What,
                       std::int32_t Pixels = PictureSize);
