// The movement log "data/movements.txt" (one line per logged step) and the scan log
// "data/lasercasts.txt" (one line per ray of the scan pattern per logged step: 2592 for the
// default fan), tied together by the step counter time.
//
// movements.txt: time, the mode's commanded forward, left, up and heading change, position x, y, z
//                and heading, tab-separated.
// lasercasts.txt: time, azimuth, elevation, range, category bits and geom identifier of the hit,
//                 tab-separated, in the scan pattern's ray order.
//
// Both logs are written with plain write(2) calls, the movement line and then the scan block,
// so that when a step returns both files hold it whole: an abrupt end of the process leaves
// them in step. A write that fails cuts both back to the last whole step and ends the logging.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct LaserFan;
struct ScanPattern;
struct World;

// The logged text of an angle; empty until first made.
struct AngleText {
  double value = 0;
  std::string text;
};

struct Logs {
  // Where they are: "data/movements.txt" and "data/lasercasts.txt" below the folder given to
  // OpenLogs (the working directory when none is given); the messages name these paths.
  std::string folder;
  std::string movements_name;
  std::string lasercasts_name;
  // Where messages go: standard error unless the caller collects them.
  FILE* messages = stderr;
  // A flight that keeps no logs (an embedding that reads the returns itself): OpenLogs is not
  // called and LogStep formats and writes nothing.
  bool discard = false;
  // Open from OpenLogs to CloseLogs; -1 while closed. The movement log's descriptor holds the
  // lock that keeps a second run out of the same folder.
  int movements_fd = -1;
  int lasercasts_fd = -1;
  // Both files' lengths after the last whole step: what a failed write cuts them back to.
  off_t movements_length = 0;
  off_t lasercasts_length = 0;
  // Set by the first failed write; nothing is written after it.
  bool failed = false;
  // A step's scan block, formatted whole and written at once; kept to spare an allocation a step.
  std::vector<char> block;
  // The scan lines of the later stretches of rays when threads share the formatting, appended to
  // `block` in order before it is written.
  std::vector<std::vector<char>> part_blocks;
  // How much of each stretch's block (block itself for the first) its lines fill; kept with them.
  std::vector<size_t> part_sizes;
  // The text of each angle of the pattern's two tables (by slot), made when first logged and
  // reused while the slot's angle stays the same: the angles are the same in every step.
  std::vector<AngleText> azimuth_texts;
  std::vector<AngleText> elevation_texts;
};

// Threads lent to LogStep to format a step's scan lines: run(job) calls job(t) for every t in
// [0, count) at once, each on its own thread, and returns when all have returned. A count of 1
// formats on the calling thread alone.
struct LogThreads {
  int count = 1;
  std::function<void(const std::function<void(int)>&)> run;
};

// One line of the movement log.
struct Movement {
  int time;          // the scan number, shared with the step's scan lines
  double motion[4];  // the mode's commanded forward, left, up and heading change
  double pos[3];     // the helicopter's position
  double theta;      // its heading
};

// Opens both logs without changing them yet and takes an exclusive lock on the movement log, so
// that two runs never write into one folder. The `data` directory must exist. On failure (no
// such directory, a file that cannot be opened, another run holding the lock) prints a message
// naming the file or folder, the reason and, for a lock, the process holding it when it can be
// found, leaves both logs closed and returns false. `folder` holds the `data` directory (empty:
// the working directory); messages go to `messages`.
bool OpenLogs(Logs* logs, const std::string& folder = {}, FILE* messages = stderr);
// Empties both open logs: each run starts them afresh. Called once the frame loop has started,
// so that a run refused at start (a bad option, a missing texture) leaves the previous run's logs
// as they were. A log that is no regular file (a device, a pipe) has nothing to empty. Returns
// false (after a message naming the file) when a log could not be emptied.
bool EmptyLogs(Logs* logs);
// Appends one step: its movement line, then the returns of every ray of `fan` (cast with
// `pattern`) as the collision pass left them, each hit named by its identifier in `world`. Returns true when both logs hold
// the step whole. The first write that fails is reported on standard error by file and reason,
// both logs are cut back to the last whole step, logs->failed is set and this and every later
// call return false, writing nothing. With logs->discard it does nothing and returns true.
// With `threads`, the threads take stretches of the rays in turn and the stretches are joined
// in order: the same text, written the same way.
bool LogStep(Logs* logs, const Movement& movement, const ScanPattern& pattern, const LaserFan& fan,
             const World& world, const LogThreads& threads = {});
// Closes both logs (and so releases the lock). Returns false when a write failed during the run
// or the closing reports an error (on standard error).
bool CloseLogs(Logs* logs);
