// Conversion, copy and release: struct, copy and free.
#include "pointer_session.h"

namespace {

using PointerRelease = PointerSession;

// Both a pointer that has been freed and one that never had a target come back as a 1 x 1 struct
// with no fields.
TEST_F(PointerRelease, StructOfANullPointerIsAnEmptyOneByOneStruct) {
  mxArray* bound = NewPointer(Struct({{"x", Num(1)}}));
  Free(bound);
  const std::vector<const mxArray*> null_pointers{NewPointer(), bound};
  for (const mxArray* p : null_pointers) {
    mxArray* s = StructOf(p);
    EXPECT_TRUE(mxIsStruct(s));
    EXPECT_FALSE(mxIsClass(s, "pointer"));
    EXPECT_EQ(mxGetNumberOfElements(s), 1u);
    EXPECT_EQ(mxGetNumberOfFields(s), 0);
  }
}

// struct returns a copy, so changes go neither from the copy to the target nor from the target to
// the copy.
TEST_F(PointerRelease, StructGivesAnIndependentCopy) {
  mxArray* p = NewPointer(Struct({{"x", Num(1)}}));
  mxArray* s = StructOf(p);
  mxSetField(s, 0, "x", mxCreateDoubleScalar(5));
  EXPECT_EQ(ScalarOf(Ref(p, "x")), 1.0);
  Put(p, "x", Num(9));
  EXPECT_EQ(mxGetScalar(mxGetField(s, 0, "x")), 5.0);
}

// copy duplicates both the box and the target, so the two pointers hold different targets and eq
// is false.
TEST_F(PointerRelease, CopyMakesAnIndependentPointer) {
  mxArray* p = NewPointer(Struct({{"x", Num(1)}}));
  std::size_t persistent = MexPersistentArrayCount();
  mxArray* q = CopyOf(p);
  EXPECT_EQ(MexPersistentArrayCount(), persistent + 2);  // a new box and a new target
  EXPECT_FALSE(Eq(q, p));
  Put(q, "x", Num(9));
  EXPECT_EQ(ScalarOf(Ref(p, "x")), 1.0);
  EXPECT_EQ(ScalarOf(Ref(q, "x")), 9.0);
}

// The copy gets a new box of its own even when there is no target to duplicate.
TEST_F(PointerRelease, CopyOfANullPointerIsANewNullPointer) {
  mxArray* p = NewPointer();
  mxArray* q = CopyOf(p);
  EXPECT_NE(AddressIn(q), AddressIn(p));
  EXPECT_TRUE(Eq(q, p));
  EXPECT_TRUE(Eq(q, Num(0)));
  // A put on q gives q's box a target, while p's box still holds 0.
  Put(q, "x", Num(1));
  EXPECT_TRUE(Eq(p, Num(0)));  // the new box is q's alone
}

// A stored pointer is copied only as its address, so the copy and the struct both reach the same
// inner box.
TEST_F(PointerRelease, CopyAndStructShareWhatLiesBehindStoredPointers) {
  mxArray* inner = NewPointer(Struct({{"v", Num(1)}}));
  mxArray* p = NewPointer();
  Put(p, "inner", inner);
  mxArray* q = CopyOf(p);
  mxArray* s = StructOf(p);
  Put(inner, "v", Num(2));
  EXPECT_EQ(ScalarOf(Ref(Ref(q, "inner"), "v")), 2.0);
  EXPECT_EQ(ScalarOf(Ref(mxGetField(s, 0, "inner"), "v")), 2.0);
}

// free releases only the target and writes 0 into the box, so the object keeps its address and
// every pointer sharing the box reads as null.
TEST_F(PointerRelease, FreeMakesEveryCopyNullAndKeepsTheObjectsAddress) {
  mxArray* p = NewPointer(Struct({{"x", Num(1)}}));
  mxArray* q = Dup(p);
  std::uintptr_t object_address = AddressIn(p);
  const mxArray* box = reinterpret_cast<const mxArray*>(object_address);
  std::size_t persistent = MexPersistentArrayCount();
  Free(p);
  EXPECT_EQ(MexPersistentArrayCount(), persistent - 1);  // the target; the box stays
  EXPECT_EQ(AddressIn(p), object_address);
  EXPECT_EQ(AddressIn(box), 0u);
  EXPECT_EQ(Error("ref", {q, Text("x")}), "Pointer is NULL");
  EXPECT_TRUE(Eq(q, Num(0)));
  EXPECT_TRUE(Eq(q, p));
  EXPECT_TRUE(Eq(q, NewPointer()));  // like every other NULL pointer
}

// Freeing an already freed pointer, and freeing a pointer that never had a target, both succeed
// without an error.
TEST_F(PointerRelease, FreeTwiceLeavesTheBoxNull) {
  mxArray* p = NewPointer(Struct({{"x", Num(1)}}));
  Free(p);
  Free(p);
  EXPECT_TRUE(Eq(p, Num(0)));
  Free(NewPointer());
}

// Values returned by ref and struct are independent of the target, so they outlive the free.
TEST_F(PointerRelease, ValuesReadBeforeFreeStayValid) {
  mxArray* p = NewPointer(Struct({{"x", Num(1)}, {"s", Struct({{"a", Num(2)}})}}));
  mxArray* x = Ref(p, "x");
  mxArray* inner = Ref(p, "s");
  mxArray* whole = StructOf(p);
  Free(p);
  // Under the address sanitizer, any of these reads would show a target released too early.
  EXPECT_EQ(ScalarOf(x), 1.0);
  EXPECT_EQ(mxGetScalar(mxGetField(inner, 0, "a")), 2.0);
  EXPECT_EQ(mxGetScalar(mxGetField(mxGetField(whole, 0, "s"), 0, "a")), 2.0);
}

// free does not follow pointers stored in the target, so next and second still reach their own
// target.
TEST_F(PointerRelease, FreeReleasesOnlyTheTargetNotThePointersInIt) {
  mxArray* second = NewPointer(Struct({{"v", Num(2)}}));
  mxArray* first = NewPointer(Struct({{"v", Num(1)}}));
  Put(first, "next", second);
  mxArray* next = Ref(first, "next");
  Free(first);
  EXPECT_EQ(ScalarOf(Ref(next, "v")), 2.0);
  EXPECT_EQ(ScalarOf(Ref(second, "v")), 2.0);
}

TEST_F(PointerRelease, FreeRefusesAnythingButAPointer) {
  const std::vector<const mxArray*> inputs{Num(5), Struct({{"x", Num(1)}}), Text("p")};
  for (const mxArray* input : inputs) {
    EXPECT_EQ(Error("free", {input}, 0), "Input must be pointer");
  }
}

}  // namespace
