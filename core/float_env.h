// Sets the floating-point environment of the calling thread: double-extended precision, rounding
// to nearest, every hardware exception masked.
#pragma once

void SetFloatEnvironment();
