// A small program that runs the loop and reports every callback on standard output, one
// line each, so tests can watch a real process: its exit status, its messages, and what
// ran before it ended. It uses the layer as a program's main should: it takes its own
// options off the command line, checks the rest with dsCheckOptions, stops the loop when
// its console fails, and exits with dsLoopStatus().
//
// Its own options: --textures DIR; --sleep-ms N (a pause in each step, so that a run is long
// enough to be interrupted); --stop-sleep-ms N (a pause in the stop callback); --lines N
// (N extra lines of 100 characters in each step, to fill a pipe nobody reads).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "drawstuff/drawstuff.h"
#include "pin_libraries.h"

namespace {

long g_steps = 0;
long g_sleep_ms = 0;
long g_stop_sleep_ms = 0;
long g_lines = 0;
bool g_console_gone = false;  // standard output failed: report on standard error from now on
bool g_console_failed = false;

void Report(const std::string& line) {
  if (!g_console_gone) {
    std::printf("%s\n", line.c_str());
    if (std::fflush(stdout) == 0) return;
    const int error = errno;
    g_console_gone = true;
    // An interrupted write is a stop signal arriving while the reader does not read.
    if (error != EINTR) g_console_failed = true;
    std::fprintf(stderr, "probe: standard output failed: %s\n", std::strerror(error));
    dsStop();
  }
  std::fprintf(stderr, "%s\n", line.c_str());
}

void OnStart() {
  PinLoadedLibraries();
  Report("start");
}

void OnStep(int pause) {
  Report("step " + std::to_string(g_steps++) + " pause=" + std::to_string(pause));
  for (long i = 0; i < g_lines && !g_console_gone; ++i) Report(std::string(99, 'x'));
  const double pos[3] = {0.0, 0.0, 1.0};
  const double R[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  dsSetColor(1.0f, 0.0f, 0.0f);
  dsDrawSphereD(pos, R, 0.5f);
  if (g_sleep_ms > 0) usleep(static_cast<useconds_t>(g_sleep_ms) * 1000);
}

void OnCommand(int cmd) { Report(std::string("command ") + static_cast<char>(cmd)); }

void OnStop() {
  Report("stop steps=" + std::to_string(g_steps));
  if (g_stop_sleep_ms > 0) usleep(static_cast<useconds_t>(g_stop_sleep_ms) * 1000);
}

}  // namespace

int main(int argc, char** argv) {
  static const char* const kOwnOptions[] = {"--textures", "--sleep-ms", "--stop-sleep-ms", "--lines", "-h", nullptr};
  std::string textures = DRAWSTUFF_TEST_TEXTURES;
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h") {
      std::printf("usage: drawstuff_loop_probe [options]\n  --textures DIR ...\n");
      dsPrintOptionHelp(stdout);
      return 0;
    }
    const bool own = arg == "--textures" || arg == "--sleep-ms" || arg == "--stop-sleep-ms" || arg == "--lines";
    if (own && i + 1 < argc) {
      const char* value = argv[++i];
      if (arg == "--textures") textures = value;
      if (arg == "--sleep-ms") g_sleep_ms = std::atol(value);
      if (arg == "--stop-sleep-ms") g_stop_sleep_ms = std::atol(value);
      if (arg == "--lines") g_lines = std::atol(value);
    } else {
      rest.push_back(argv[i]);
    }
  }
  const int rest_count = static_cast<int>(rest.size());
  rest.push_back(nullptr);
  if (!dsCheckOptions(rest_count, rest.data(), kOwnOptions)) return 2;
  dsFunctions fn = {};
  fn.version = DS_VERSION;
  fn.start = OnStart;
  fn.step = OnStep;
  fn.command = OnCommand;
  fn.stop = OnStop;
  fn.path_to_textures = textures.c_str();
  dsSimulationLoop(rest_count, rest.data(), 160, 120, &fn);
  const int status = dsLoopStatus();
  Report("after loop status=" + std::to_string(status));
  return g_console_failed && (status == 0 || status >= 128) ? 1 : status;
}
