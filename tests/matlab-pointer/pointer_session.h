// A MATLAB-like session for the tests: the @pointer folder loaded through the MEX host, workspace
// values that are released at the end of each test, and the pointer methods as calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mex_host.h"

class PointerSession : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  // Workspace values, owned by the session.
  mxArray* Keep(mxArray* value);
  mxArray* Num(double value);
  mxArray* Text(const char* text);
  mxArray* Chars(std::vector<const char*> rows);  // a char matrix of several rows
  mxArray* RawText(std::string_view text);        // 1 x n, zero characters included
  mxArray* Struct(const std::vector<std::pair<const char*, const mxArray*>>& fields);
  mxArray* EmptyStruct(const char* field);  // 0 x 0 with one field
  mxArray* Dup(const mxArray* value);       // MATLAB's q = p
  mxArray* Row(const std::vector<const mxArray*>& pointers);  // MATLAB's [p q ...]

  // One call; checks that no input changed and keeps the outputs.
  MexCallResult Call(const std::string& method, const std::vector<const mxArray*>& inputs,
                     int nlhs = 1);
  // A call that must succeed without warnings; its first output.
  mxArray* Ok(const std::string& method, const std::vector<const mxArray*>& inputs, int nlhs = 1);
  // A call that must fail; its error text.
  std::string Error(const std::string& method, const std::vector<const mxArray*>& inputs,
                    int nlhs = 1);

  mxArray* NewPointer() { return Ok("pointer", {}); }
  mxArray* NewPointer(const mxArray* s) { return Ok("pointer", {s}); }
  mxArray* Ref(const mxArray* p, const char* name) { return Ok("ref", {p, Text(name)}); }
  mxArray* Put(const mxArray* p, const char* name, const mxArray* value) {
    return Ok("put", {p, Text(name), value});
  }
  mxArray* StructOf(const mxArray* p) { return Ok("struct", {p}); }
  mxArray* CopyOf(const mxArray* p) { return Ok("copy", {p}); }
  void Free(const mxArray* p) { Ok("free", {p}, 0); }
  bool Eq(const mxArray* a, const mxArray* b) { return IsTrue(Ok("eq", {a, b})); }
  bool Ne(const mxArray* a, const mxArray* b) { return IsTrue(Ok("ne", {a, b})); }

  static bool IsTrue(const mxArray* logical);
  static double ScalarOf(const mxArray* value);
  // The address held in field 0 of element 0 of an object or box.
  static std::uintptr_t AddressIn(const mxArray* object_or_box);
  // A workspace object of class "pointer" whose address array holds address (as a saved and
  // reloaded pointer would), or whose "data" field holds data as given.
  mxArray* ForgedPointer(std::uintptr_t address);
  mxArray* ForgedPointerWithData(const mxArray* data);

  MexClassFolder folder;
  std::size_t live_at_start = 0;
  std::vector<mxArray*> workspace;
};
