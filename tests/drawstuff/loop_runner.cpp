/*
 * Runs dsSimulationLoop in the test process: RunLoop builds argv after the name drawstuff_test,
 * stores the LoopCallbacks in a global, and plain forwarders call its lambdas, numbering steps
 * from zero on each run.
 */
#include "loop_runner.h"

#include "drawstuff/drawstuff.h"
#include "pin_libraries.h"

namespace {

const LoopCallbacks* g_callbacks = nullptr;
int g_frame = 0;

void Start() {
  PinLoadedLibraries();
  if (g_callbacks->start) g_callbacks->start();
}
void Step(int pause) {
  if (g_callbacks->step) g_callbacks->step(g_frame, pause);
  ++g_frame;
}
void Command(int cmd) {
  if (g_callbacks->command) g_callbacks->command(cmd);
}
// No null check here: RunLoop installs Stop only when callbacks.stop is set.
void Stop() { g_callbacks->stop(); }

}  // namespace

void RunLoop(const std::vector<std::string>& args, const LoopCallbacks& callbacks, int width, int height) {
  std::vector<std::string> strings = {"drawstuff_test"};
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into strings, which outlives the loop call.
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  g_callbacks = &callbacks;
  g_frame = 0;
  dsFunctions fn = {};
  fn.version = DS_VERSION;
  fn.start = Start;
  fn.step = Step;
  fn.command = Command;
  fn.stop = callbacks.stop ? Stop : nullptr;
  fn.path_to_textures = callbacks.textures.empty() ? DRAWSTUFF_TEST_TEXTURES : callbacks.textures.c_str();
  dsSimulationLoop(static_cast<int>(strings.size()), argv.data(), width, height, &fn);
  g_callbacks = nullptr;
}
