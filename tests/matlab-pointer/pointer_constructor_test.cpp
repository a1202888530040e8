// The constructor and the object model: objects, boxes, targets and their addresses.
#include <cstring>

#include "pointer_session.h"

namespace {

using PointerConstructor = PointerSession;

// An object's address field holds the address of its box, and this helper turns that address back
// into the box array.
const mxArray* BoxOf(const mxArray* p) {
  return reinterpret_cast<const mxArray*>(PointerSession::AddressIn(p));
}

// A pointer made with no input gets a box of its own that holds address 0. It then compares equal
// to 0, is refused by ref, and adds exactly one persistent array.
TEST_F(PointerConstructor, NoInputMakesANullPointerWithItsOwnBox) {
  mxArray* p = NewPointer();
  EXPECT_TRUE(mxIsClass(p, "pointer"));
  EXPECT_TRUE(mxIsStruct(p));
  EXPECT_EQ(mxGetM(p), 1u);
  EXPECT_EQ(mxGetN(p), 1u);
  ASSERT_EQ(mxGetNumberOfFields(p), 1);
  EXPECT_STREQ(mxGetFieldNameByNumber(p, 0), "data");
  const mxArray* box = BoxOf(p);
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(mxIsClass(box, "pointer"));
  ASSERT_EQ(mxGetNumberOfFields(box), 1);
  EXPECT_STREQ(mxGetFieldNameByNumber(box, 0), "data");
  EXPECT_EQ(AddressIn(box), 0u);
  EXPECT_TRUE(Eq(p, Num(0)));
  EXPECT_EQ(Error("ref", {p, Text("x")}), "Pointer is NULL");
  EXPECT_EQ(MexPersistentArrayCount(), 1u);  // the box
}

// The target is a duplicate of s held as a persistent array, which is why the count is two: one
// for the box and one for the target.
TEST_F(PointerConstructor, StructInputBecomesAPersistentCopy) {
  mxArray* s = Struct({{"x", Num(1)}, {"name", Text("node")}});
  mxArray* original = Dup(s);
  mxArray* p = NewPointer(s);
  EXPECT_EQ(MexPersistentArrayCount(), 2u);  // box and target
  // Following two addresses, from the object to its box and from the box to its target, reaches
  // the struct itself.
  const mxArray* target = reinterpret_cast<const mxArray*>(AddressIn(BoxOf(p)));
  EXPECT_NE(target, s);
  EXPECT_TRUE(MexArraysEqual(target, original));
  // Changing s afterwards does not reach the target.
  mxSetField(s, 0, "x", mxCreateDoubleScalar(5));
  EXPECT_EQ(ScalarOf(Ref(p, "x")), 1.0);
  EXPECT_TRUE(MexArraysEqual(StructOf(p), original));
}

// Giving a pointer to the constructor reuses that pointer's box, so a put through q is seen
// through p.
TEST_F(PointerConstructor, PointerInputGivesAnotherReferenceToTheSameBox) {
  mxArray* p = NewPointer(Struct({{"x", Num(1)}}));
  std::size_t persistent = MexPersistentArrayCount();
  mxArray* q = NewPointer(p);
  EXPECT_EQ(MexPersistentArrayCount(), persistent);  // no new box, no new target
  EXPECT_EQ(AddressIn(q), AddressIn(p));
  EXPECT_TRUE(Eq(q, p));
  Put(q, "x", Num(7));
  EXPECT_EQ(ScalarOf(Ref(p, "x")), 7.0);
}

// The two boxes differ and so do their targets, so eq is false. Two null pointers still compare
// equal even though their boxes differ, because eq compares what the boxes hold and not where the
// boxes are.
TEST_F(PointerConstructor, EachCallMakesANewBox) {
  mxArray* s = Struct({{"x", Num(1)}});
  mxArray* p2 = NewPointer(s);
  mxArray* p3 = NewPointer(s);
  EXPECT_NE(AddressIn(p2), AddressIn(p3));
  EXPECT_FALSE(Eq(p2, p3));
  EXPECT_TRUE(Eq(NewPointer(), NewPointer()));
}

// The whole 1 x 3 array becomes the target, but ref and put reach only element 0.
TEST_F(PointerConstructor, StructArrayIsKeptWholeWhileRefAndPutReachTheFirstElement) {
  const char* names[1] = {"x"};
  mxArray* s = Keep(mxCreateStructMatrix(1, 3, 1, names));
  for (mwIndex i = 0; i < 3; ++i) {
    mxSetFieldByNumber(s, i, 0, mxCreateDoubleScalar(static_cast<double>(i + 1)));
  }
  mxArray* p = NewPointer(s);
  EXPECT_TRUE(MexArraysEqual(StructOf(p), s));
  EXPECT_EQ(ScalarOf(Ref(p, "x")), 1.0);
  Put(p, "x", Num(10));
  Put(p, "y", Num(5));
  mxArray* whole = StructOf(p);
  ASSERT_EQ(mxGetNumberOfElements(whole), 3u);
  EXPECT_EQ(mxGetScalar(mxGetField(whole, 0, "x")), 10.0);
  EXPECT_EQ(mxGetScalar(mxGetField(whole, 1, "x")), 2.0);
  EXPECT_EQ(mxGetScalar(mxGetField(whole, 0, "y")), 5.0);
  // A field added by put is empty in the other elements.
  EXPECT_EQ(mxGetField(whole, 1, "y"), nullptr);
  EXPECT_EQ(mxGetField(whole, 2, "y"), nullptr);
}

// Even with nlhs 0 the constructor returns its one output, as MATLAB's ans would receive it.
TEST_F(PointerConstructor, GivesItsResultAlsoWhenNoOutputIsRequested) {
  MexCallResult result = Call("pointer", {}, 0);
  ASSERT_TRUE(result.ok) << result.error;
  ASSERT_EQ(result.outputs.size(), 1u);
  EXPECT_TRUE(mxIsClass(result.outputs[0], "pointer"));
}

// Numbers, text, cells, empty doubles and logicals are all refused, as are too many inputs and
// more than one output.
TEST_F(PointerConstructor, RefusesWhatItCannotMakeAPointerOf) {
  mxArray* s = Struct({{"x", Num(1)}});
  struct Case {
    std::vector<const mxArray*> inputs;
    int nlhs;
    const char* message;
  } cases[] = {
      {{Num(5)}, 1, "Input must be struct or pointer"},
      {{Text("abc")}, 1, "Input must be struct or pointer"},
      {{Keep(mxCreateCellMatrix(1, 1))}, 1, "Input must be struct or pointer"},
      {{Keep(mxCreateDoubleMatrix(0, 0, mxREAL))}, 1, "Input must be struct or pointer"},
      {{Keep(mxCreateLogicalScalar(true))}, 1, "Input must be struct or pointer"},
      {{s, s}, 1, "Too many inputs"},
      {{}, 2, "Too many output arguments"},
      {{s}, 2, "Too many output arguments"},
      // The input count is tested first.
      {{s, s}, 2, "Too many inputs"},
  };
  // No refused case may leave a box or a target behind.
  std::size_t persistent = MexPersistentArrayCount();
  for (const Case& c : cases) {
    EXPECT_EQ(Error("pointer", c.inputs, c.nlhs), c.message);
  }
  EXPECT_EQ(MexPersistentArrayCount(), persistent);  // nothing was made
}

// A 0 x 0 struct still becomes a target, with its field list kept, so the pointer is not equal to
// 0.
TEST_F(PointerConstructor, EmptyStructArrayBecomesATargetWithNoElements) {
  mxArray* p = NewPointer(EmptyStruct("x"));
  mxArray* whole = StructOf(p);
  EXPECT_EQ(mxGetNumberOfElements(whole), 0u);
  EXPECT_EQ(mxGetFieldNumber(whole, "x"), 0);
  EXPECT_FALSE(Eq(p, Num(0)));
}

}  // namespace
