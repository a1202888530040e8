// The autopilot: flies a path of waypoints with the pilot's seven flight modes only. Before each
// step it chooses the mode from the helicopter's pose and the next waypoint; the step then runs
// exactly as a key-chosen one (same move, collision test, logs and console). After the step it
// sees whether the move went through and whether it came closer.
//
// The rule, for the next waypoint W and the pose (x, y, z, heading):
//   1. W is reached when it is within 1 horizontally and 0.25 vertically; the next waypoint is
//      then the target. With none left the step hovers and is the run's last.
//   2. The last move was undone, and it was not a descent: climb (over what is in the way), and
//      keep the height until a forward or turning move goes through.
//   3. More than 0.25 below W: climb. More than 0.25 above W: descend, unless the height is
//      kept or the last move, a descent, was undone.
//   4. Within 1 of W horizontally (so W is below and the descent was refused): descend.
//   5. Steer for the aim point A: on the leg from the previous waypoint (for the first, from
//      where the autopilot took the controls) to W, 5 beyond the helicopter's foot on the leg,
//      or W itself when that is nearer. A within 0.15 rad of the heading: forward. Otherwise
//      turn towards the side A is on (left when exactly behind), unless A lies inside the circle
//      that turn flies (radius 0.5 / sin 0.15, about 3.35): then forward, until A is far enough
//      out to turn to.
// It makes no progress in a step that logs nothing or leaves it no closer (by 0.01, in 3-D) to
// W than it has been; after 200 such steps in a row it gives up on W.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "simulator/flight_path.h"
#include "simulator/helicopter.h"

struct Autopilot {
  std::vector<Waypoint> waypoints;  // the path; empty: no autopilot
  bool engaged = false;             // at the controls (until the path ends or a pilot takes over)
  size_t target = 0;                // index of the next waypoint
  Waypoint leg_start;               // where the leg to the target begins: the waypoint before, or the start
  bool done = false;                // every waypoint reached: the chosen step is the last
  bool gave_up = false;             // no progress for too long: the run has failed

  // How the flight towards the target goes.
  double closest = 0;             // nearest the helicopter has come to the target (infinite at first)
  int steps_without_progress = 0;
  bool holding_height = false;    // a move was refused: no descending until one goes through
  FlightMode last_mode = kHover;  // the mode of the last step
  bool last_refused = false;      // the last step's move was undone
};

// Puts the autopilot at the controls for `waypoints` (none: it stays off), the helicopter at `start`.
void EngageAutopilot(Autopilot* autopilot, const std::vector<Waypoint>& waypoints, const double* start);
// The mode for the next step from the pose. Marks the waypoints that are reached (saying so on
// standard error, with the time of the last logged step, `time` - 1) and sets `done` when none
// is left.
FlightMode ChooseFlightMode(Autopilot* autopilot, const double* position, double heading, int time);
// After the step: its mode, whether its move was refused, whether it was logged, and the pose. Sets
// `gave_up` (saying so on standard error) when the autopilot has made no progress for too long.
void NoteStepOutcome(Autopilot* autopilot, FlightMode mode, const double* position, bool refused, bool logged);
// A pilot took the controls: the autopilot stops for the rest of the run (said on standard error).
void DisengageAutopilot(Autopilot* autopilot);
// Whether W lies inside the circle that repeated turns towards `left` (or right) would fly from
// the pose: such a waypoint cannot be turned to from here.
bool InsideTurningCircle(const double* position, double heading, bool left, const Waypoint& w);
