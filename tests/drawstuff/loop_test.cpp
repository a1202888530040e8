// The frame loop: the order of the callbacks, the key ring as the command callback sees it,
// scripted and typed keys, pausing, the ways a loop ends and the status it leaves, the signal
// dispositions while it runs, and drawing calls made where nothing is drawn. Cases with a
// window need a display (Xvfb).
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "drawstuff/drawstuff.h"
#include "loop_runner.h"
#include "test_hooks.h"

namespace {

// Every callback appends a word, so a whole run reads as one sequence.
struct Recorder {
  std::vector<std::string> events;
  // Returns callbacks that write to events: a step records step plus its frame, with p when
  // paused, then runs during_step, so anything done in a step lands after its word.
  LoopCallbacks Callbacks(std::function<void(int frame)> during_step = nullptr) {
    LoopCallbacks c;
    c.start = [this] { events.push_back("start"); };
    c.step = [this, during_step](int frame, int pause) {
      events.push_back("step" + std::to_string(frame) + (pause ? "p" : ""));
      if (during_step) during_step(frame);
    };
    // A key becomes a one-character word, so 'a' records "a".
    c.command = [this](int cmd) { events.push_back(std::string(1, static_cast<char>(cmd))); };
    c.stop = [this] { events.push_back("stop"); };
    return c;
  }
};

using Events = std::vector<std::string>;

TEST(LoopWithoutWindow, RunsStartThenNStepsThenStop) {
  Recorder r;
  RunLoop({"-nographics", "-frames", "3"}, r.Callbacks());
  EXPECT_EQ(r.events, (Events{"start", "step0", "step1", "step2", "stop"}));
}

TEST(LoopWithoutWindow, ScriptedKeysReachTheCommandCallbackAfterTheirFramesStep) {
  Recorder r;
  // Keys are delivered after their frame's step, sorted by frame and in script order within one
  // frame: a and b after step0, the comma and colon after step2.
  RunLoop({"-nographics", "-frames", "4", "-keys", "2:,,0:a,2::,0:b"}, r.Callbacks());
  EXPECT_EQ(r.events, (Events{"start", "step0", "a", "b", "step1", "step2", ",", ":", "step3", "stop"}));
}

TEST(LoopWithoutWindow, KeysTypedDuringAFrameArriveInOrderAfterItsStepAtMostFifteen) {
  Recorder r;
  // At frame 1 a newline and the twenty letters A to T are typed; only A to O, the ring's fifteen,
  // reach the command callback after step1.
  RunLoop({"-nographics", "-frames", "3"}, r.Callbacks([](int frame) {
            if (frame != 1) return;
            drawstuff::TypeKeyForTest('\n');  // not printable: never queued
            for (int i = 0; i < 20; ++i) drawstuff::TypeKeyForTest('A' + i);
          }));
  Events expected = {"start", "step0", "step1"};
  for (int i = 0; i < 15; ++i) expected.push_back(std::string(1, static_cast<char>('A' + i)));
  expected.insert(expected.end(), {"step2", "stop"});
  EXPECT_EQ(r.events, expected);
}

TEST(LoopWithoutWindow, AScriptWithMoreThanFifteenKeysInOneFrameIsRefusedBeforeAnythingRuns) {
  std::string script;
  // Builds 3:a,3:b,...,3:p: sixteen keys for frame 3, one more than the ring holds.
  for (int i = 0; i < 16; ++i) script += (i ? ",3:" : "3:") + std::string(1, static_cast<char>('a' + i));
  Recorder r;
  ::testing::internal::CaptureStderr();
  RunLoop({"-nographics", "-frames", "5", "-keys", script}, r.Callbacks());
  const std::string message = ::testing::internal::GetCapturedStderr();
  // The script is refused while the options are read, so no callback runs and the status is 2.
  EXPECT_EQ(r.events, Events{});
  EXPECT_EQ(dsLoopStatus(), 2);
  EXPECT_NE(message.find("frame 3 has 16 keys"), std::string::npos) << message;
}

// A key pressed in the window while step F runs is seen when the window is polled, which
// happens before the frame's keys are delivered: it arrives after step F, like a key
// scripted for frame F.
TEST(LoopWithWindow, AKeyTypedDuringAStepArrivesAfterThatStepLikeAScriptedKey) {
  Recorder r;
  RunLoop({"-frames", "3", "-keys", "1:s"}, r.Callbacks([](int frame) {
            if (frame == 1) drawstuff::PressKeyInWindowForTest('w');
          }));
  EXPECT_EQ(r.events, (Events{"start", "step0", "step1", "w", "s", "step2", "stop"}));
}

TEST(LoopWithoutWindow, KeysTypedInTheStartCallbackArriveAfterTheFirstStep) {
  Recorder r;
  LoopCallbacks c = r.Callbacks();
  c.start = [&r] {
    r.events.push_back("start");
    // A key typed in start waits in the ring until after step0.
    drawstuff::TypeKeyForTest('x');
  };
  RunLoop({"-nographics", "-frames", "2"}, c);
  EXPECT_EQ(r.events, (Events{"start", "step0", "x", "step1", "stop"}));
}

TEST(LoopWithoutWindow, PauseOptionPassesThePauseFlagToTheStep) {
  Recorder r;
  RunLoop({"-nographics", "-pause", "-frames", "2"}, r.Callbacks());
  // -pause sets the pause flag on every step, shown by the p suffix.
  EXPECT_EQ(r.events, (Events{"start", "step0p", "step1p", "stop"}));
}

TEST(LoopWithoutWindow, RunsWithoutAStopCallbackAndAgainAfterwards) {
  int steps = 0;
  LoopCallbacks c;
  c.step = [&steps](int, int) { ++steps; };
  // With no stop callback RunLoop passes a null stop; the same callbacks then run a second loop,
  // so two plus three steps.
  RunLoop({"-nographics", "-frames", "2"}, c);
  RunLoop({"-nographics", "-frames", "3"}, c);
  EXPECT_EQ(steps, 5);
}

// A global because the nested record's start is a capture-less lambda converted to a function
// pointer.
bool g_nested_start_ran = false;

TEST(LoopWithoutWindow, ANestedLoopCallIsRefusedAndTheOuterLoopGoesOn) {
  Recorder r;
  RunLoop({"-nographics", "-frames", "2"}, r.Callbacks([](int frame) {
            if (frame != 0) return;
            char name[] = "nested";
            char option[] = "-nographics";
            char* argv[] = {name, option, nullptr};
            dsFunctions fn = {};
            fn.version = DS_VERSION;
            fn.start = [] { g_nested_start_ran = true; };
            // Called from inside step 0: the nested loop runs nothing, not even its start, and the
            // outer loop finishes both frames with status 0.
            dsSimulationLoop(2, argv, 10, 10, &fn);
          }));
  EXPECT_EQ(r.events, (Events{"start", "step0", "step1", "stop"}));
  EXPECT_FALSE(g_nested_start_ran);
  EXPECT_EQ(dsLoopStatus(), 0);
}

TEST(LoopWithoutWindow, ViewpointSetBeforeTheLoopIsKept) {
  const float xyz[3] = {1, 2, 3};
  const float hpr[3] = {45, -17, 0};
  dsSetViewpoint(xyz, hpr);
  float seen[3] = {};
  LoopCallbacks c;
  // Only heading, pitch and roll are read; the position pointer is null.
  c.start = [&seen] { dsGetViewpoint(nullptr, seen); };
  RunLoop({"-nographics", "-frames", "1"}, c);
  EXPECT_FLOAT_EQ(seen[0], 45.0f);
  EXPECT_FLOAT_EQ(seen[1], -17.0f);
}

// Each way a loop ends: the end of -frames, dsStop from each callback, a refused command line
// and a texture that cannot be read; with the callbacks that ran and the status left.
struct EndCase {
  const char* name;
  std::vector<std::string> args;
  const char* stop_in;  // "start", "step1", "command": where the callback calls dsStop
  std::string textures;
  Events events;
  // Expected dsLoopStatus after the run: 0 for the frame limit or dsStop, 2 for a refused command
  // line, 1 for unreadable textures.
  int status;
};

// Makes gtest show a case by its name instead of the struct's bytes.
void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class LoopEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(LoopEnd, RunsTheCallbacksItShouldAndLeavesItsStatus) {
  const EndCase& c = GetParam();
  // A null stop_in becomes empty, so no callback matches and only the frame limit ends the loop.
  const std::string stop_in = c.stop_in ? c.stop_in : "";
  Recorder r;
  LoopCallbacks callbacks = r.Callbacks([&stop_in](int frame) {
    // For stop_in "step1" this matches frame 1, so dsStop is called after step1 is recorded and
    // the loop ends after that frame.
    if (stop_in == "step" + std::to_string(frame)) dsStop();
  });
  callbacks.start = [&r, &stop_in] {
    r.events.push_back("start");
    if (stop_in == "start") dsStop();
  };
  callbacks.command = [&r, &stop_in](int cmd) {
    r.events.push_back(std::string(1, static_cast<char>(cmd)));
    if (stop_in == "command") dsStop();
  };
  callbacks.textures = c.textures;
  ::testing::internal::CaptureStderr();
  RunLoop(c.args, callbacks);
  const std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(r.events, c.events) << message;
  EXPECT_EQ(dsLoopStatus(), c.status) << message;
  // A later loop is not affected by an earlier dsStop.
  Recorder again;
  RunLoop({"-nographics", "-frames", "2"}, again.Callbacks());
  EXPECT_EQ(again.events, (Events{"start", "step0", "step1", "stop"}));
  EXPECT_EQ(dsLoopStatus(), 0);
}

// dsStop in start skips every step; dsStop in the first command still lets b, the frame's other
// key, arrive before stop; a refused option or missing textures runs no callback, with status 2 or
// 1.
INSTANTIATE_TEST_SUITE_P(
    Ways, LoopEnd,
    ::testing::Values(
        EndCase{"frames_run_out", {"-nographics", "-frames", "2"}, nullptr, "", {"start", "step0", "step1", "stop"}, 0},
        EndCase{"stop_in_start", {"-nographics", "-frames", "5"}, "start", "", {"start", "stop"}, 0},
        EndCase{"stop_in_step", {"-nographics", "-frames", "5"}, "step1", "", {"start", "step0", "step1", "stop"}, 0},
        EndCase{"stop_in_command", {"-nographics", "-frames", "5", "-keys", "0:a,0:b"}, "command", "",
                {"start", "step0", "a", "b", "stop"}, 0},
        EndCase{"stop_with_window", {"-frames", "5"}, "step1", "", {"start", "step0", "step1", "stop"}, 0},
        EndCase{"refused", {"-nographics", "-frames", "5", "-wobble"}, nullptr, "", {}, 2},
        EndCase{"missing_textures", {"-nographics", "-frames", "5"}, nullptr, "/nonexistent/drawstuff", {}, 1}),
    [](const ::testing::TestParamInfo<EndCase>& param) { return std::string(param.param.name); });

// The order matters: the disposition test reports its first four results under these names by
// index.
const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

class StopSignal : public ::testing::TestWithParam<int> {};

// The signal arrives during step 1: that frame is finished, the stop callback runs, and the
// status says which signal it was.
TEST_P(StopSignal, EndsTheLoopAfterTheFrameWithStatus128PlusItsNumber) {
  const int signal_number = GetParam();
  Recorder r;
  // The key scripted for frame 1 is still delivered after the interrupted frame, before stop;
  // SIGINT, for example, leaves 128 + 2 = 130.
  RunLoop({"-nographics", "-frames", "5", "-keys", "1:k"}, r.Callbacks([signal_number](int frame) {
            if (frame == 1) std::raise(signal_number);
          }));
  EXPECT_EQ(r.events, (Events{"start", "step0", "step1", "k", "stop"}));
  EXPECT_EQ(dsLoopStatus(), 128 + signal_number);
}

// sigabbrev_np, a GNU extension, names each instance by the signal's abbreviation, such as INT.
INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, ::testing::ValuesIn(kStopSignals),
                         [](const ::testing::TestParamInfo<int>& param) { return std::string(sigabbrev_np(param.param)); });

// A do-nothing handler distinct from SIG_IGN and SIG_DFL, so the test can tell a handler installed
// before the loop from the loop's own.
void Ignore(int) {}

// Reads a signal's current action without changing it, by passing a null new action.
struct sigaction Disposition(int signal_number) {
  struct sigaction action = {};
  sigaction(signal_number, nullptr, &action);
  return action;
}

TEST(SignalDispositions, AreTheLoopsOwnWhileItRunsAndArePutBackAfterwards) {
  struct sigaction before = {};
  before.sa_handler = Ignore;
  sigemptyset(&before.sa_mask);
  before.sa_flags = SA_RESTART;
  // Before the loop all six signals run Ignore with SA_RESTART, which the loop has to replace
  // while running and put back afterwards.
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ}) sigaction(s, &before, nullptr);
  std::vector<struct sigaction> during;
  LoopCallbacks callbacks;
  callbacks.step = [&during](int, int) {
    // Records the six dispositions in the order of this list, so during[4] is SIGPIPE and
    // during[5] is SIGXFSZ.
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ}) during.push_back(Disposition(s));
  };
  RunLoop({"-nographics", "-frames", "1"}, callbacks);
  ASSERT_EQ(during.size(), 6u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NE(during[i].sa_handler, Ignore) << sigabbrev_np(kStopSignals[i]);
    EXPECT_NE(during[i].sa_handler, SIG_IGN) << sigabbrev_np(kStopSignals[i]);
    // A blocked write must return when a stop signal arrives.
    EXPECT_EQ(during[i].sa_flags & SA_RESTART, 0) << sigabbrev_np(kStopSignals[i]);
  }
  // SIGPIPE and SIGXFSZ are ignored while the loop runs, so a failed write returns an error
  // instead of ending the process.
  EXPECT_EQ(during[4].sa_handler, SIG_IGN) << "SIGPIPE";
  EXPECT_EQ(during[5].sa_handler, SIG_IGN) << "SIGXFSZ";
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ}) {
    EXPECT_EQ(Disposition(s).sa_handler, Ignore) << sigabbrev_np(s);
    // Each signal goes back to its default action before the next test.
    std::signal(s, SIG_DFL);
  }
}

// nohup, and a shell starting a background job, ignore these signals on purpose.
TEST_P(StopSignal, IgnoredWhenTheLoopStartsStaysIgnored) {
  const int signal_number = GetParam();
  // Ignored before the loop, the signal raised in every step has no effect: all three steps run
  // and the status stays 0.
  std::signal(signal_number, SIG_IGN);
  int steps = 0;
  LoopCallbacks callbacks;
  callbacks.step = [&steps, signal_number](int, int) {
    ++steps;
    std::raise(signal_number);
  };
  RunLoop({"-nographics", "-frames", "3"}, callbacks);
  // Read before the default is restored for later tests.
  const bool still_ignored = Disposition(signal_number).sa_handler == SIG_IGN;
  std::signal(signal_number, SIG_DFL);
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(dsLoopStatus(), 0);
  EXPECT_TRUE(still_ignored);
}

// Six complete draws, including two triangles that differ only in their last argument, then three
// calls with a null pointer that must draw nothing.
void DrawOneOfEach() {
  const double pos[3] = {0, 0, 1};
  const double R[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  const double sides[3] = {1, 1, 1};
  const double a[3] = {0, 0, 0};
  const double b[3] = {1, 0, 0};
  const double c[3] = {0, 1, 0};
  dsSetColor(0.0f, 2.0f, 0.0f);
  dsDrawBoxD(pos, R, sides);
  dsDrawSphereD(pos, R, 0.05f);
  dsDrawCappedCylinderD(pos, R, 1.0f, 0.2f);
  dsDrawCylinderD(pos, R, 0.02f, 0.3f);
  dsDrawTriangleD(pos, R, a, b, c, 1);
  dsDrawTriangleD(pos, R, a, b, c, 0);
  // Null pointers are ignored.
  dsDrawBoxD(nullptr, R, sides);
  dsDrawSphereD(pos, nullptr, 1.0f);
  dsDrawTriangleD(pos, R, a, nullptr, c, 1);
}
// The six draws with every pointer set; the null-pointer calls add nothing.
constexpr long long kShapesInOneOfEach = 6;

TEST(DrawingCalls, DrawNothingWhenNoLoopRuns) {
  const long long before = drawstuff::ShapesDrawnForTest();
  DrawOneOfEach();
  EXPECT_EQ(drawstuff::ShapesDrawnForTest(), before);
}

// Every callback draws one of each shape; only the steps of a loop with a window draw.
class DrawingCallsInALoop : public ::testing::TestWithParam<bool> {};

// Two frames and one key at frame 0 let every callback run; a step draws six shapes only with a
// window, giving 12 over two frames, and every other callback draws none.
TEST_P(DrawingCallsInALoop, DrawOnlyInTheStepAndOnlyWithAWindow) {
  const bool graphics = GetParam();
  std::map<std::string, long long> drawn;
  const auto draw_in = [&drawn](const std::string& callback) {
    const long long before = drawstuff::ShapesDrawnForTest();
    DrawOneOfEach();
    drawn[callback] += drawstuff::ShapesDrawnForTest() - before;
  };
  LoopCallbacks c;
  c.start = [&] { draw_in("start"); };
  c.step = [&](int, int) { draw_in("step"); };
  c.command = [&](int) { draw_in("command"); };
  c.stop = [&] { draw_in("stop"); };
  std::vector<std::string> args = {"-frames", "2", "-keys", "0:q"};
  if (!graphics) args.push_back("-nographics");
  RunLoop(args, c);
  EXPECT_EQ(drawn, (std::map<std::string, long long>{
                       {"start", 0}, {"step", graphics ? 2 * kShapesInOneOfEach : 0}, {"command", 0}, {"stop", 0}}));
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWindow, DrawingCallsInALoop, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return std::string(param.param ? "window" : "nographics");
                         });

}  // namespace
