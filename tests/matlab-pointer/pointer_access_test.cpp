// Reading and writing fields through a pointer: ref and put.
#include <string>
#include <string_view>

#include "pointer_session.h"

namespace {

using PointerAccess = PointerSession;

// q copies the pointer value, but both refer to one target, so a put through either is seen
// through the other.
TEST_F(PointerAccess, PutThenRefGivesTheValueThroughEveryCopy) {
  mxArray* p = NewPointer(Struct({{"x", Num(1)}, {"y", Num(2)}}));
  mxArray* q = Dup(p);  // q = p
  Put(q, "x", Num(7));
  EXPECT_EQ(ScalarOf(Ref(p, "x")), 7.0);
  EXPECT_EQ(ScalarOf(Ref(p, "y")), 2.0);  // other fields keep their values
  Put(p, "z", Text("new"));
  mxArray* z = Ref(q, "z");
  EXPECT_TRUE(MexArraysEqual(z, Text("new")));
}

// The returned pointer holds the same address and compares equal to the one passed in.
TEST_F(PointerAccess, PutGivesTheSamePointerBack) {
  mxArray* p = NewPointer();
  mxArray* q = Put(p, "x", Num(1));
  EXPECT_TRUE(mxIsClass(q, "pointer"));
  EXPECT_EQ(AddressIn(q), AddressIn(p));
  EXPECT_TRUE(Eq(q, p));
}

TEST_F(PointerAccess, PutOnANullPointerBindsItToANewTargetWithJustThatField) {
  mxArray* p = NewPointer();
  Put(p, "x", Num(1));
  EXPECT_EQ(ScalarOf(Ref(p, "x")), 1.0);
  // Once put has bound it, the pointer no longer equals the null value 0.
  EXPECT_FALSE(Eq(p, Num(0)));
  // The new target is a single struct element holding only the field that was put.
  mxArray* s = StructOf(p);
  EXPECT_EQ(mxGetNumberOfElements(s), 1u);
  ASSERT_EQ(mxGetNumberOfFields(s), 1);
  EXPECT_STREQ(mxGetFieldNameByNumber(s, 0), "x");
}

TEST_F(PointerAccess, PutAfterFreeBindsTheSameBoxToAFreshTarget) {
  mxArray* p = NewPointer(Struct({{"x", Num(1)}}));
  mxArray* q = Dup(p);
  // After the free, p still shares its box with q. The put binds that box to a fresh target, so q
  // sees y but no longer x.
  Free(p);
  Put(p, "y", Num(2));
  mxArray* s = StructOf(q);
  ASSERT_EQ(mxGetNumberOfFields(s), 1);
  EXPECT_STREQ(mxGetFieldNameByNumber(s, 0), "y");
  EXPECT_EQ(Error("ref", {q, Text("x")}), "Reference to non-existent field");
}

TEST_F(PointerAccess, StoredAndReadValuesAreCopies) {
  mxArray* inner = Struct({{"a", Num(1)}});
  mxArray* cell = Keep(mxCreateCellMatrix(1, 2));
  mxSetCell(cell, 0, mxCreateString("text"));
  mxSetCell(cell, 1, mxDuplicateArray(inner));
  mxArray* p = NewPointer();
  // The stored values are copies, as the checks below show.
  Put(p, "s", inner);
  Put(p, "c", cell);
  // Changing the caller's values afterwards does not reach the target...
  mxSetField(inner, 0, "a", mxCreateDoubleScalar(99));
  mxSetCell(cell, 0, mxCreateString("changed"));
  mxArray* stored_inner = Ref(p, "s");
  EXPECT_EQ(mxGetScalar(mxGetField(stored_inner, 0, "a")), 1.0);
  char text[16];
  ASSERT_EQ(mxGetString(mxGetCell(Ref(p, "c"), 0), text, sizeof text), 0);
  EXPECT_STREQ(text, "text");
  // ...and changing what ref gave does not either.
  mxSetField(stored_inner, 0, "a", mxCreateDoubleScalar(42));
  EXPECT_EQ(mxGetScalar(mxGetField(Ref(p, "s"), 0, "a")), 1.0);
}

// A pointer stored in a field comes back from ref as a pointer to the same box, so q's later put
// shows through p.next.
TEST_F(PointerAccess, PointerStoredInAFieldStillRefersToItsOwnBox) {
  mxArray* q = NewPointer(Struct({{"v", Num(1)}}));
  mxArray* p = NewPointer();
  Put(p, "next", q);
  mxArray* next = Ref(p, "next");
  EXPECT_TRUE(Eq(next, q));
  EXPECT_EQ(AddressIn(next), AddressIn(q));
  Put(q, "v", Num(2));
  EXPECT_EQ(ScalarOf(Ref(Ref(p, "next"), "v")), 2.0);
}

TEST_F(PointerAccess, RefOfAFieldNeverSetGivesAnEmptyMatrix) {
  const char* names[1] = {"a"};
  mxArray* s = Keep(mxCreateStructMatrix(1, 1, 1, names));  // field a holds no array at all
  // The field exists but its slot is empty, and ref gives a 0 x 0 double.
  mxArray* value = Ref(NewPointer(s), "a");
  EXPECT_TRUE(mxIsDouble(value));
  EXPECT_EQ(mxGetM(value), 0u);
  EXPECT_EQ(mxGetN(value), 0u);
}

TEST_F(PointerAccess, RefReportsNullPointersBeforeLookingAtTheName) {
  mxArray* p = NewPointer();
  EXPECT_EQ(Error("ref", {p, Text("x")}), "Pointer is NULL");
  // A numeric name would otherwise be refused as "Field name must be a char array", so this shows
  // the null check runs first.
  EXPECT_EQ(Error("ref", {p, Num(5)}), "Pointer is NULL");
  mxArray* bound = NewPointer(Struct({{"x", Num(1)}}));
  mxArray* copy = Dup(bound);
  Free(bound);
  // A copy of a freed pointer is null as well.
  EXPECT_EQ(Error("ref", {copy, Text("x")}), "Pointer is NULL");
}

TEST_F(PointerAccess, RefMatchesFieldNamesExactly) {
  mxArray* p = NewPointer(Struct({{"x", Num(1)}}));
  // No trimming and no case folding is applied.
  for (const char* name : {"y", "X", " x", "x ", ""}) {
    EXPECT_EQ(Error("ref", {p, Text(name)}), "Reference to non-existent field") << name;
  }
}

TEST_F(PointerAccess, NamesOfSeveralRowsAreTruncatedWithAWarning) {
  mxArray* p = NewPointer(Struct({{"ac", Num(3)}}));
  // ['ab'; 'cd'] holds "acbd" in column order; two characters fit.
  MexCallResult read = Call("ref", {p, Chars({"ab", "cd"})});
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.warnings, (std::vector<std::string>{"Not enough space. String is truncated."}));
  EXPECT_EQ(ScalarOf(read.outputs[0]), 3.0);
  // Column order makes this "xzyw", and the first two characters name field "xz".
  MexCallResult written = Call("put", {p, Chars({"xy", "zw"}), Num(4)});
  ASSERT_TRUE(written.ok) << written.error;
  EXPECT_EQ(written.warnings, (std::vector<std::string>{"Not enough space. String is truncated."}));
  EXPECT_EQ(ScalarOf(Ref(p, "xz")), 4.0);
}

// Each bad name is refused on both bound and unbound pointers. Afterwards neither target has
// changed and no persistent array was added.
TEST_F(PointerAccess, PutRefusesNamesThatCannotBeFieldNamesAndChangesNothing) {
  mxArray* bound = NewPointer(Struct({{"x", Num(1)}}));
  mxArray* unbound = NewPointer();
  mxArray* before = StructOf(bound);
  std::size_t persistent = MexPersistentArrayCount();
  // 64 characters is one over the limit, while 63 is accepted below.
  const std::string too_long(64, 'a');
  for (const char* name : {"", "1abc", "_x", "a b", "a-b", "x.y", too_long.c_str()}) {
    SCOPED_TRACE(name);
    const char* message =
        "Invalid field name: it must start with a letter and hold only letters, digits and "
        "underscores, at most 63 characters";
    EXPECT_EQ(Error("put", {bound, Text(name), Num(2)}), message);
    EXPECT_EQ(Error("put", {unbound, Text(name), Num(2)}), message);
  }
  EXPECT_TRUE(MexArraysEqual(StructOf(bound), before));
  EXPECT_TRUE(Eq(unbound, Num(0)));
  EXPECT_EQ(MexPersistentArrayCount(), persistent);
  const std::string longest(63, 'a');
  Put(bound, longest.c_str(), Num(3));
  EXPECT_EQ(ScalarOf(Ref(bound, longest.c_str())), 3.0);
}

TEST_F(PointerAccess, NamesHoldingAZeroCharacterAreNeitherFieldsNorValidNames) {
  using namespace std::string_view_literals;
  mxArray* bound = NewPointer(Struct({{"a", Num(1)}}));
  mxArray* unbound = NewPointer();
  mxArray* before = StructOf(bound);
  const char* invalid =
      "Invalid field name: it must start with a letter and hold only letters, digits and "
      "underscores, at most 63 characters";
  // Put refuses each of these names as invalid, and ref finds no field, even for "a\0", whose text
  // before the zero is the existing field "a".
  for (std::string_view name : {"a\0b"sv, "a\0"sv, "\0a"sv, "a\0zzz"sv}) {
    SCOPED_TRACE(name.size());
    EXPECT_EQ(Error("put", {bound, RawText(name), Num(99)}), invalid);
    EXPECT_EQ(Error("put", {unbound, RawText(name), Num(99)}), invalid);
    EXPECT_EQ(Error("ref", {bound, RawText(name)}), "Reference to non-existent field");
  }
  EXPECT_TRUE(MexArraysEqual(StructOf(bound), before));
  EXPECT_TRUE(Eq(unbound, Num(0)));
}

TEST_F(PointerAccess, FieldNamesMustBeCharArrays) {
  mxArray* p = NewPointer(Struct({{"x", Num(1)}}));
  // Numbers, structs and cells are all refused as names, by both ref and put.
  const std::vector<const mxArray*> names{Num(1), Struct({{"x", Num(1)}}),
                                          Keep(mxCreateCellMatrix(1, 1))};
  for (const mxArray* name : names) {
    EXPECT_EQ(Error("ref", {p, name}), "Field name must be a char array");
    EXPECT_EQ(Error("put", {p, name, Num(2)}), "Field name must be a char array");
  }
}

TEST_F(PointerAccess, TargetWithNoElementsIsReportedAndLeftAsItWas) {
  mxArray* p = NewPointer(EmptyStruct("x"));
  EXPECT_EQ(Error("ref", {p, Text("x")}), "Pointer target has no elements");
  EXPECT_EQ(Error("put", {p, Text("x"), Num(1)}), "Pointer target has no elements");
  // Even a new field name is refused, so the target keeps 0 elements and 1 field.
  EXPECT_EQ(Error("put", {p, Text("y"), Num(1)}), "Pointer target has no elements");
  mxArray* whole = StructOf(p);
  EXPECT_EQ(mxGetNumberOfElements(whole), 0u);
  EXPECT_EQ(mxGetNumberOfFields(whole), 1);
}

}  // namespace
