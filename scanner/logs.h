// The movement log "data/movements.txt" (one line per logged step) and the scan log
// "data/lasercasts.txt" (2592 lines per logged step), tied together by the step counter time.
//
// movements.txt: time, the mode's commanded forward, left, up and heading change, helipos x, y, z
//                and helitheta, tab-separated.
// lasercasts.txt: time, azimuth, elevation, range, category bits and geom identifier of the hit,
//                 tab-separated, azimuth index outer, elevation index inner.
#pragma once

#include <cstdio>
#include <vector>

#include "scanner/scanner_constants.h"

struct LaserFan;
struct World;

// The text of one number, kept while the number stays the same.
struct NumberText {
  double value = 0;
  bool valid = false;
  int length = 0;
  char text[330] = {};  // the longest "%f" of a finite double and more
};

struct Logs {
  // Open from OpenLogs to CloseLogs; null while closed.
  FILE* movementsfile = nullptr;
  FILE* lasercastsfile = nullptr;
  // A step's scan block, formatted whole and written at once; kept to spare an allocation a step.
  std::vector<char> block;
  // The fan's angles are the same in every step, so their text is made once and reused.
  NumberText azimuthtexts[kAzimuthCount];
  NumberText elevationtexts[kElevationCount];
};

// One line of the movement log.
struct Movement {
  int time;          // the scan number, shared with the step's scan lines
  double motion[4];  // the mode's commanded forward, left, up and heading change
  double pos[3];     // the helicopter's position
  double theta;      // its heading
};

// Opens both logs without changing them yet. The `data` directory must exist. On failure prints
// a message naming the file and the reason, leaves both logs closed and returns false.
bool OpenLogs(Logs* logs);
// Empties both open logs: each run starts them afresh. Called once the frame loop has started,
// so that a run refused at start (a bad option, a missing texture) leaves the previous run's logs
// as they were. Returns false (after a message naming the file) when a log could not be emptied.
bool EmptyLogs(Logs* logs);
// Appends one step: its movement line, then the returns of every ray of `fan` as the collision
// pass left them, each hit named by its identifier in `world`.
void LogStep(Logs* logs, const Movement& movement, const LaserFan& fan, const World& world);
// Closes both logs; a write error that shows only now is reported on standard error.
void CloseLogs(Logs* logs);
