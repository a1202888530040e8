// The window and drawing layer: a 3-D window with a frame loop, keyboard and mouse,
// textured ground and sky, shadows, and a handful of shapes drawn in the current colour.
//
// Everything a caller may rely on is declared here. Coordinates are world units with +z up.
// A rotation R is 12 doubles in three rows of four (the fourth of each row ignored), the
// layout of ODE's dMatrix3: R[4*row + col].
#pragma once

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { DS_VERSION = 2 };

// The callbacks that drive a simulation. `stop` may be null.
typedef struct dsFunctions {
  int version;                  // DS_VERSION
  void (*start)(void);          // once, before the first frame
  void (*step)(int pause);      // once per frame, with the pause flag
  void (*command)(int cmd);     // once per printable key (32..126) typed, after the frame's step
  void (*stop)(void);           // once, after the last frame
  const char* path_to_textures; // directory holding sky.ppm, ground.ppm and wood.ppm
} dsFunctions;

// Runs the frame loop until the window is closed, the exit shortcut is used, "-frames N"
// runs out, dsStop is called, or SIGINT, SIGTERM, SIGHUP or SIGQUIT arrives; then calls `stop`
// and returns. dsLoopStatus then says how it went.
//
// The whole command line must be the loop's options (dsPrintOptionHelp lists them): the
// program takes its own options off argv first. A command line the loop refuses, a texture
// that cannot be read or a window that cannot be opened is reported on standard error and
// the call returns at once, with no callback called and no frame run.
//
// While the loop runs: the stop signals above finish the frame under way (a second one ends
// the process at once; one ignored when the loop starts, as under nohup, stays ignored), and
// their handlers do not restart interrupted calls, so a write blocked on a reader that has
// stopped reading returns with EINTR; SIGPIPE and SIGXFSZ are ignored, so such writes fail
// with EPIPE or EFBIG instead of killing the process. The previous dispositions are put
// back before the call returns. stdio restarts a write(2) that was cut short after part of
// its data went out and so blocks again: keep console writes to one buffer of stdio's
// default size (as printf to stdout does) and check their results.
void dsSimulationLoop(int argc, char** argv, int window_width, int window_height, dsFunctions* fn);

// Asks the running loop to end after the frame under way, exactly as the end of "-frames N"
// does (from `start`: before the first frame). Call it from a callback, e.g. when a file of
// the program cannot be written or its console is gone. Outside a running loop it does nothing.
void dsStop(void);

// What the last dsSimulationLoop call achieved, as an exit status for the window layer's part:
//   0        all done: the window closed, the exit shortcut, "-frames N" ran out, or dsStop;
//   2        the command line was refused; nothing ran;
//   1        something the layer had to read or write failed: a texture, the window, the
//            screenshot (the message is on standard error);
//   128 + N  signal N ended the loop (the run is cut short, its files whole).
// When several apply, 1 wins over 128 + N: a missing or incomplete file matters more to
// the next stage than why the run ended. 0 before any loop has run.
int dsLoopStatus(void);

// Checks a whole command line with exactly the rules of dsSimulationLoop, before anything
// runs. Returns 1 when the loop would accept it. Otherwise prints to standard error a
// message naming the faulty argument (for a malformed -keys, only the faulty entry), for an
// unknown option the closest known one among the loop's options and `program_options` (the
// program's own option names, null-terminated; may be null), a usage line and where to find
// all options, and returns 0. A key file is read once: what was checked is what the loop
// then runs with, when dsSimulationLoop gets the same arguments.
int dsCheckOptions(int argc, char** argv, const char* const* program_options);

// Prints the loop's options to `out`, one per line with a short description.
void dsPrintOptionHelp(FILE* out);

// What the program's main should do with these calls:
//   1. take its own options off argv; on "-h" or "--help" print its own options, then call
//      dsPrintOptionHelp(stdout), and exit 0;
//   2. call dsCheckOptions(argc, argv, its option names) before it opens or writes any file,
//      and exit with status 2 when it returns 0;
//   3. call dsStop from a callback when one of its files fails or its console is gone (an
//      EINTR from a console write is a stop signal arriving: stop, but it is no failure);
//   4. after dsSimulationLoop and its own teardown, exit with dsLoopStatus(), or with its own
//      failure status when its files failed and dsLoopStatus() is 0 or 128 + N.

// Viewpoint: position, and heading/pitch/roll in degrees (heading 0 looks along +x and turns
// counter-clockwise about +z; negative pitch looks down). Applied when the next frame begins.
void dsSetViewpoint(const float xyz[3], const float hpr[3]);
void dsGetViewpoint(float xyz[3], float hpr[3]);

// Colour of the following shapes; alpha is 1. Components above 1 are passed on as they are.
void dsSetColor(float red, float green, float blue);

void dsDrawBoxD(const double pos[3], const double R[12], const double sides[3]);
void dsDrawSphereD(const double pos[3], const double R[12], float radius);
// A cylinder of `length` along the third axis of R, with hemispherical ends of `radius`.
void dsDrawCappedCylinderD(const double pos[3], const double R[12], float length, float radius);
// The same with flat ends.
void dsDrawCylinderD(const double pos[3], const double R[12], float length, float radius);
// One flat-shaded triangle; it faces the side from which v0, v1, v2 run counter-clockwise.
void dsDrawTriangleD(const double pos[3], const double R[12], const double* v0, const double* v1,
                     const double* v2, int solid);

#ifdef __cplusplus
}
#endif
