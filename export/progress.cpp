/*
 * Draws one line on standard error, rewritten in place by a leading carriage return, and only when
 * StartProgress found a terminal there. Progress keeps the last label and percentage drawn so that
 * repeated calls print nothing new. EndProgress blanks the line and resets that memory.
 */
#include "export/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

Progress StartProgress() {
  Progress progress;
  progress.shown = isatty(STDERR_FILENO) == 1;
  return progress;
}

void ShowProgress(Progress* progress, const std::string& label, double fraction) {
  if (!progress->shown) return;
  // Truncates rather than rounds, so 0.999 shows 99%; fractions outside 0 to 1 are pinned to 0 and
  // 100.
  const int percent = std::clamp(static_cast<int>(fraction * 100.0), 0, 100);
  if (percent == progress->percent && label == progress->label) return;
  progress->percent = percent;
  progress->label = label;
  constexpr int kWidth = 30;
  // At 50% this fills 15 of the 30 cells.
  const int filled = percent * kWidth / 100;
  std::fprintf(stderr, "\r%-24s [%s%s] %3d%%", label.c_str(), std::string(filled, '#').c_str(),
               std::string(kWidth - filled, ' ').c_str(), percent);
  std::fflush(stderr);
}

void EndProgress(Progress* progress) {
  if (!progress->shown || progress->percent < 0) return;
  // A line whose label fits its 24 columns is 62 wide, so 70 spaces blank it before the cursor
  // returns to the start.
  std::fprintf(stderr, "\r%70s\r", "");
  std::fflush(stderr);
  progress->percent = -1;
  progress->label.clear();
}
