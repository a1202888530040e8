// The window and drawing layer: a 3-D window with a frame loop, keyboard and mouse,
// textured ground and sky, shadows, and a handful of shapes drawn in the current colour.
//
// Everything a caller may rely on is declared here. Coordinates are world units with +z up.
// A rotation R is 12 doubles in three rows of four (the fourth of each row ignored), the
// layout of ODE's dMatrix3: R[4*row + col].
#pragma once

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
// runs out, or SIGINT or SIGTERM arrives; then calls `stop` and returns.
void dsSimulationLoop(int argc, char** argv, int window_width, int window_height, dsFunctions* fn);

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
