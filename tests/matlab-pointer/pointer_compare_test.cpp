// == and ~= through eq and ne.
#include <cstdint>

#include "pointer_session.h"

namespace {

using PointerCompare = PointerSession;

// Given by eq and ne whenever an operand is neither a pointer nor a scalar double 0.
constexpr const char* kNotComparable =
    "Both inputs must be pointers or one of them is pointer and other is scalar 0 (= NULL)";

// Dup and a pointer made from a pointer share the box and compare equal. A second pointer to the
// same struct, or CopyOf, does not. Every null pointer equals every other null pointer and the
// double 0, including -0.0.
TEST_F(PointerCompare, ComparesPointersByBoxAndNullPointersAsEqual) {
  mxArray* s = Struct({{"x", Num(1)}});
  mxArray* bound = NewPointer(s);
  mxArray* other = NewPointer(s);
  mxArray* null = NewPointer();
  mxArray* other_null = NewPointer();
  struct Case {
    const mxArray* a;
    const mxArray* b;
    bool equal;
  } cases[] = {
      {bound, bound, true},
      {bound, Dup(bound), true},
      {bound, NewPointer(bound), true},
      {bound, other, false},
      {bound, CopyOf(bound), false},
      {null, null, true},
      {null, other_null, true},
      {bound, null, false},
      {null, bound, false},
      {bound, Num(0), false},
      {null, Num(0), true},
      {Num(0), null, true},
      {Num(0), bound, false},
      {null, Num(-0.0), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Eq(c.a, c.b), c.equal);
    EXPECT_EQ(Ne(c.a, c.b), !c.equal);
  }
}

TEST_F(PointerCompare, FreedPointerEqualsZeroAndEveryCopy) {
  mxArray* p = NewPointer(Struct({{"x", Num(1)}}));
  mxArray* q = Dup(p);
  Free(p);
  // Both p and q are null after the free, so they equal 0, each other and a new null pointer.
  EXPECT_TRUE(Eq(p, Num(0)));
  EXPECT_FALSE(Ne(p, Num(0)));
  EXPECT_TRUE(Eq(p, q));
  EXPECT_TRUE(Eq(q, NewPointer()));
}

TEST_F(PointerCompare, RefusesAnythingButAPointerOrTheDoubleZero) {
  mxArray* p = NewPointer();
  mxArray* zeros = Keep(mxCreateDoubleMatrix(1, 2, mxREAL));
  mxArray* int8_zero = Keep(mxCreateNumericMatrix(1, 1, mxINT8_CLASS, mxREAL));
  // Nonzero, empty, 1 x 2 zeros, logical false, int8 zero, text and struct operands are each
  // refused.
  const mxArray* operands[] = {
      Num(1),
      Keep(mxCreateDoubleMatrix(0, 0, mxREAL)),
      zeros,
      Keep(mxCreateLogicalScalar(false)),
      int8_zero,
      Text("a"),
      Struct({{"x", Num(0)}}),
  };
  for (const char* method : {"eq", "ne"}) {
    for (const mxArray* operand : operands) {
      EXPECT_EQ(Error(method, {p, operand}), kNotComparable) << method;
      EXPECT_EQ(Error(method, {operand, p}), kNotComparable) << method;
    }
    // Two zeros with no pointer between them are refused as well.
    EXPECT_EQ(Error(method, {Num(0), Num(0)}), kNotComparable) << method;
  }
}

}  // namespace
