// The shadow bound's formulas (shadow_bound.h) over any type with + and *: double, and the vectors
// of every instruction set. Included once in the namespace of each target, so it has no guard and
// names nothing outside itself.

// The bound's formulas over V: double, or a vector of doubles with its operators, the constants
// given as V so that a vector unit holds them in registers.
template <class V>
struct TShadowStep {
  V Raise;
  V Floor;
  V Units;
  V Spare;

  // An upper bound of |v| from Root = fl(sqrt(S)).
  V Modulus(const V& Root) const { return Root * Raise + Floor; }

  // E_(n+1) from E_n, M >= |v_n| and the point's PointTerm.
  V Next(const V& E, const V& M, const V& Point) const {
    const V g = M + E;
    return (E * (M + g) + Units * (g * g + Point)) * Spare;
  }
};
