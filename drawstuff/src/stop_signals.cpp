#include "stop_signals.h"

#include <csignal>

namespace drawstuff {
namespace {

volatile std::sig_atomic_t g_stop_signal = 0;
struct sigaction g_previous_int;
struct sigaction g_previous_term;

// A second signal means the first one was not enough (a step that never returns, say), so
// it gets the signal's ordinary effect.
void OnStopSignal(int signal_number) {
  if (g_stop_signal) {
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
    return;
  }
  g_stop_signal = signal_number;
}

}  // namespace

void CatchStopSignals() {
  g_stop_signal = 0;
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, &g_previous_int);
  sigaction(SIGTERM, &action, &g_previous_term);
}

void ReleaseStopSignals() {
  sigaction(SIGINT, &g_previous_int, nullptr);
  sigaction(SIGTERM, &g_previous_term, nullptr);
}

bool StopSignalArrived() { return g_stop_signal != 0; }

}  // namespace drawstuff
