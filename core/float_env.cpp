#include "core/float_env.h"

#include <cfenv>
#if defined(__x86_64__) || defined(__i386__)
#include <fpu_control.h>
#endif

void SetFloatEnvironment() {
#if defined(__x86_64__) || defined(__i386__)
  // x87 control word 0x037F: 64-bit precision, round to nearest, all exceptions masked. The
  // exceptions stay masked because the C library and the window toolkit are not written for
  // trapping arithmetic; the one overflow the program cares about is checked in code.
  fpu_control_t word = _FPU_DEFAULT;
  _FPU_SETCW(word);
#endif
  std::fesetround(FE_TONEAREST);
}
