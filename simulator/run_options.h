// zorvik's own options, which shape the world and the scanner: taken off the command line before
// the window layer sees it. The window layer's -frames and -keys are read here too, without being
// taken, so that run.json can say what the run was asked to do.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scanner/scan_pattern.h"
#include "simulator/flight_path.h"
#include "simulator/survey.h"
#include "world/mesh_object.h"
#include "world/world_constants.h"

// -start X,Y,Z[,HEADING]: the helicopter's first pose in the simulator's frame.
struct StartPose {
  double x = 0, y = 0, z = 0;
  std::optional<double> heading_deg;  // degrees about +z from +x; none: the usual heading
};

struct RunOptions {
  std::optional<uint32_t> seed;  // -seed N: srand(N) before the world; none: rand left unseeded
  int trees = kTreeCount;        // -trees N
  int rocks = kRockCount;        // -rocks N
  double range_noise = 0;         // -range-noise SIGMA: standard deviation of the range noise
  double dropout = 0;            // -dropout P: probability that a return is lost
  // -scanner NAME or -scanner FILE.json: the scan pattern; none: the default fan.
  std::optional<ScanPattern> scanner;
  // -threads N: threads of the step's ray tests; none: as many as the processors at hand.
  std::optional<int> threads;
  // The window layer's, as given: -frames N, and the entries of every -keys (a file's contents
  // for @FILE), joined by line breaks when -keys comes more than once.
  std::optional<long long> frames;
  std::optional<std::string> keys;
  // -path FILE (its waypoints) or -survey (the survey and the waypoints it makes): the path that
  // the autopilot flies. No waypoints: no autopilot.
  std::vector<Waypoint> waypoints;
  std::optional<Survey> survey;
  // -terrain FILE: the terrain is the raster FILE (as given), trees and rocks none unless asked.
  std::optional<std::string> terrain;
  // -start X,Y,Z[,HEADING]: where the helicopter starts instead of the usual start.
  std::optional<StartPose> start;
  // -objects FILE.json: the objects file as given, and its objects as read (placed, no geoms yet).
  std::optional<std::string> objects;
  std::shared_ptr<const std::vector<MeshObject>> object_meshes;
};

// The program's own option names, null-terminated, for the window layer's "did you mean".
extern const char* const kRunOptionNames[];

// Takes zorvik's options and their values off argv (argc shrinks; the rest keeps its order) and
// reads -frames and -keys without taking them. A value that is missing or out of range leaves
// argv as it was, puts a message naming the option and the value in *error and returns false.
// A -frames or -keys value that the window layer will refuse is only skipped here.
bool TakeRunOptions(RunOptions* options, std::string* error, int* argc, char** argv);
// "zorvik: <error>" and a usage line, on `out`.
void PrintRunOptionRefusal(FILE* out, const std::string& error);
// One line per option of zorvik's own, as -h lists them.
void PrintRunOptionHelp(FILE* out);
