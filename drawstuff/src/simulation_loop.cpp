// The frame loop. Everything runs on the calling thread: GLFW wants its events handled on
// the main thread, and the callbacks then need no locking.
//
// Order within a frame: the viewpoint is applied, the colour is set to white, the step
// callback runs, the keys typed since the previous frame (and those scripted for this
// frame) go to the command callback in order, then the window's events are handled and
// the frame is shown.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "drawstuff/drawstuff.h"
#include "loop_state.h"
#include "options.h"
#include "png_file.h"
#include "renderer.h"
#include "stop_signals.h"
#include "texture_files.h"
#include "window.h"

namespace drawstuff {
namespace {

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "drawstuff: %s\n", message.c_str());
  std::fflush(stderr);
  std::exit(EXIT_FAILURE);
}

std::string WindowTitle(int argc, char** argv) {
  if (argc < 1 || !argv[0]) return "simulation";
  const std::string program = argv[0];
  const size_t slash = program.find_last_of('/');
  return slash == std::string::npos ? program : program.substr(slash + 1);
}

struct FrameCounter {
  long long drawn = 0;
  size_t next_scripted_key = 0;
};

// Scripted keys arrive as if typed during the frame: through the ring, after the step.
void TypeScriptedKeys(FrameCounter* counter, const LoopOptions& options) {
  while (counter->next_scripted_key < options.keys.size() &&
         options.keys[counter->next_scripted_key].frame <= counter->drawn) {
    TypeKey(options.keys[counter->next_scripted_key].key);
    ++counter->next_scripted_key;
  }
}

void RunStep(const dsFunctions& fn, bool can_draw) {
  dsSetColor(1.0f, 1.0f, 1.0f);
  const int pause = g_loop.paused && !g_loop.step_once ? 1 : 0;
  g_loop.step_once = false;
  g_loop.drawing = can_draw;
  if (fn.step) fn.step(pause);
  g_loop.drawing = false;
}

void DeliverKeys(const dsFunctions& fn) {
  int key = 0;
  while (PopKey(&key, &g_loop.keys)) {
    if (fn.command) fn.command(key);
  }
}

bool LoopShouldEnd(const FrameCounter& counter, const LoopOptions& options) {
  return g_loop.exit_requested || StopSignalArrived() ||
         (options.frame_limit > 0 && counter.drawn >= options.frame_limit);
}

void RunWithoutWindow(const dsFunctions& fn, const LoopOptions& options) {
  FrameCounter counter;
  if (fn.start) fn.start();
  while (!LoopShouldEnd(counter, options)) {
    RunStep(fn, false);
    TypeScriptedKeys(&counter, options);
    DeliverKeys(fn);
    ++counter.drawn;
  }
}

void RunWithWindow(const dsFunctions& fn, const LoopOptions& options) {
  FrameCounter counter;
  RgbImage last_frame;
  if (fn.start) fn.start();
  if (LoopShouldEnd(counter, options)) return;
  for (;;) {
    int width = 0;
    int height = 0;
    WindowFramebufferSize(&width, &height);
    BeginScene(g_loop.view, width, height, g_loop.textures, g_loop.shadows);
    RunStep(fn, true);
    FinishScene();
    TypeScriptedKeys(&counter, options);
    DeliverKeys(fn);
    ++counter.drawn;
    PollWindow();
    const bool last = LoopShouldEnd(counter, options);
    if (last && !options.screenshot_path.empty()) ReadFrame(&last_frame, width, height);
    ShowFrame();
    if (last) break;
  }
  if (!options.screenshot_path.empty() && !WritePng(last_frame, options.screenshot_path)) {
    std::fprintf(stderr, "drawstuff: cannot write the screenshot \"%s\"\n", options.screenshot_path.c_str());
  }
}

}  // namespace
}  // namespace drawstuff

void dsSimulationLoop(int argc, char** argv, int window_width, int window_height, dsFunctions* fn) {
  using namespace drawstuff;
  if (g_loop.running) {
    std::fprintf(stderr, "drawstuff: dsSimulationLoop is already running; the nested call is ignored\n");
    return;
  }
  if (!fn) Fail("dsSimulationLoop needs a dsFunctions record");
  if (fn->version != DS_VERSION) {
    Fail("dsFunctions version " + std::to_string(fn->version) + " is not supported (expected " +
         std::to_string(DS_VERSION) + ")");
  }
  LoopOptions options;
  std::string error;
  if (!ParseLoopOptions(&options, &error, argc, argv)) Fail(error);
  SceneTextures textures;
  if (!LoadSceneTextures(&textures, &error, fn->path_to_textures)) Fail(error);

  const Viewpoint view = g_loop.view;
  g_loop = LoopState{};
  g_loop.view = view;
  g_loop.textures = options.textures;
  g_loop.shadows = options.shadows;
  g_loop.paused = options.paused;

  if (options.graphics) {
    if (window_width < 1 || window_height < 1) {
      Fail("the window size " + std::to_string(window_width) + " x " + std::to_string(window_height) +
           " is not positive");
    }
    if (!OpenWindow(&error, window_width, window_height, WindowTitle(argc, argv))) {
      Fail("cannot open a window (" + error +
           "). To run without a window use the option -nographics; to draw without a screen, "
           "run under a virtual display, e.g. xvfb-run -a PROGRAM ...");
    }
    StartRenderer(textures);
  }
  textures = SceneTextures{};

  g_loop.running = true;
  CatchStopSignals();
  if (options.graphics) {
    RunWithWindow(*fn, options);
  } else {
    RunWithoutWindow(*fn, options);
  }
  if (fn->stop) fn->stop();
  ReleaseStopSignals();
  if (options.graphics) {
    StopRenderer();
    CloseWindow();
  }
  ClearKeys(&g_loop.keys);
  g_loop.running = false;
}
