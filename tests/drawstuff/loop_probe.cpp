// A small program that runs the loop and reports every callback on standard output, one
// line each, so tests can watch a real process: its exit status, its messages, and what
// ran before it ended. Options of its own (given before the loop's): --textures DIR and
// --sleep-ms N (a pause in each step, so that a run is long enough to be interrupted).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "drawstuff/drawstuff.h"
#include "pin_libraries.h"

namespace {

long g_steps = 0;
long g_sleep_ms = 0;

void Report(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void OnStart() {
  PinLoadedLibraries();
  Report("start");
}

void OnStep(int pause) {
  Report("step " + std::to_string(g_steps++) + " pause=" + std::to_string(pause));
  const double pos[3] = {0.0, 0.0, 1.0};
  const double R[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  dsSetColor(1.0f, 0.0f, 0.0f);
  dsDrawSphereD(pos, R, 0.5f);
  if (g_sleep_ms > 0) usleep(static_cast<useconds_t>(g_sleep_ms) * 1000);
}

void OnCommand(int cmd) { Report(std::string("command ") + static_cast<char>(cmd)); }

void OnStop() { Report("stop steps=" + std::to_string(g_steps)); }

}  // namespace

int main(int argc, char** argv) {
  std::string textures = DRAWSTUFF_TEST_TEXTURES;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--textures") == 0) textures = argv[i + 1];
    if (std::strcmp(argv[i], "--sleep-ms") == 0) g_sleep_ms = std::atol(argv[i + 1]);
  }
  dsFunctions fn = {};
  fn.version = DS_VERSION;
  fn.start = OnStart;
  fn.step = OnStep;
  fn.command = OnCommand;
  fn.stop = OnStop;
  fn.path_to_textures = textures.c_str();
  dsSimulationLoop(argc, argv, 160, 120, &fn);
  Report("after loop");
  return 0;
}
