/*
 * Runs the pointer methods in a test fixture that acts as a small MATLAB session over the MEX
 * host. SetUp opens the class folder and records how many arrays are alive. Every helper that
 * makes a value passes it through Keep, so the session owns it until TearDown. Call duplicates
 * each input, runs the method, checks that no input changed, and keeps the outputs. Ok and Error
 * build on Call to expect success or failure, and AddressIn and ForgedPointer read and write the
 * uint8 address column inside pointer objects. TearDown destroys the kept values, clears the
 * folder, and checks that the live-array count is back to where it started.
 */
#include "pointer_session.h"

#include <cstring>

// The live count is taken after the folder is opened, and TearDown compares against it only after
// the folder is cleared again.
void PointerSession::SetUp() {
  folder = OpenClassFolder(POINTER_CLASS_DIR);
  live_at_start = MexLiveArrayCount();
}

// Workspace values go first and the folder is cleared second, because clearing the folder is what
// releases the persistent boxes and targets.
void PointerSession::TearDown() {
  for (mxArray* value : workspace) {
    mxDestroyArray(value);
  }
  workspace.clear();
  ClearClassFolder(folder);
  // Every temporary of every call, and every persistent box and target, is gone now.
  EXPECT_EQ(MexLiveArrayCount(), live_at_start);
}

// Ownership passes to the session and each kept array is destroyed once in TearDown, so a caller
// must not destroy what it got back from any helper.
mxArray* PointerSession::Keep(mxArray* value) {
  workspace.push_back(value);
  return value;
}

mxArray* PointerSession::Num(double value) { return Keep(mxCreateDoubleScalar(value)); }

mxArray* PointerSession::Text(const char* text) { return Keep(mxCreateString(text)); }

// mxCreateCharMatrixFromStrings pads shorter rows with blanks, so {"ab", "c"} gives a 2 x 2 char
// matrix.
mxArray* PointerSession::Chars(std::vector<const char*> rows) {
  return Keep(mxCreateCharMatrixFromStrings(rows.size(), rows.data()));
}

// Unlike mxCreateString, which stops at the first zero byte, this copies every byte, so "a\0b"
// becomes a 1 x 3 array. The cast through unsigned char keeps bytes above 127 from turning into
// negative character codes.
mxArray* PointerSession::RawText(std::string_view text) {
  const mwSize dims[2] = {1, text.size()};
  mxArray* array = Keep(mxCreateCharArray(2, dims));
  for (std::size_t i = 0; i < text.size(); ++i) {
    mxGetChars(array)[i] = static_cast<unsigned char>(text[i]);
  }
  return array;
}

// Each field value is duplicated into the struct, so the arrays passed in stay separate workspace
// values and later changes to them do not reach the struct.
mxArray* PointerSession::Struct(const std::vector<std::pair<const char*, const mxArray*>>& fields) {
  std::vector<const char*> names;
  for (const auto& field : fields) {
    names.push_back(field.first);
  }
  mxArray* s = Keep(mxCreateStructMatrix(1, 1, static_cast<int>(names.size()), names.data()));
  for (std::size_t f = 0; f < fields.size(); ++f) {
    mxSetFieldByNumber(s, 0, static_cast<int>(f), mxDuplicateArray(fields[f].second));
  }
  return s;
}

mxArray* PointerSession::EmptyStruct(const char* field) {
  const char* names[1] = {field};
  return Keep(mxCreateStructMatrix(0, 0, 1, names));
}

mxArray* PointerSession::Dup(const mxArray* value) { return Keep(mxDuplicateArray(value)); }

// Copies each pointer's address field into element i of a 1 x n struct and wraps the result as a
// "pointer" object. For example, Row({p, q}) gives a 1 x 2 object whose elements carry p's and q's
// addresses.
mxArray* PointerSession::Row(const std::vector<const mxArray*>& pointers) {
  const char* names[1] = {"data"};
  mxArray* s = Keep(mxCreateStructMatrix(1, pointers.size(), 1, names));
  for (std::size_t i = 0; i < pointers.size(); ++i) {
    mxSetFieldByNumber(s, i, 0, mxDuplicateArray(mxGetFieldByNumber(pointers[i], 0, 0)));
  }
  // Both the plain struct and the object made from it are kept, so each one is released at
  // TearDown.
  return Keep(CreateWorkspaceObject(s, "pointer"));
}

// Duplicates of the inputs are taken before the call so that any in-place change can be detected
// afterwards, and they are destroyed right after the comparison.
MexCallResult PointerSession::Call(const std::string& method,
                                   const std::vector<const mxArray*>& inputs, int nlhs) {
  std::vector<mxArray*> before;
  for (const mxArray* input : inputs) {
    before.push_back(mxDuplicateArray(input));
  }
  MexCallResult result = CallMexMethod(folder, method, nlhs, inputs);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    EXPECT_TRUE(MexArraysEqual(before[i], inputs[i])) << method << " changed input " << i + 1;
    mxDestroyArray(before[i]);
  }
  // A failed or zero-output call can leave null slots, and those are skipped rather than kept.
  for (mxArray* output : result.outputs) {
    if (output != nullptr) {
      Keep(output);
    }
  }
  return result;
}

mxArray* PointerSession::Ok(const std::string& method, const std::vector<const mxArray*>& inputs,
                            int nlhs) {
  MexCallResult result = Call(method, inputs, nlhs);
  EXPECT_TRUE(result.ok) << method << " failed: " << result.error;
  // Google Test evaluates the streamed message only when the check fails, so front() is reached
  // only when the list of warnings is not empty.
  EXPECT_TRUE(result.warnings.empty()) << method << " warned: " << result.warnings.front();
  // An empty 0 x 0 double is returned instead of a null so that later helpers in the same test can
  // still run and report their own failures.
  if (!result.ok || result.outputs.empty() || result.outputs[0] == nullptr) {
    // Something the following calls can take without crashing, so the test reports and goes on.
    return Keep(mxCreateDoubleMatrix(0, 0, mxREAL));
  }
  return result.outputs[0];
}

std::string PointerSession::Error(const std::string& method,
                                  const std::vector<const mxArray*>& inputs, int nlhs) {
  MexCallResult result = Call(method, inputs, nlhs);
  EXPECT_FALSE(result.ok) << method << " succeeded";
  // A refused call must leave nothing behind for the caller, not even a partly filled output.
  EXPECT_TRUE(result.outputs.empty());
  return result.error;
}

bool PointerSession::IsTrue(const mxArray* logical) {
  EXPECT_TRUE(mxIsLogical(logical));
  EXPECT_EQ(mxGetNumberOfElements(logical), 1u);
  // The checks are repeated here so that a non-logical or non-scalar value returns false instead
  // of having its data read as logicals.
  return mxIsLogical(logical) && mxGetNumberOfElements(logical) == 1 && mxGetLogicals(logical)[0];
}

double PointerSession::ScalarOf(const mxArray* value) {
  EXPECT_TRUE(mxIsDouble(value));
  EXPECT_EQ(mxGetNumberOfElements(value), 1u);
  return mxGetScalar(value);
}

// Expects the address as a column of sizeof(std::uintptr_t) uint8 bytes and copies it in native
// byte order. A missing field yields 0 after the expectation fails.
std::uintptr_t PointerSession::AddressIn(const mxArray* object_or_box) {
  const mxArray* data = mxGetFieldByNumber(object_or_box, 0, 0);
  EXPECT_NE(data, nullptr);
  if (data == nullptr) {
    return 0;
  }
  EXPECT_TRUE(mxIsUint8(data));
  EXPECT_EQ(mxGetM(data), sizeof(std::uintptr_t));
  EXPECT_EQ(mxGetN(data), 1u);
  std::uintptr_t address = 0;
  std::memcpy(&address, mxGetData(data), sizeof address);
  return address;
}

mxArray* PointerSession::ForgedPointer(std::uintptr_t address) {
  // Writes the address with the same byte layout that AddressIn reads back.
  mxArray* data = Keep(mxCreateNumericMatrix(sizeof address, 1, mxUINT8_CLASS, mxREAL));
  std::memcpy(mxGetData(data), &address, sizeof address);
  return ForgedPointerWithData(data);
}

mxArray* PointerSession::ForgedPointerWithData(const mxArray* data) {
  // The data goes through Struct, which duplicates it, so the same data array can back several
  // forged pointers.
  mxArray* s = Struct({{"data", data}});
  return Keep(CreateWorkspaceObject(s, "pointer"));
}
