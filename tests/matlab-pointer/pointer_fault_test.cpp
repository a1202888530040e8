// Inputs the methods must refuse: wrong inputs, and pointers whose address this session does not
// hold (saved in another session, kept after the methods were cleared, forged, damaged).
#include <cstdint>
#include <string>

#include "pointer_session.h"

namespace {

using PointerFaults = PointerSession;

// The message for an address that is well formed but does not match any box this session holds.
constexpr const char* kStale =
    "Invalid pointer: it does not refer to a live pointer of this session (it was saved in "
    "another session, or kept after the pointer methods were cleared from memory)";
// The message for an address field whose shape or type is not a single uint8 address column.
constexpr const char* kMalformed = "Invalid pointer: its address data is damaged";

// Every method, called with p as its pointer input and otherwise good inputs.
std::vector<std::pair<std::string, std::vector<const mxArray*>>> CallsOn(PointerSession& session,
                                                                          const mxArray* p);

// A struct that only looks like a pointer, with a "data" field, is still refused because its class
// is not "pointer".
TEST_F(PointerFaults, MethodsRefuseAFirstInputThatIsNotAPointer) {
  const mxArray* not_pointers[] = {Num(5), Struct({{"data", Num(1)}}), Text("p"),
                                  Keep(mxCreateCellMatrix(1, 1))};
  for (const mxArray* input : not_pointers) {
    EXPECT_EQ(Error("ref", {input, Text("x")}), "Input must be pointer");
    EXPECT_EQ(Error("put", {input, Text("x"), Num(1)}), "Input must be pointer");
    EXPECT_EQ(Error("struct", {input}), "Input must be pointer");
    EXPECT_EQ(Error("copy", {input}), "Input must be pointer");
    EXPECT_EQ(Error("free", {input}, 0), "Input must be pointer");
  }
}

// free is called with nlhs 0 because it returns nothing. The last check shows that none of these
// refused calls reached p's target.
TEST_F(PointerFaults, MethodsRefuseTheWrongNumberOfInputs) {
  mxArray* p = NewPointer(Struct({{"x", Num(1)}}));
  mxArray* name = Text("x");
  struct Case {
    const char* method;
    std::vector<const mxArray*> inputs;
    const char* message;
  } cases[] = {
      {"ref", {}, "Not enough inputs"},
      {"ref", {p}, "Not enough inputs"},
      {"ref", {p, name, name}, "Too many inputs"},
      {"put", {}, "Not enough inputs"},
      {"put", {p, name}, "Not enough inputs"},
      {"put", {p, name, name, name}, "Too many inputs"},
      {"struct", {}, "Not enough inputs"},
      {"struct", {p, p}, "Too many inputs"},
      {"copy", {}, "Not enough inputs"},
      {"copy", {p, p}, "Too many inputs"},
      {"free", {}, "Not enough inputs"},
      {"free", {p, p}, "Too many inputs"},
      {"eq", {}, "Not enough inputs"},
      {"eq", {p}, "Not enough inputs"},
      {"eq", {p, p, p}, "Too many inputs"},
      {"ne", {p}, "Not enough inputs"},
      {"ne", {p, p, p}, "Too many inputs"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Error(c.method, c.inputs, c.method == std::string("free") ? 0 : 1), c.message)
        << c.method << " with " << c.inputs.size() << " inputs";
  }
  EXPECT_EQ(ScalarOf(Ref(p, "x")), 1.0);  // p untouched by the refused calls
}

// p appears in every input position a method reads as a pointer: first for most methods, second
// for ne, and against a live null pointer for eq. This way a check that covers only one position
// would fail the tests.
std::vector<std::pair<std::string, std::vector<const mxArray*>>> CallsOn(PointerSession& session,
                                                                          const mxArray* p) {
  return {
      {"pointer", {p}},
      {"ref", {p, session.Text("x")}},
      {"put", {p, session.Text("x"), session.Num(1)}},
      {"struct", {p}},
      {"copy", {p}},
      {"free", {p}},
      {"eq", {p, session.Num(0)}},
      {"ne", {session.Num(0), p}},
      {"eq", {p, session.NewPointer()}},
  };
}

// Each address here is refused as stale rather than followed, so the methods must check it against
// the boxes they hold before they read through it.
TEST_F(PointerFaults, AddressesThisSessionDoesNotHoldAreNeverFollowed) {
  mxArray* live = NewPointer(Struct({{"x", Num(1)}}));
  // The target address is read out of the box, one step further than the object's own address.
  std::uintptr_t target = AddressIn(reinterpret_cast<const mxArray*>(AddressIn(live)));
  mxArray* workspace_struct = Struct({{"data", Num(1)}});
  const std::uintptr_t forged[] = {
      0,                                                   // no box at all
      0x00007f3a12345670u,                                 // from another session
      target,                                              // a target is not a box
      reinterpret_cast<std::uintptr_t>(workspace_struct),  // an array this session made
      reinterpret_cast<std::uintptr_t>(live),             // an object is not a box
  };
  for (std::uintptr_t address : forged) {
    mxArray* p = ForgedPointer(address);
    for (const auto& [method, inputs] : CallsOn(*this, p)) {
      EXPECT_EQ(Error(method, inputs, method == "free" ? 0 : 1), kStale)
          << method << " on address " << address;
    }
  }
  // Passing the forged pointers around must leave the live pointer's target untouched.
  EXPECT_EQ(ScalarOf(Ref(live, "x")), 1.0);
}

// Each case breaks the expected sizeof(std::uintptr_t) x 1 uint8 column in a different way: too
// short, a row, a double scalar, a double column, no field at all, or a field that was never set.
TEST_F(PointerFaults, DamagedAddressDataIsRefused) {
  mxArray* narrow = Keep(mxCreateNumericMatrix(4, 1, mxUINT8_CLASS, mxREAL));  // a 32-bit address
  mxArray* row = Keep(mxCreateNumericMatrix(1, 8, mxUINT8_CLASS, mxREAL));
  const mxArray* damaged[] = {
      ForgedPointerWithData(narrow),
      ForgedPointerWithData(row),
      ForgedPointerWithData(Num(0)),
      ForgedPointerWithData(Keep(mxCreateNumericMatrix(8, 1, mxDOUBLE_CLASS, mxREAL))),
      Keep(CreateWorkspaceObject(Keep(mxCreateStructMatrix(1, 1, 0, nullptr)), "pointer")),
      Keep(CreateWorkspaceObject(Keep(mxCreateStructMatrix(1, 1, 1, std::vector<const char*>{"data"}.data())),
                                 "pointer")),  // field never set
  };
  for (const mxArray* p : damaged) {
    for (const auto& [method, inputs] : CallsOn(*this, p)) {
      EXPECT_EQ(Error(method, inputs, method == "free" ? 0 : 1), kMalformed) << method;
    }
  }
}

// Any object with other than one element is refused, including a 0 x 0 one and one whose elements
// are all null.
TEST_F(PointerFaults, PointerArraysAreRefusedAndTheirElementsLeftAlone) {
  mxArray* p = NewPointer(Struct({{"a", Num(1)}}));
  mxArray* q = NewPointer(Struct({{"b", Num(2)}}));
  const mxArray* arrays[] = {Row({p, q}), Row({p, p}), Row({NewPointer(), NewPointer()}),
                             Keep(CreateWorkspaceObject(EmptyStruct("data"), "pointer"))};
  for (const mxArray* pq : arrays) {
    for (const auto& [method, inputs] : CallsOn(*this, pq)) {
      EXPECT_EQ(Error(method, inputs, method == "free" ? 0 : 1),
                "Input must be a single pointer, not a pointer array")
          << method;
    }
    // The array check applies to the second input of eq as well, and to ref before it looks up the
    // field name.
    EXPECT_EQ(Error("ref", {pq, Text("b")}), "Input must be a single pointer, not a pointer array");
    EXPECT_EQ(Error("eq", {p, pq}), "Input must be a single pointer, not a pointer array");
  }
  // Refusing an array whose elements share p's and q's boxes must not touch those targets.
  EXPECT_EQ(ScalarOf(Ref(p, "a")), 1.0);
  EXPECT_EQ(ScalarOf(Ref(q, "b")), 2.0);
}

// After clearing, the persistent count is 0, so every earlier address, including that of a null
// pointer, is stale.
TEST_F(PointerFaults, PointersKeptAfterTheMethodsWereClearedAreRefused) {
  mxArray* bound = NewPointer(Struct({{"x", Num(1)}}));
  mxArray* null = NewPointer();
  // The host releases the boxes and targets with the plug-ins; the address sanitizer would report
  // any method that still followed them.
  ClearClassFolder(folder);
  EXPECT_EQ(MexPersistentArrayCount(), 0u);
  for (const mxArray* p : std::vector<const mxArray*>{bound, null}) {
    for (const auto& [method, inputs] : CallsOn(*this, p)) {
      EXPECT_EQ(Error(method, inputs, method == "free" ? 0 : 1), kStale) << method;
    }
  }
  // Pointers made from now on work as always.
  mxArray* fresh = NewPointer(Struct({{"x", Num(2)}}));
  EXPECT_EQ(ScalarOf(Ref(fresh, "x")), 2.0);
}

// The refused calls are a bad field name, a non-text name, a missing value, a missing field, eq
// against a number other than 0, and free with two inputs. Afterwards both the target and the
// persistent count must be as they were.
TEST_F(PointerFaults, RefusedCallsChangeNothing) {
  mxArray* p = NewPointer(Struct({{"x", Num(1)}}));
  mxArray* before = StructOf(p);
  std::size_t persistent = MexPersistentArrayCount();
  Error("put", {p, Text("1abc"), Num(2)});
  Error("put", {p, Num(3), Num(2)});
  Error("put", {p, Text("x")});
  Error("ref", {p, Text("y")});
  Error("eq", {p, Num(1)});
  Error("free", {p, p}, 0);
  EXPECT_TRUE(MexArraysEqual(StructOf(p), before));
  EXPECT_EQ(MexPersistentArrayCount(), persistent);
}

}  // namespace
