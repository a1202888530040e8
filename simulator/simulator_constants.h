// Numbers that fix the flight, the camera and the window. The console, the logs and the tests of
// every earlier run rely on them, so they are part of the program's behaviour, not tuning knobs.
#pragma once

#include "world/world_constants.h"

// The heading is kept within +-kHalfTurn; a full turn is taken off or added when it leaves that.
constexpr double kHalfTurn = kPi;
constexpr double kFullTurn = 2 * kPi;
static_assert(kFullTurn == 6.28318530717958, "doubling is exact: the full turn is the system's own");

// One step of each kind of motion, per frame: there is no clock, so these are speeds too.
constexpr double kForwardStep = 1.0;  // world units along the heading
constexpr double kTurnStep = 0.3;     // radians of heading, counter-clockwise
constexpr double kClimbStep = 0.5;    // world units up

// The helicopter starts hovering over the middle of the ground, above the highest terrain (3).
constexpr double kStartHeight = 4.5;
constexpr double kStartHeading = 0.01;
// Over a raster, the start is kStartHeight above the highest ground within this distance of the
// raster's centre horizontally: about the fan's footprint near the start.
constexpr double kRasterStartRadius = 5.0;  // radians: a hair off +x, so no ray of the fan starts axis-aligned
// The collision sphere: about the size of the drawn body and rotor.
constexpr double kSphereRadius = 0.3;

// The chase camera sits 1 behind and 0.25 above the helicopter (in its frame) and looks 17
// degrees down, so the helicopter shows in the lower middle of the window.
constexpr double kCameraBehind = 1.0;
constexpr double kCameraAbove = 0.25;
constexpr float kCameraPitch = -17.0f;

// The window's size in pixels.
constexpr int kWindowWidth = 352;
constexpr int kWindowHeight = 288;

// Contacts asked of ODE per pair: a ray meets a capsule at most twice and the terrain mesh only a
// few times, and the helicopter's sphere needs only one.
constexpr int kMaxContacts = 40;
// A laser contact's marker: small beside the thinnest trunk (0.15 across).
constexpr float kMarkerRadius = 0.05f;

// The autopilot's tolerances. A waypoint counts as reached within one forward step horizontally
// and half a climb step vertically: a climb or descent of 0.5 always lands in a band 0.5 wide,
// and a straight pass with the forward step of 1 comes within 1 of a point it aims at.
constexpr double kReachHorizontal = 1.0;
constexpr double kReachVertical = 0.25;
// Half a turn step: a waypoint this far off the heading is flown at straight, since one turn
// (0.3) would put it as far off on the other side.
constexpr double kHeadingTolerance = 0.15;
// The autopilot steers for a point this far ahead on the leg: beyond the turning circle's
// diameter (about 6.7 across) less a forward step, so it swings onto the leg in one turn, and
// short enough that 0.15 rad off the aim point is at most 0.75 off the leg.
constexpr double kAimAhead = 5.0;
// A waypoint that the autopilot has come no closer to in this many steps in a row is given up:
// longer than a full turning circle (about 21 steps) plus a climb over the tallest tree.
constexpr int kStepsWithoutProgress = 200;
// Closer by less than this is no progress, so every waypoint is reached or given up in bounded time.
constexpr double kProgressMargin = 0.01;

// A path holds at most this many waypoints, and every coordinate of a waypoint or a survey lies
// within +-kPathCoordinateLimit: the world is 100 across, and beyond that doubles print and read
// back with more digits than a log line shows.
constexpr long kMaxWaypoints = 100000;
constexpr double kPathCoordinateLimit = 1000.0;

// Rays a thread of the threaded pass takes at a time: small enough that the threads finish
// together, large enough that taking a chunk costs nothing beside its ray tests.
constexpr int kRaysPerChunk = 32;
// -threads takes at most this many: more would only wait for each other on any machine of today.
constexpr int kMaxThreads = 256;
