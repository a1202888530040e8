// The host's own rules, which the pointer methods depend on, seen through a probe plug-in.
#include <gtest/gtest.h>

#include <string>

#include "mex_host.h"

namespace {

// Each test opens the probe's class folder and records the live array count, so that TearDown can
// check that every array created during the test was released.
class HostRules : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = OpenClassFolder(MEXHOST_PROBE_DIR);
    live_at_start = MexLiveArrayCount();
  }
  void TearDown() override {
    // Outputs kept by Probe belong to the test and are destroyed before the live count is
    // compared.
    for (mxArray* value : kept) {
      mxDestroyArray(value);
    }
    ClearClassFolder(folder);
    EXPECT_EQ(MexLiveArrayCount(), live_at_start);
  }
  // Sends the mode text as the first input and the optional extra as the second. The mode text is
  // destroyed after the call, and every non-null output is kept for TearDown, so callers must not
  // destroy outputs themselves.
  MexCallResult Probe(const char* mode, int nlhs = 1, const mxArray* extra = nullptr) {
    mxArray* mode_text = mxCreateString(mode);
    std::vector<const mxArray*> inputs{mode_text};
    if (extra != nullptr) {
      inputs.push_back(extra);
    }
    MexCallResult result = CallMexMethod(folder, "probe", nlhs, inputs);
    mxDestroyArray(mode_text);
    for (mxArray* output : result.outputs) {
      if (output != nullptr) {
        kept.push_back(output);
      }
    }
    return result;
  }

  MexClassFolder folder;
  std::size_t live_at_start = 0;
  std::vector<mxArray*> kept;
};

TEST_F(HostRules, ReleasesTemporariesThatAreNeitherReturnedNorStoredNorPersistent) {
  MexCallResult result = Probe("temporaries");
  ASSERT_TRUE(result.ok) << result.error;
  // Only the returned struct and the value stored inside it outlive the call.
  EXPECT_EQ(MexLiveArrayCount(), live_at_start + 2);
  EXPECT_EQ(mxGetScalar(mxGetField(result.outputs[0], 0, "inner")), 1.0);
}

TEST_F(HostRules, ReleasesHostMemoryAtTheEndOfTheCallUnlessMadePersistent) {
  std::size_t held_at_start = MexHeldBlockCount();
  // With no outputs requested, the first call leaves exactly one more block held.
  ASSERT_TRUE(Probe("memory", 0).ok);
  EXPECT_EQ(MexHeldBlockCount(), held_at_start + 1);
  ASSERT_TRUE(Probe("memory", 0).ok);  // the second call frees the persistent block
  EXPECT_EQ(MexHeldBlockCount(), held_at_start);
}

TEST_F(HostRules, ErrorEndsTheCallAtOnceWithNoOutputs) {
  MexCallResult result = Probe("fail");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, "probe failed halfway");
  EXPECT_TRUE(result.outputs.empty());
  // The failed call leaves no array alive.
  EXPECT_EQ(MexLiveArrayCount(), live_at_start);
  // A later call still succeeds, and its logical output is false.
  MexCallResult after = Probe("ranpasterror");
  ASSERT_TRUE(after.ok);
  EXPECT_FALSE(mxGetLogicals(after.outputs[0])[0]);
}

TEST_F(HostRules, ClassMakesAnObjectThatCountsAsStructAndKeepsItsClassWhenDuplicated) {
  MexCallResult result = Probe("object");
  ASSERT_TRUE(result.ok) << result.error;
  const mxArray* object = result.outputs[0];
  EXPECT_TRUE(mxIsStruct(object));
  EXPECT_TRUE(mxIsClass(object, "probeclass"));
  // An object passes mxIsStruct, yet its class name is its own and not "struct".
  EXPECT_FALSE(mxIsClass(object, "struct"));
  EXPECT_STREQ(mxGetFieldNameByNumber(object, 0), "data");
  mxArray* copy = mxDuplicateArray(object);
  EXPECT_TRUE(mxIsClass(copy, "probeclass"));
  EXPECT_TRUE(MexArraysEqual(copy, object));
  mxDestroyArray(copy);
}

TEST_F(HostRules, RefusesToChangeOrReturnAnInput) {
  const char* names[1] = {"x"};
  mxArray* input = mxCreateStructMatrix(1, 1, 1, names);
  mxArray* before = mxDuplicateArray(input);
  MexCallResult changed = Probe("changeinput", 0, input);
  EXPECT_FALSE(changed.ok);
  // rfind(prefix, 0) == 0 is a starts-with test: refusals made by the host itself carry the
  // "mex-host: " prefix.
  EXPECT_EQ(changed.error.rfind("mex-host: ", 0), 0u) << changed.error;
  // The refused change leaves the input exactly as it was.
  EXPECT_TRUE(MexArraysEqual(input, before));
  MexCallResult returned = Probe("returninput", 1, input);
  EXPECT_FALSE(returned.ok);
  EXPECT_EQ(returned.error.rfind("mex-host: ", 0), 0u) << returned.error;
  mxDestroyArray(input);
  mxDestroyArray(before);
}

TEST_F(HostRules, GetPrTakesDoubleArraysOnlyAndGetDataTakesEveryNumericClass) {
  mxArray* number = mxCreateDoubleMatrix(2, 1, mxREAL);
  mxArray* bytes = mxCreateNumericMatrix(8, 1, mxUINT8_CLASS, mxREAL);
  mxArray* text = mxCreateString("ab");
  EXPECT_TRUE(Probe("getpr", 1, number).ok);
  // Both uint8 and char arrays are refused by mxGetPr.
  for (const mxArray* other : {bytes, text}) {
    MexCallResult refused = Probe("getpr", 1, other);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error.rfind("mex-host: mxGetPr given a ", 0), 0u) << refused.error;
  }
  for (const mxArray* any : {number, bytes, text}) {
    MexCallResult read = Probe("getdata", 1, any);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_TRUE(mxGetLogicals(read.outputs[0])[0]);
  }
  for (mxArray* value : {number, bytes, text}) {
    mxDestroyArray(value);
  }
}

TEST_F(HostRules, ReportsUnknownFunctionsAndUnassignedOutputsAsErrors) {
  EXPECT_EQ(Probe("callunknown", 0).error, "Undefined function 'nosuchfunction'.");
  MexCallResult unassigned = Probe("nothing", 1);
  EXPECT_FALSE(unassigned.ok);
  EXPECT_EQ(unassigned.error, "One or more output arguments not assigned during call to \"probe\".");
  // With no outputs requested, an unassigned output is not an error.
  EXPECT_TRUE(Probe("nothing", 0).ok);
}

TEST_F(HostRules, CollectsWarningsInOrderAndLetsTheCallGoOn) {
  MexCallResult result = Probe("warn");
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.warnings, (std::vector<std::string>{"first", "second"}));
}

TEST_F(HostRules, ReportsAMissingPluginAsAFailedCall) {
  // Calls the host directly, since there is no mode to send to the probe.
  MexCallResult result = CallMexMethod(folder, "absent", 0, {});
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("cannot load"), std::string::npos) << result.error;
}

}  // namespace
