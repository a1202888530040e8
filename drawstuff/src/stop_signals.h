// SIGINT and SIGTERM end the loop like closing the window does: the frame under way is
// finished, the stop callback runs and the loop returns, so the program's files are complete.
#pragma once

namespace drawstuff {

void CatchStopSignals();
// Puts back the handlers that were there before CatchStopSignals.
void ReleaseStopSignals();
bool StopSignalArrived();

}  // namespace drawstuff
