/*
 * Writes the selected steps of the run's poses after one header line, one text line per step: the
 * step counter, the three output coordinates and a quaternion for the heading about +z.
 */
#include "export/trajectory_writer.h"

#include <charconv>
#include <cmath>

namespace {

char* Fixed(char* at, double value, int decimals) {
  return std::to_chars(at, at + 64, value, std::chars_format::fixed, decimals).ptr;
}

}  // namespace

void WriteTrajectory(OutputFile* file, const Run& run, const Selection& selection) {
  Append(file, "# timestamp tx ty tz qx qy qz qw (timestamp: zorvik's step counter; heading about +z)\n");
  const StepRange steps = SelectedSteps(run, selection);
  for (std::size_t s = steps.first; s < steps.end; ++s) {
    const Pose& p = run.poses[s];
    char line[256];
    char* at = std::to_chars(line, line + 16, p.time).ptr;
    // A rotation by heading h about +z is the quaternion (0, 0, sin(h/2), cos(h/2)): a heading of
    // pi/2 gives qz = qw = 0.707106781.
    const double values[] = {OutputCoordinate(run, 0, p.x), OutputCoordinate(run, 1, p.y), OutputCoordinate(run, 2, p.z), 0.0, 0.0, std::sin(p.heading / 2), std::cos(p.heading / 2)};
    for (int v = 0; v < 7; ++v) {
      *at++ = ' ';
      // Positions as logged; the quaternion with enough digits to give back the logged heading.
      at = Fixed(at, values[v], v < 3 ? 6 : 9);
    }
    *at++ = '\n';
    Append(file, line, static_cast<std::size_t>(at - line));
  }
}
