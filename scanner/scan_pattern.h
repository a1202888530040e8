// The scan pattern: how many rays the scanner casts each step, in which order, and where each
// one points in the helicopter's frame (azimuth from the heading, counter-clockwise; elevation
// above the helicopter's horizontal plane). The cast, the collision pass, the noise, the logs,
// the exporter and the batch summary all take the ray count and order from here.
//
// Three kinds of pattern:
//   fan       every azimuth of a column, and at each every elevation of a column (azimuth outer,
//             elevation inner); both angles advance by repeated addition of their step, so the
//             default fan's angles carry the rounding its logs have always shown.
//   rotating  a spinning multi-beam scanner: firing f of logged step `time` (f from 0 to F-1) is
//             at azimuth 2 pi ((time F + f) mod H) / H and casts every channel in the list's
//             order; ray k = f C + c (firing outer, channel inner).
//   line      a line scanner looking across the flight: ray k at scan angle
//             s = -S/2 + k S / (N - 1) points along (0, sin s, -cos s), straight down at s = 0 and
//             to the left (+y) for s > 0. Its logged azimuth is +pi/2 left of the track, -pi/2
//             right of it, 0 at nadir.
//
// Every pattern has a max_range (a miss logs it as its range) and a min_range (a surface closer
// than it returns nothing: the ray begins there and goes on to the next surface).
//
// Each ray's two angles come from two tables made once per pattern (MakeScanAngleTables): the
// ray's slots in them depend on the pattern, the ray's number and, for a rotating scanner, the
// logged step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class ScanPatternKind { kFan, kRotating, kLine };

// Evenly spaced angles in degrees: first, first + step, ... (count of them).
struct AngleColumn {
  int count = 0;
  double first_deg = 0;
  double step_deg = 0;
};

struct ScanPattern {
  ScanPatternKind kind = ScanPatternKind::kFan;
  // fan
  AngleColumn azimuths{72, 0, 5};
  AngleColumn elevations{36, -90, 5};
  // rotating: one elevation per channel, and the spin
  std::vector<double> channel_elevations_deg;
  int azimuth_samples = 0;   // H: firing positions in one turn
  int firings_per_step = 0;  // F
  // line
  int samples = 0;        // N
  double swath_deg = 0;   // S
  // every pattern, world units
  double max_range = 16;
  double min_range = 0;
};

// A ray's place in the pattern's two angle tables.
struct AngleSlots {
  int azimuth;
  int elevation;
};

// A ray's direction as logged: radians in the helicopter's frame.
struct RayAngles {
  double azimuth;
  double elevation;
};

// The two tables of a pattern's angles, radians.
struct ScanAngleTables {
  std::vector<double> azimuths;
  std::vector<double> elevations;
};

// Today's 72 x 36 fan of range 16: what the scanner casts unless told otherwise.
ScanPattern DefaultScanPattern();
// Rays cast each step, and so scan lines of each logged step.
int RaysPerStep(const ScanPattern& pattern);
// The angles a pattern's rays take, from its fields.
ScanAngleTables MakeScanAngleTables(const ScanPattern& pattern);
// Where ray k of logged step `time` finds its angles in the tables.
AngleSlots RayAngleSlots(const ScanPattern& pattern, int32_t time, int k);
// The direction of ray k at logged step `time` (tables from MakeScanAngleTables of the pattern).
RayAngles RayAnglesAt(const ScanPattern& pattern, const ScanAngleTables& tables, int32_t time, int k);
// A vector along a direction in the helicopter's frame, of length 1 but for rounding (the cast
// normalises it): (cos el cos az, cos el sin az, sin el), and (0, 0, el) for an elevation of
// exactly plus or minus half the system's pi, so that such a ray points exactly along the vertical.
void RayVector(const RayAngles& angles, double out[3]);
// An angle in degrees as radians of the system's pi; 5 degrees gives exactly pi / 36 of it.
double DegreesToRadians(double degrees);
