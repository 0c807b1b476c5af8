// Brent's cycle detection over the states of one orbit, looked at every Interval passes: it tells
// when a state repeats a saved one, or comes back close to it; computing the states, and what a
// repeat or a return means, is left to the caller.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

// A state that came back close to the saved one: Lag passes after it, with both parts within Gap
// of the saved ones.
template <class T>
struct TNearReturn {
  std::int32_t Lag = 0;
  T Gap{};
};

enum class TLookResult { None, Near, Repeat };

// |x|, in one instruction where T is a built-in type.
template <class T>
T Magnitude(const T& x) {
  if constexpr (std::is_floating_point_v<T>) {
    return std::fabs(x);
  } else {
    return x < T(0) ? -x : x;
  }
}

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

  // How close both parts must come back to count as a return. Chaotic orbits come that close in
  // both parts about once in a million looks, so a return is a strong hint of an attracting cycle.
  static constexpr double NearGap = 0x1p-10;

  // Begins an orbit whose state after 0 passes is (Zr, Zi).
  void Start(const T& Zr, const T& Zi) {
    SavedR_ = Zr;
    SavedI_ = Zi;
    SavedAt_ = 0;
    Span_ = Interval;
  }

  // Looks at the state (Zr, Zi) after Count passes. Repeat when it equals, as values, the saved
  // state, so that the orbit repeats itself from there; Near when both parts lie within NearGap of
  // the saved ones, LastReturn then telling how far and how long ago. Unless it repeats, the state
  // is then saved when Span passes have run since the last save, and the span doubles.
  TLookResult Look(const T& Zr, const T& Zi, std::int32_t Count) {
    TLookResult result = TLookResult::None;
    const T gap = NearGap;
    const T dr = Zr - SavedR_;
    if (Magnitude(dr) <= gap) {
      if (Zr == SavedR_ && Zi == SavedI_) return TLookResult::Repeat;
      const T di = Zi - SavedI_;
      if (Magnitude(di) <= gap) {
        result = TLookResult::Near;
        Return_.Lag = Count - SavedAt_;
        Return_.Gap = std::max(Magnitude(dr), Magnitude(di));
      }
    }
    if (Count - SavedAt_ >= Span_) {
      SavedR_ = Zr;
      SavedI_ = Zi;
      SavedAt_ = Count;
      Span_ = std::min(2 * Span_, MaxSpan);
    }
    return result;
  }

  // The return that the last look reporting Near saw.
  const TNearReturn<T>& LastReturn() const { return Return_; }

  // Looks at the state (Zr, Zi) after Count passes as Look does; true when it repeats.
  bool Repeats(const T& Zr, const T& Zi, std::int32_t Count) {
    return Look(Zr, Zi, Count) == TLookResult::Repeat;
  }

 private:
  T SavedR_{};
  T SavedI_{};
  std::int32_t SavedAt_ = 0;
  std::int32_t Span_ = Interval;
  TNearReturn<T> Return_;
};
