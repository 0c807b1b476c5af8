// A mini-brot found inside an exact square view: the lowest period whose nucleus the view holds
// (by the box period of its corners), the nucleus by Newton's method in MPFR, its size estimate,
// and a view that frames it, all as exact decimal texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A view to search: X, Y the lower-left corner and SIDE its width and height, decimal numbers as
// ReadExactDecimal takes them, SIDE above 0.
struct TFindView {
  std::string X, Y, Side;
};

struct TMiniBrot {
  std::int64_t Period = 0;
  // The nucleus: the c with z_Period(c) = 0, written with Digits places after the point.
  std::string NucleusX, NucleusY;
  // The size estimate 1 / |b l^2| (mini_brot.cpp), with 4 significant digits.
  std::string Size;
  // log2 of the size estimate, for comparisons.
  double SizeLog2 = 0;
  // The turn of the complex estimate 1 / (b l^2), in radians: the mini-brot is about the whole
  // set turned by it and shrunk by the size, c = nucleus + size e^(i SizeTurn) w for w in the set.
  double SizeTurn = 0;
  // A view that frames the mini-brot: SIDE about 4 sizes (two significant digits), centred on the
  // nucleus as written above, its corner exact.
  TFindView Framed;
  // The limit the framed view is worth rendering at: FrameLimitPeriods times the period, at least
  // 1000, at most 2^31 - 1.
  std::int32_t FrameLimit = 0;
  // The precision the nucleus was fixed at, in bits.
  std::int64_t Precision = 0;
};

inline constexpr std::int64_t FrameLimitPeriods = 100;

enum class TFindFault {
  BadView,     // a text is not a decimal number, or SIDE is not above 0
  NoPeriod,    // no period up to the limit: the corners' quadrilateral never surrounds 0
  Escaped,     // a corner's orbit left every bound first: the view lies outside the set
  NoSettle,    // Newton's steps did not settle within their bound
  Outside,     // they settled on a nucleus far outside the view
  NotDeeper,   // a nested search found only mini-brots no smaller than the last
  TooPrecise,  // fixing the nucleus would take over 4 times the view's bits, or MaxFindPrecision
};

// The message for a fault, after "no mini-brot found: ".
std::string FindFaultText(TFindFault Fault);

struct TFindFailure {
  TFindFault Fault;
  std::int64_t Period = 0;  // the box period, when one was found
};

using TFindResult = std::variant<TMiniBrot, TFindFailure>;

inline constexpr std::int64_t MaxFindPrecision = 100000;

// The box period of View up to Limit: the first n from First on whose quadrilateral of the four
// corners' z_n surrounds 0, skipping the multiples of Skip (0: none). 0 when none up to Limit;
// -1 when a corner's orbit passed 2^64 first (with Skip, a nested search: 2^(2^60)).
std::int64_t BoxPeriod(const TFindView& View, std::int64_t Limit, std::int64_t First = 1,
                       std::int64_t Skip = 0);

// The mini-brot of the lowest box period in View up to Limit.
TFindResult FindMiniBrot(const TFindView& View, std::int64_t Limit);

// Depth nested mini-brots: the first in View, each next one in the view centred on the last
// nucleus whose side is the geometric mean of the last size and the last view's side, of a
// higher period and a smaller size. Stops at the first failure, which ends the list.
std::vector<TFindResult> FindNested(const TFindView& View, std::int64_t Limit, int Depth);

// z_n(C) for n = Period, 1 to Period - 1 at Bits, from the decimal texts Cx, Cy: |z_n| as log2
// (-infinity when 0). For the checks of a nucleus by its definition.
std::vector<double> OrbitLog2(std::string_view Cx, std::string_view Cy, std::int64_t Period,
                              std::int64_t Bits);
