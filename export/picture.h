// flight.png: a top view of the terrain (height shaded), trees and rocks, the returns coloured by
// class and the flight path with its start and end; below it a side view along the path; a legend.
#pragma once

#include <vector>

#include "export/canvas.h"
#include "export/fan_angles.h"
#include "export/points.h"
#include "export/run.h"
#include "export/world_mesh.h"

// `shapes` gives the canopies their true size when the world was rebuilt; null draws every canopy
// with a typical radius.
Canvas DrawFlightPicture(const Run& run, const FanAngles& fan, const Selection& selection,
                         const std::vector<TreeShape>* shapes);

// Height of the terrain's triangle mesh at (x, y), for x and y in [-50, 50].
double TerrainHeight(const Run& run, double x, double y);
