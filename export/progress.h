// Progress of a long export on standard error: a bar that redraws itself when standard error is a
// terminal, nothing at all when it is not (a log file or a pipe gets no control characters).
#pragma once

#include <string>

struct Progress {
  bool shown = false;  // standard error is a terminal
  std::string label;
  int percent = -1;    // last percentage drawn
};

Progress StartProgress();
// Shows `label` at `fraction` (0 to 1) of its work; redraws only when the percentage changes.
void ShowProgress(Progress* progress, const std::string& label, double fraction);
// Clears the bar so that the next message starts on a clean line.
void EndProgress(Progress* progress);
