// The frame loop. Everything runs on the calling thread: GLFW wants its events handled on
// the main thread, and the callbacks then need no locking.
//
// Order within a frame: the viewpoint is applied, the colour is set to white, the step
// callback runs, the window's events are handled (keys typed since the last poll go into the
// ring), the keys scripted for this frame follow them, all go to the command callback in
// order, then the frame is shown. Polling before delivering is what makes a key typed during
// frame F reach the program after step F, exactly like a key scripted for frame F.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "drawstuff/drawstuff.h"
#include "loop_state.h"
#include "options.h"
#include "png_file.h"
#include "quoting.h"
#include "renderer.h"
#include "stop_signals.h"
#include "texture_files.h"
#include "window.h"

namespace drawstuff {
namespace {

constexpr int kStatusDone = 0;
constexpr int kStatusFailed = 1;
constexpr int kStatusRefused = 2;
constexpr int kStatusSignalBase = 128;

int g_status = kStatusDone;

// What dsCheckOptions accepted, kept for the dsSimulationLoop call that follows with the same
// arguments, so that a key file is read once: a pipe (a shell's <(...)) can be read only once,
// and a file changed in between does not run unchecked.
struct CheckedOptions {
  bool valid = false;
  std::vector<std::string> args;
  LoopOptions options;
};

CheckedOptions g_checked;

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "drawstuff: %s\n", message.c_str());
  std::fflush(stderr);
  std::exit(EXIT_FAILURE);
}

void Report(const std::string& message) {
  std::fprintf(stderr, "drawstuff: %s\n", message.c_str());
  std::fflush(stderr);
}

std::vector<std::string> Arguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(argv[i] ? argv[i] : std::string(1, '\0'));
  return args;
}

bool ReadOptions(LoopOptions* options, std::string* error, int argc, char** argv,
                 const char* const* program_options) {
  try {
    return ParseLoopOptions(options, error, argc, argv, program_options);
  } catch (const std::bad_alloc&) {
    *error = "not enough memory for the options (is a -keys file too large?)";
    return false;
  }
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
  return g_loop.exit_requested || g_loop.stop_requested || StopSignalNumber() != 0 ||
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
  bool last = LoopShouldEnd(counter, options);
  while (!last) {
    int width = 0;
    int height = 0;
    WindowFramebufferSize(&width, &height);
    BeginScene(g_loop.view, width, height, g_loop.textures, g_loop.shadows);
    RunStep(fn, true);
    FinishScene();
    PollWindow();
    TypeScriptedKeys(&counter, options);
    DeliverKeys(fn);
    ++counter.drawn;
    last = LoopShouldEnd(counter, options);
    if (last && !options.screenshot_path.empty()) ReadFrame(&last_frame, width, height);
    ShowFrame();
  }
  std::string reason;
  if (!options.screenshot_path.empty() && !WritePng(&reason, last_frame, options.screenshot_path)) {
    Report("cannot write the screenshot " + QuoteName(options.screenshot_path) + ": " + reason);
    g_loop.failed = true;
  }
}

int RunLoop(int argc, char** argv, int window_width, int window_height, const dsFunctions& fn) {
  LoopOptions options;
  std::string error;
  const bool checked = g_checked.valid && g_checked.args == Arguments(argc, argv);
  if (checked) {
    options = std::move(g_checked.options);
  } else if (!ReadOptions(&options, &error, argc, argv, nullptr)) {
    PrintRefusal(stderr, error, argc > 0 ? argv[0] : nullptr);
    return kStatusRefused;
  }
  g_checked = CheckedOptions{};

  SceneTextures textures;
  if (!LoadSceneTextures(&textures, &error, fn.path_to_textures)) {
    Report(error);
    return kStatusFailed;
  }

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
      Report("cannot open a window (" + error +
             "). To run without a window use the option -nographics; to draw without a screen, "
             "run under a virtual display, e.g. xvfb-run -a PROGRAM ...");
      return kStatusFailed;
    }
    StartRenderer(textures);
  }
  textures = SceneTextures{};

  g_loop.running = true;
  CatchStopSignals();
  if (options.graphics) {
    RunWithWindow(fn, options);
  } else {
    RunWithoutWindow(fn, options);
  }
  if (fn.stop) fn.stop();
  ReleaseStopSignals();
  if (options.graphics) {
    StopRenderer();
    CloseWindow();
  }
  ClearKeys(&g_loop.keys);
  g_loop.running = false;
  if (g_loop.failed) return kStatusFailed;
  if (StopSignalNumber() != 0) return kStatusSignalBase + StopSignalNumber();
  return kStatusDone;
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
  g_status = RunLoop(argv ? argc : 0, argv, window_width, window_height, *fn);
}

void dsStop(void) {
  if (drawstuff::g_loop.running) drawstuff::g_loop.stop_requested = true;
}

int dsLoopStatus(void) { return drawstuff::g_status; }

int dsCheckOptions(int argc, char** argv, const char* const* program_options) {
  using namespace drawstuff;
  if (!argv) argc = 0;
  g_checked = CheckedOptions{};
  LoopOptions options;
  std::string error;
  if (!ReadOptions(&options, &error, argc, argv, program_options)) {
    PrintRefusal(stderr, error, argc > 0 ? argv[0] : nullptr);
    return 0;
  }
  g_checked.valid = true;
  g_checked.args = Arguments(argc, argv);
  g_checked.options = std::move(options);
  return 1;
}

void dsPrintOptionHelp(FILE* out) { drawstuff::PrintOptionHelp(out ? out : stdout); }
