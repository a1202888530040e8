// While the loop runs, SIGINT, SIGTERM, SIGHUP and SIGQUIT end it like closing the window does:
// the frame under way is finished, the stop callback runs and the loop returns, so the
// program's files are complete. SIGPIPE and SIGXFSZ are ignored then, so that a closed reader
// or a file size limit shows up as a failed write the program can handle, not as a death with
// its files cut mid-line.
//
// The handlers do not restart interrupted calls: a write blocked on a reader that has stopped
// reading returns (EINTR) when a stop signal arrives, so the program gets its step back. A
// second stop signal while the first is pending ends the process at once. A stop signal that
// was ignored when the loop started (nohup, a shell's background job) stays ignored.
#pragma once

namespace drawstuff {

void CatchStopSignals();
// Puts back the dispositions that were there before CatchStopSignals.
void ReleaseStopSignals();
// The first stop signal since CatchStopSignals, or 0.
int StopSignalNumber();

}  // namespace drawstuff
