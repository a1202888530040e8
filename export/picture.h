// flight.png: a top view of the terrain (height shaded), trees and rocks, the outlines of the
// scene's mesh objects (when the world was rebuilt), the returns coloured by
// class and the flight path with its start and end; below it a side view along the path; a legend.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "export/canvas.h"
#include "export/fan_angles.h"
#include "export/points.h"
#include "export/run.h"
#include "export/world_mesh.h"
#include "world/object_kinds.h"

// `shapes` gives the canopies their true size when the world was rebuilt; null draws every canopy
// with a typical radius.
Canvas DrawFlightPicture(const Run& run, const FanAngles& fan, const Selection& selection,
                         const std::vector<TreeShape>* shapes);

// Height of the terrain's triangle mesh at (x, y) over its grid (the nearest edge beyond it); not a
// number over a hole in a raster.
double TerrainHeight(const Run& run, double x, double y);

// A line of the legend's "returns by class": a swatch of the colour, then the text.
struct LegendLine {
  Colour colour;
  std::string text;
};

// The legend's lines for the returns: one per kind in the order of their LAS classes, its legend
// name and its count (counts[k] for kinds[k]), then one for the misses when they are shown.
std::vector<LegendLine> ReturnLegend(const std::vector<uint64_t>& counts, uint64_t misses, bool show_misses,
                                     ObjectKinds kinds = kGeneratedObjectKinds);

// The outline of a mesh object in the top view: the convex hull of its vertices' x and y,
// counter-clockwise, without repeated points.
std::vector<std::array<double, 2>> TopOutline(const MeshObject& object);
