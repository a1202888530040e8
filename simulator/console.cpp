/*
 * Formats each console report into one string and hands it to stdio in a single fwrite through
 * Emit, which either appends it to the embedding's kept text or writes it to standard output. A
 * failed write marks the Console gone with its errno and points standard output at /dev/null. It
 * also reports the reason on standard error unless the errno was EINTR, and every later Print call
 * then returns false. FinishConsole does the final flush; after a stop signal it first checks
 * whether standard output can take data at once and silences it if not.
 */
#include "simulator/console.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "world/world.h"

namespace {

// Sends standard output to /dev/null from now on, with whatever stdio still holds.
void SilenceStandardOutput() {
  // If /dev/null cannot be opened, standard output is left as it was; dup2 makes descriptor 1
  // refer to /dev/null and the spare descriptor is then closed.
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) {
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  // Clears stdout's error flag so that later writes, now going to /dev/null, are not reported as
  // failed through ferror.
  std::clearerr(stdout);
}

void GiveUp(Console* console, int error) {
  console->gone = true;
  console->error = error;
  SilenceStandardOutput();
  if (error != EINTR) std::fprintf(stderr, "zorvik: cannot write to standard output: %s\n", std::strerror(error));
}

bool Emit(Console* console, const std::string& text) {
  // Kept text is taken before the gone check, so an embedding gets every report and standard
  // output is never written.
  if (console->kept_apart) {
    console->kept += text;
    return true;
  }
  if (console->gone) return false;
  // Cleared first so that a failed write that sets no errno is reported as EIO rather than as a
  // stale error.
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && !std::ferror(stdout)) return true;
  GiveUp(console, errno != 0 ? errno : EIO);
  return false;
}

void AppendFormatted(std::string* text, const char* format, double v) {
  // %f of the largest doubles runs to about 317 characters, so 400 holds one with its label and
  // 1100 holds three.
  char piece[400];
  std::snprintf(piece, sizeof piece, format, v);
  *text += piece;
}

void AppendVector3(std::string* text, const double* v) {
  char piece[1100];
  std::snprintf(piece, sizeof piece, "(%f, %f, %f)\n", v[0], v[1], v[2]);
  *text += piece;
}

void AppendCameraLines(std::string* text, const double* position, const ChaseView& view) {
  *text += "helipos = ";
  AppendVector3(text, position);
  AppendFormatted(text, "camerahpr[0] = %f\n", view.heading);
  *text += "camerapos = ";
  AppendVector3(text, view.position);
}

}  // namespace

bool PrintWorldReport(Console* console, const World& world) {
  return Emit(console, "creating 3DWorld\n" + std::string(world.trees.size(), '\n'));
}

bool PrintCameraLines(Console* console, const double* position, const ChaseView& view) {
  std::string text;
  AppendCameraLines(&text, position, view);
  return Emit(console, text);
}

bool PrintStepReport(Console* console, const StepReport& report) {
  std::string text = "time = " + std::to_string(report.time) + "\n";
  AppendFormatted(&text, "helitheta = %f, helipos=", report.moved_heading);
  AppendVector3(&text, report.moved_position);
  if (report.camera_moved) AppendCameraLines(&text, report.moved_position, report.view);
  return Emit(console, text);
}

bool ConsoleFailed(const Console& console) { return console.gone && console.error != EINTR; }

bool FinishConsole(Console* console, bool stopped_by_signal) {
  if (console->kept_apart) return true;
  if (!console->gone && stopped_by_signal) {
    pollfd out = {STDOUT_FILENO, POLLOUT, 0};
    // A zero timeout: if standard output cannot take data right now, it is sent to /dev/null so
    // the flush below cannot wait on the reader.
    if (poll(&out, 1, 0) != 1 || (out.revents & POLLOUT) == 0) SilenceStandardOutput();
  }
  if (!console->gone && std::fflush(stdout) != 0) GiveUp(console, errno);
  return !ConsoleFailed(*console);
}
