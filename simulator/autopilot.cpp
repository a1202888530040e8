#include "simulator/autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "simulator/simulator_constants.h"

namespace {

// The circle through the poses of repeated turns: chords of one forward step, each turned by a
// turn step from the last.
const double kTurningRadius = 0.5 * kForwardStep / std::sin(kTurnStep / 2);

double Distance(const double* position, const Waypoint& w) {
  return std::sqrt((w.x - position[0]) * (w.x - position[0]) + (w.y - position[1]) * (w.y - position[1]) +
                   (w.z - position[2]) * (w.z - position[2]));
}

bool Reached(const double* position, const Waypoint& w) {
  return std::hypot(w.x - position[0], w.y - position[1]) <= kReachHorizontal &&
         std::fabs(w.z - position[2]) <= kReachVertical;
}

// The angle from the heading to the waypoint, within [-pi, pi] (the library's pi: only the
// heading's wrap uses the system's own).
double Bearing(const double* position, double heading, const Waypoint& w) {
  return std::remainder(std::atan2(w.y - position[1], w.x - position[0]) - heading, 2 * M_PI);
}

void Aim(Autopilot* autopilot, const double* position) {
  autopilot->closest = Distance(position, autopilot->waypoints[autopilot->target]);
  autopilot->steps_without_progress = 0;
  autopilot->holding_height = false;
}

// The point the helicopter steers for: on the leg from `from` to `to`, kAimAhead beyond the
// helicopter's foot on it, or `to` itself when that is nearer. Following it keeps the helicopter
// on the leg, where steering for `to` alone would let it fly off the leg by up to 0.15 rad.
Waypoint AimPoint(const double* position, const Waypoint& from, const Waypoint& to) {
  const double leg_x = to.x - from.x, leg_y = to.y - from.y;
  const double length = std::hypot(leg_x, leg_y);
  if (length == 0) return to;
  const double along = (position[0] - from.x) * leg_x / length + (position[1] - from.y) * leg_y / length;
  const double aim = std::max(along, 0.0) + kAimAhead;
  if (aim >= length) return to;
  return {from.x + aim * leg_x / length, from.y + aim * leg_y / length, to.z};
}

FlightMode HorizontalMode(const double* position, double heading, const Waypoint& w) {
  const double bearing = Bearing(position, heading, w);
  if (std::fabs(bearing) <= kHeadingTolerance) return kForward;
  // Exactly behind (to rounding) counts as on the left.
  const bool left = bearing > 0 || bearing < -(M_PI - 1e-9);
  if (InsideTurningCircle(position, heading, left, w)) return kForward;
  return left ? kTurnLeft : kTurnRight;
}

}  // namespace

void EngageAutopilot(Autopilot* autopilot, const std::vector<Waypoint>& waypoints, const double* start) {
  *autopilot = Autopilot{};
  autopilot->waypoints = waypoints;
  autopilot->leg_start = {start[0], start[1], start[2]};
  autopilot->engaged = !waypoints.empty();
  autopilot->closest = HUGE_VAL;
}

bool InsideTurningCircle(const double* position, double heading, bool left, const Waypoint& w) {
  const double side = left ? 1 : -1;
  const double chord = heading + side * kTurnStep;
  // The centre lies on the perpendicular bisector of the first chord, on the side of the turn.
  const double across = kTurningRadius * std::cos(kTurnStep / 2);
  const double centre_x = position[0] + 0.5 * kForwardStep * std::cos(chord) - side * across * std::sin(chord);
  const double centre_y = position[1] + 0.5 * kForwardStep * std::sin(chord) + side * across * std::cos(chord);
  return std::hypot(w.x - centre_x, w.y - centre_y) < kTurningRadius;
}

FlightMode ChooseFlightMode(Autopilot* autopilot, const double* position, double heading, int time) {
  const size_t count = autopilot->waypoints.size();
  while (autopilot->target < count && Reached(position, autopilot->waypoints[autopilot->target])) {
    const std::string where = time > 0 ? "at time " + std::to_string(time - 1) : "at the start";
    std::fprintf(stderr, "zorvik: waypoint %zu of %zu %s reached %s\n", autopilot->target + 1, count,
                 WaypointText(autopilot->waypoints[autopilot->target]).c_str(), where.c_str());
    autopilot->leg_start = autopilot->waypoints[autopilot->target];
    ++autopilot->target;
    if (autopilot->target < count) Aim(autopilot, position);
  }
  if (autopilot->target == count) {
    autopilot->done = true;
    return kHover;
  }
  const Waypoint& w = autopilot->waypoints[autopilot->target];
  if (autopilot->last_refused && autopilot->last_mode != kDescend) {
    autopilot->holding_height = true;
    return kClimb;
  }
  const double rise = w.z - position[2];
  if (rise > kReachVertical) return kClimb;
  const bool descent_refused = autopilot->last_refused && autopilot->last_mode == kDescend;
  if (rise < -kReachVertical && !autopilot->holding_height && !descent_refused) return kDescend;
  if (std::hypot(w.x - position[0], w.y - position[1]) <= kReachHorizontal) return kDescend;
  return HorizontalMode(position, heading, AimPoint(position, autopilot->leg_start, w));
}

void NoteStepOutcome(Autopilot* autopilot, FlightMode mode, const double* position, bool refused, bool logged) {
  autopilot->last_mode = mode;
  autopilot->last_refused = refused;
  if (autopilot->done) return;
  const bool horizontal = mode == kForward || mode == kBackward || mode == kTurnLeft || mode == kTurnRight;
  if (horizontal && !refused) autopilot->holding_height = false;
  const Waypoint& w = autopilot->waypoints[autopilot->target];
  const double distance = Distance(position, w);
  if (logged && distance < autopilot->closest - kProgressMargin) {
    autopilot->closest = distance;
    autopilot->steps_without_progress = 0;
    return;
  }
  autopilot->steps_without_progress += 1;
  if (autopilot->steps_without_progress < kStepsWithoutProgress) return;
  autopilot->gave_up = true;
  std::fprintf(stderr, "zorvik: cannot reach waypoint %zu of %zu %s: no progress in %d steps\n",
               autopilot->target + 1, autopilot->waypoints.size(), WaypointText(w).c_str(), kStepsWithoutProgress);
}

void DisengageAutopilot(Autopilot* autopilot) {
  if (!autopilot->engaged) return;
  autopilot->engaged = false;
  std::fprintf(stderr, "zorvik: a key was typed: the pilot has the controls, the autopilot stops\n");
}
