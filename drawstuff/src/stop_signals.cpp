#include "stop_signals.h"

#include <csignal>
#include <iterator>

namespace drawstuff {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};

volatile std::sig_atomic_t g_stop_signal = 0;
struct sigaction g_previous_stop[std::size(kStopSignals)];
struct sigaction g_previous_ignored[std::size(kIgnoredSignals)];

// A second signal means the first one was not enough (a step that never returns, say), so
// it gets the signal's ordinary effect once this handler returns.
void OnStopSignal(int signal_number) {
  if (g_stop_signal) {
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
    return;
  }
  g_stop_signal = signal_number;
}

bool WasIgnored(const struct sigaction& action) {
  return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN;
}

}  // namespace

void CatchStopSignals() {
  g_stop_signal = 0;
  struct sigaction stop = {};
  stop.sa_handler = OnStopSignal;
  sigemptyset(&stop.sa_mask);
  // One handler at a time, so two different signals arriving together still count as two.
  for (int signal_number : kStopSignals) sigaddset(&stop.sa_mask, signal_number);
  stop.sa_flags = 0;  // no SA_RESTART
  for (size_t i = 0; i < std::size(kStopSignals); ++i) {
    sigaction(kStopSignals[i], &stop, &g_previous_stop[i]);
    if (WasIgnored(g_previous_stop[i])) sigaction(kStopSignals[i], &g_previous_stop[i], nullptr);
  }
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (size_t i = 0; i < std::size(kIgnoredSignals); ++i) {
    sigaction(kIgnoredSignals[i], &ignore, &g_previous_ignored[i]);
  }
}

void ReleaseStopSignals() {
  for (size_t i = 0; i < std::size(kStopSignals); ++i) sigaction(kStopSignals[i], &g_previous_stop[i], nullptr);
  for (size_t i = 0; i < std::size(kIgnoredSignals); ++i) {
    sigaction(kIgnoredSignals[i], &g_previous_ignored[i], nullptr);
  }
}

int StopSignalNumber() { return g_stop_signal; }

}  // namespace drawstuff
