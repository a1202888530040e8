// The exported points: every selected scan return placed in the world, as the README's worked
// example does it. The ray's direction in the helicopter's frame is turned by the logged heading
// about +z, scaled by the range and added to the logged position.
#pragma once

#include <cmath>
#include <cstdint>

#include "export/export_constants.h"
#include "export/fan_angles.h"
#include "export/run.h"

// Which returns become points.
struct Selection {
  int32_t first_time = 0;         // steps with time in [first_time, last_time]
  int32_t last_time = INT32_MAX;
  int32_t every = 1;              // points from every n-th of those steps, counted from first_time
  bool keep_misses = false;       // rays that hit nothing, placed at their full length
};

struct ExportPoint {
  double x, y, z;
  int32_t time;
  uint32_t azimuth_index, elevation_index;  // the ray's slots in the pattern's angle tables
  uint8_t category;  // the logged category bits
  int32_t object_id;
  double range;
  double elevation;  // radians, as logged
  double left;       // the ray's direction towards the helicopter's left: +y of its frame, from -1 to 1
  uint16_t intensity;  // from the model of intensity.h, 0 when the run has none computed
};

// The steps [first, end) of the run inside the selection's time range.
struct StepRange {
  std::size_t first, end;
};

inline StepRange SelectedSteps(const Run& run, const Selection& selection) {
  const std::size_t count = run.poses.size();
  const std::size_t first = selection.first_time < 0 ? 0 : static_cast<std::size_t>(selection.first_time);
  std::size_t end = selection.last_time < 0 ? 0 : static_cast<std::size_t>(selection.last_time) + 1;
  if (end > count) end = count;
  return {first < end ? first : end, end};
}

// Calls visit(point) for each selected return in log order, and step_done(steps visited so far)
// after each step.
template <class Visit, class StepDone>
void ForEachPoint(const Run& run, const FanAngles& fan, const Selection& selection, Visit&& visit,
                  StepDone&& step_done) {
  const StepRange steps = SelectedSteps(run, selection);
  std::size_t visited = 0;
  for (std::size_t s = steps.first; s < steps.end; s += static_cast<std::size_t>(selection.every)) {
    const Pose& pose = run.poses[s];
    const double c = std::cos(pose.heading), sn = std::sin(pose.heading);
    const ScanReturn* returns = run.returns.data() + s * static_cast<std::size_t>(fan.rays);
    for (int k = 0; k < fan.rays; ++k) {
      const ScanReturn& r = returns[k];
      if (r.category == kMissCategory && !selection.keep_misses) continue;
      const AngleSlots slots = RayAngleSlots(fan.pattern, pose.time, k);
      const double cos_el = fan.elevation.cosine[slots.elevation];
      const double dx = cos_el * fan.azimuth.cosine[slots.azimuth];
      const double dy = cos_el * fan.azimuth.sine[slots.azimuth];
      const double wx = c * dx - sn * dy;
      const double wy = sn * dx + c * dy;
      ExportPoint p;
      p.x = pose.x + r.range * wx;
      p.y = pose.y + r.range * wy;
      p.z = pose.z + r.range * fan.elevation.sine[slots.elevation];
      p.time = pose.time;
      p.azimuth_index = static_cast<uint32_t>(slots.azimuth);
      p.elevation_index = static_cast<uint32_t>(slots.elevation);
      p.category = r.category;
      p.object_id = r.object_id;
      p.range = r.range;
      p.elevation = fan.elevation.angle[slots.elevation];
      p.left = dy;
      p.intensity = run.intensity.empty() ? 0 : run.intensity[s * static_cast<std::size_t>(fan.rays) + static_cast<std::size_t>(k)];
      visit(p);
    }
    step_done(++visited);
  }
}

// How many steps ForEachPoint visits.
inline std::size_t SelectedStepCount(const Run& run, const Selection& selection) {
  const StepRange steps = SelectedSteps(run, selection);
  if (steps.end <= steps.first) return 0;
  return (steps.end - steps.first + static_cast<std::size_t>(selection.every) - 1) /
         static_cast<std::size_t>(selection.every);
}

// How many points the selection gives: its returns, less the misses unless they are kept.
inline uint64_t CountPoints(const Run& run, const FanAngles& fan, const Selection& selection) {
  const StepRange steps = SelectedSteps(run, selection);
  uint64_t count = 0;
  for (std::size_t s = steps.first; s < steps.end; s += static_cast<std::size_t>(selection.every)) {
    const ScanReturn* returns = run.returns.data() + s * static_cast<std::size_t>(fan.rays);
    if (selection.keep_misses) {
      count += static_cast<uint64_t>(fan.rays);
      continue;
    }
    for (int k = 0; k < fan.rays; ++k) count += returns[k].category != kMissCategory;
  }
  return count;
}
