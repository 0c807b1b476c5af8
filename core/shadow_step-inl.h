// The shadow bound's formulas (shadow_bound.h) over any type with -, * and MulAdd: double, and the
// vectors of every instruction set. Included once in the namespace of each target, so it has no
// guard and names nothing outside itself.

// The constants are given as V, so that a vector unit holds them in registers. MulAdd(a, b, c) is
// a * b + c rounded once where the unit fuses it, twice elsewhere; the argument allows either.
template <class V>
struct TShadowStep {
  V TwiceRaise;
  V StretchFloor;
  V Spare;
  V Bound;

  // M2 >= (2 |v| + U) Spare, from an upper bound Root of sqrt(S).
  V TwiceModulus(const V& Root) const { return MulAdd(Root, TwiceRaise, StretchFloor); }

  // E_(n+1) from E_n, M2 and the column's ColumnUnits. The path from E_n to E_(n+1), which every
  // pass waits on, is two fused operations long.
  V Next(const V& E, const V& M2, const V& Units) const {
    return MulAdd(E, MulAdd(E, Spare, M2), Units);
  }

  // A pass whose double sum S lies below this, E being the E_(n+1) computed in that pass, does not
  // fire in double-extended either.
  V NoEscapeBelow(const V& E) const { return Bound - E; }
};
