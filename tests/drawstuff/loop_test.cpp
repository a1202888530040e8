// The frame loop without a window: the order of the callbacks, the key ring as the command
// callback sees it, scripted keys, pausing, and drawing calls made where nothing is drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawstuff/drawstuff.h"
#include "loop_runner.h"
#include "test_hooks.h"

namespace {

// Every callback appends a word, so a whole run reads as one sequence.
struct Recorder {
  std::vector<std::string> events;
  LoopCallbacks Callbacks(std::function<void(int frame)> during_step = nullptr) {
    LoopCallbacks c;
    c.start = [this] { events.push_back("start"); };
    c.step = [this, during_step](int frame, int pause) {
      events.push_back("step" + std::to_string(frame) + (pause ? "p" : ""));
      if (during_step) during_step(frame);
    };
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
  RunLoop({"-nographics", "-frames", "4", "-keys", "2:,,0:a,2::,0:b"}, r.Callbacks());
  EXPECT_EQ(r.events, (Events{"start", "step0", "a", "b", "step1", "step2", ",", ":", "step3", "stop"}));
}

TEST(LoopWithoutWindow, KeysTypedDuringAFrameArriveInOrderAfterItsStepAtMostFifteen) {
  Recorder r;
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

TEST(LoopWithoutWindow, ScriptedKeysBeyondFifteenInOneFrameAreDroppedLikeTypedOnes) {
  std::string script;
  for (int i = 0; i < 17; ++i) script += (i ? ",3:" : "3:") + std::string(1, static_cast<char>('a' + i));
  Recorder r;
  RunLoop({"-nographics", "-frames", "5", "-keys", script}, r.Callbacks());
  Events expected = {"start", "step0", "step1", "step2", "step3"};
  for (int i = 0; i < 15; ++i) expected.push_back(std::string(1, static_cast<char>('a' + i)));
  expected.insert(expected.end(), {"step4", "stop"});
  EXPECT_EQ(r.events, expected);
}

TEST(LoopWithoutWindow, KeysTypedInTheStartCallbackArriveAfterTheFirstStep) {
  Recorder r;
  LoopCallbacks c = r.Callbacks();
  c.start = [&r] {
    r.events.push_back("start");
    drawstuff::TypeKeyForTest('x');
  };
  RunLoop({"-nographics", "-frames", "2"}, c);
  EXPECT_EQ(r.events, (Events{"start", "step0", "x", "step1", "stop"}));
}

TEST(LoopWithoutWindow, PauseOptionPassesThePauseFlagToTheStep) {
  Recorder r;
  RunLoop({"-nographics", "-pause", "-frames", "2"}, r.Callbacks());
  EXPECT_EQ(r.events, (Events{"start", "step0p", "step1p", "stop"}));
}

TEST(LoopWithoutWindow, RunsWithoutAStopCallbackAndAgainAfterwards) {
  int steps = 0;
  LoopCallbacks c;
  c.step = [&steps](int, int) { ++steps; };
  RunLoop({"-nographics", "-frames", "2"}, c);
  RunLoop({"-nographics", "-frames", "3"}, c);
  EXPECT_EQ(steps, 5);
}

TEST(LoopWithoutWindow, ANestedLoopCallIsRefusedAndTheOuterLoopGoesOn) {
  Recorder r;
  RunLoop({"-nographics", "-frames", "2"}, r.Callbacks([](int frame) {
            if (frame != 0) return;
            char name[] = "nested";
            char* argv[] = {name, nullptr};
            dsFunctions fn = {};
            fn.version = DS_VERSION;
            dsSimulationLoop(1, argv, 10, 10, &fn);
          }));
  EXPECT_EQ(r.events, (Events{"start", "step0", "step1", "stop"}));
}

TEST(LoopWithoutWindow, ViewpointSetBeforeTheLoopIsKept) {
  const float xyz[3] = {1, 2, 3};
  const float hpr[3] = {45, -17, 0};
  dsSetViewpoint(xyz, hpr);
  float seen[3] = {};
  LoopCallbacks c;
  c.start = [&seen] { dsGetViewpoint(nullptr, seen); };
  RunLoop({"-nographics", "-frames", "1"}, c);
  EXPECT_FLOAT_EQ(seen[0], 45.0f);
  EXPECT_FLOAT_EQ(seen[1], -17.0f);
}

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
  dsDrawBoxD(nullptr, R, sides);
  dsDrawTriangleD(pos, R, a, nullptr, c, 1);
}

TEST(DrawingCalls, DoNothingWhenNoLoopRuns) {
  DrawOneOfEach();
  SUCCEED();
}

TEST(DrawingCalls, DoNothingWithoutGraphicsAndOutsideTheStep) {
  int steps = 0;
  LoopCallbacks c;
  c.start = DrawOneOfEach;
  c.step = [&steps](int, int) {
    ++steps;
    DrawOneOfEach();
  };
  c.command = [](int) { DrawOneOfEach(); };
  c.stop = DrawOneOfEach;
  RunLoop({"-nographics", "-frames", "2", "-keys", "0:q"}, c);
  EXPECT_EQ(steps, 2);
}

}  // namespace
