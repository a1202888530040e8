// The movement log "data/movements.txt" (one line per logged step) and the scan log
// "data/lasercasts.txt" (2592 lines per logged step), tied together by the step counter time.
//
// movements.txt: time, the mode's commanded forward, left, up and heading change, helipos x, y, z
//                and helitheta, tab-separated.
// lasercasts.txt: time, azimuth, elevation, range, category bits and geom identifier of the hit,
//                 tab-separated, azimuth index outer, elevation index inner.
#pragma once

// Opens both logs without changing them yet. The `data` directory must exist. On failure prints
// a message naming the file and the reason, leaves both logs closed and returns false.
bool OpenLogs();
// Empties both open logs: each run starts them afresh. Called once the frame loop has started,
// so that a run refused at start (a bad option, a missing texture) leaves the previous run's logs
// as they were.
void EmptyLogs();
// Appends the current step: one movement line and the records of every ray of sim.rays.
void LogStep();
// Closes both logs; a write error that shows only now is reported on standard error.
void CloseLogs();
