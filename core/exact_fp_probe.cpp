// Run by the build after the core is built, and compiled as the core is: fails (exit status 1)
// where the compiler fuses a multiply and an add that the source writes apart. Such contraction
// rounds once where every proof of the core counts two roundings, and no compiler says in its
// predefined macros whether it contracts (fast-math it does announce: shadow_bound.h checks that).
#include <cstdio>

namespace {

// With A = B = 1 + 2^-30 and C = -(1 + 2^-29), the product's rounding drops its 2^-60 and the sum
// is 0; fused, the 2^-60 is kept.
double MulThenAdd(double A, double B, double C) {
  return A * B + C;
}

#if defined(__x86_64__) || defined(__i386__)
// The vector code of AVX2 and above is compiled with FMA, which the baseline lacks.
__attribute__((target("fma"))) double MulThenAddWithFma(double A, double B, double C) {
  return A * B + C;
}
#endif

}  // namespace

int main() {
  // Read at run time, so that the compiler cannot fold the sums.
  volatile double one = 1 + 0x1p-30;
  volatile double minusSquare = -(1 + 0x1p-29);
  bool fused = MulThenAdd(one, one, minusSquare) != 0;
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("fma")) fused = fused || MulThenAddWithFma(one, one, minusSquare) != 0;
#endif
  if (fused) {
    std::fprintf(stderr,
                 "The compiler fuses multiplies and adds: build the core with -ffp-contract=off\n");
    return 1;
  }
  return 0;
}
