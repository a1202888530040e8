// The state that the whole program shares. One instance, `sim`, lives for the whole run.
//
// Before and after the frame loop only the main thread touches it; while the loop runs only
// the loop's callbacks do, one after another, so nothing here is locked.
#pragma once

#include <ode/ode.h>

#include <cstdio>
#include <unordered_map>

#include "simulator/collision_index.h"

struct Tree;
struct Rock;

constexpr int kGridSize = 33;                            // terrain vertices per row and column
constexpr int kTerrainVertexCount = kGridSize * kGridSize;
constexpr int kTerrainTriangleCount = 2 * (kGridSize - 1) * (kGridSize - 1);
constexpr int kTreeCount = 100;
constexpr int kRockCount = 150;
constexpr int kAzimuthCount = 72;                        // laser fan columns
constexpr int kElevationCount = 36;                      // laser fan rows per column

struct SimState {
  // The collision space of every geom. Written by main; read by whoever creates geoms and by
  // the step's collision pass.
  dSpaceID space = nullptr;

  // Helicopter pose after the last accepted move. Written by MoveHelicopter and the step's undo;
  // read by the camera, the laser fan, the logs and the drawing. The fourth element is unused.
  dVector3 helipos = {0.0, 0.0, 4.5, 0.0};
  double helitheta = 0.01;  // heading about +z, radians
  int FlightMode = 0;       // 0..6; written by CommandCallback, read by the step and the logs
  dGeomID heligeom = nullptr;  // the helicopter's sphere; written by CreateHeliGeom

  int collisionflag = 0;  // cleared by the step, set by NearCallback when the sphere touches
  int time = 0;           // number of logged steps: the scan number of both logs

  // Chase camera as handed to the window: position, and heading/pitch/roll in degrees.
  // Written and read by UpdateCamera; only the heading ever changes.
  float camerapos[3] = {0.0f, 0.0f, 0.0f};
  float camerahpr[3] = {0.0f, -17.0f, 0.0f};

  // The step's laser rays, [azimuth][elevation]; null outside a step. Written by CastLaserFan
  // and DestroyLaserRays, read by LogStep.
  dGeomID rays[kAzimuthCount][kElevationCount] = {};

  // The two logs, open from OpenLogs to CloseLogs; null while closed.
  FILE* movementsfile = nullptr;
  FILE* lasercastsfile = nullptr;

  // The world, filled once by BuildWorld and read-only afterwards (but for Tree::canopyhit).
  dVector3 TerrainGrid[kGridSize][kGridSize] = {};       // [row][column]
  dVector3 TerrainVertices[kTerrainVertexCount] = {};    // the grid row after row, for ODE
  int TerrainIndices[kTerrainTriangleCount * 3] = {};    // counter-clockwise from above
  dTriMeshDataID TerrainMeshData = nullptr;              // refers to the two arrays above
  dGeomID TerrainMesh = nullptr;
  Tree* trees[kTreeCount] = {};
  Rock* rocks[kRockCount] = {};

  // The world's geoms for the collision pass, built at the first pass after the world exists.
  // The plain pass over every pair of the space gives the same results, only slower; tests and
  // benchmarks compare the two.
  CollisionIndex collisionindex;
  bool literalcollisionpass = false;

  // Stable identifiers of the world's geoms, in creation order from 1 (see geom_ids.h).
  std::unordered_map<dGeomID, int> geomids;
};

extern SimState sim;
