// The loop as a real program meets it: exit status, messages, and the ways a run ends.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY"};

std::vector<std::string> Probe(std::vector<std::string> args) {
  args.insert(args.begin(), DRAWSTUFF_LOOP_PROBE);
  return args;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ScriptedRun, NographicsRunsExactlyNStepsWithNoDisplay) {
  const ChildResult r = RunChild(Probe({"-nographics", "-frames", "7", "-keys", "3:m"}), kNoDisplay);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  std::string expected = "start\n";
  for (int i = 0; i < 7; ++i) {
    expected += "step " + std::to_string(i) + " pause=0\n";
    if (i == 3) expected += "command m\n";
  }
  expected += "stop steps=7\nafter loop\n";
  EXPECT_EQ(r.output, expected);
}

struct SignalCase {
  int signal_number;
  bool graphics;
};

class StopSignal : public ::testing::TestWithParam<SignalCase> {};

// The child runs without a frame limit; once it has drawn a few frames it gets the signal,
// and must still finish the frame, run its stop callback and the code after the loop.
TEST_P(StopSignal, EndsTheLoopWithTheStopCallbackAndTheCodeAfterIt) {
  std::vector<std::string> args = {"--sleep-ms", "2"};
  if (!GetParam().graphics) args.push_back("-nographics");
  bool sent = false;
  const ChildResult r = RunChild(Probe(args), {}, [&](const std::string& line, int pid) {
    if (!sent && line.rfind("step 3 ", 0) == 0) {
      kill(pid, GetParam().signal_number);
      sent = true;
    }
  });
  ASSERT_TRUE(sent) << r.output;
  EXPECT_TRUE(r.exited) << r.output;
  EXPECT_EQ(r.exit_code, 0);
  const size_t stop = r.output.find("\nstop steps=");
  const size_t after = r.output.find("\nafter loop\n");
  ASSERT_NE(stop, std::string::npos) << r.output;
  ASSERT_NE(after, std::string::npos) << r.output;
  EXPECT_LT(stop, after);
  EXPECT_LT(r.output.rfind("step "), r.output.find("stop steps="));
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal,
                         ::testing::Values(SignalCase{SIGTERM, false}, SignalCase{SIGINT, false},
                                           SignalCase{SIGTERM, true}, SignalCase{SIGINT, true}),
                         [](const ::testing::TestParamInfo<SignalCase>& param) {
                           return std::string(param.param.signal_number == SIGTERM ? "SIGTERM" : "SIGINT") +
                                  (param.param.graphics ? "_window" : "_nographics");
                         });

class MissingTexture : public ::testing::TestWithParam<bool> {};

TEST_P(MissingTexture, EndsTheProgramWithAMessageNamingTheFile) {
  const fs::path dir = fs::temp_directory_path() / ("drawstuff_no_textures_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::vector<std::string> args = {"--textures", dir.string(), "-frames", "1"};
  if (!GetParam()) args.push_back("-nographics");
  const ChildResult r = RunChild(Probe(args));
  fs::remove_all(dir);
  EXPECT_TRUE(r.exited);
  EXPECT_NE(r.exit_code, 0);
  EXPECT_TRUE(Contains(r.output, (dir / "sky.ppm").string())) << r.output;
  EXPECT_FALSE(Contains(r.output, "start")) << r.output;
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutGraphics, MissingTexture, ::testing::Bool());

TEST(NoDisplay, AWindowedRunSaysToUseNographicsOrAVirtualDisplay) {
  const ChildResult r = RunChild(Probe({"-frames", "1"}), kNoDisplay);
  EXPECT_TRUE(r.exited);
  EXPECT_NE(r.exit_code, 0);
  EXPECT_TRUE(Contains(r.output, "-nographics")) << r.output;
  EXPECT_TRUE(Contains(r.output, "xvfb-run")) << r.output;
  EXPECT_FALSE(Contains(r.output, "start")) << r.output;
}

TEST(MalformedOption, IsRefusedBeforeAnythingRuns) {
  const ChildResult r = RunChild(Probe({"-nographics", "-frames", "ten"}));
  EXPECT_TRUE(r.exited);
  EXPECT_NE(r.exit_code, 0);
  EXPECT_TRUE(Contains(r.output, "-frames")) << r.output;
  EXPECT_FALSE(Contains(r.output, "start")) << r.output;
}

}  // namespace
