// Brent's cycle detection over the states of one orbit, looked at every Interval passes: it tells
// when a state repeats a saved one; computing the states, and what a repeat means, is left to the
// caller.
#pragma once

#include <algorithm>
#include <cstdint>

template <class T>
class TCycleDetector {
 public:
  // Passes between two looks. The caller looks at counts of one residue class modulo Interval;
  // spans that are multiples of it keep every save on that class, so a period P is found once the
  // span reaches lcm(Interval, P).
  static constexpr std::int32_t Interval = 16;

  // The span doubles up to this and then stays, so that doubling never leaves 32 bits and, late
  // in a long orbit, a save still comes every MaxSpan passes.
  static constexpr std::int32_t MaxSpan = std::int32_t{1} << 29;

  // Begins an orbit whose state after 0 passes is (Zr, Zi).
  void Start(const T& Zr, const T& Zi) {
    SavedR_ = Zr;
    SavedI_ = Zi;
    SavedAt_ = 0;
    Span_ = Interval;
  }

  // Looks at the state (Zr, Zi) after Count passes; true when it equals, as values, the saved
  // state, so that the orbit repeats itself from there. Otherwise the state is saved when Span
  // passes have run since the last save, and the span doubles.
  bool Repeats(const T& Zr, const T& Zi, std::int32_t Count) {
    if (Zr == SavedR_ && Zi == SavedI_) return true;
    if (Count - SavedAt_ >= Span_) {
      SavedR_ = Zr;
      SavedI_ = Zi;
      SavedAt_ = Count;
      Span_ = std::min(2 * Span_, MaxSpan);
    }
    return false;
  }

 private:
  T SavedR_{};
  T SavedI_{};
  std::int32_t SavedAt_ = 0;
  std::int32_t Span_ = Interval;
};
