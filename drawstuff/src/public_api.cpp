// The drawing calls. They draw only while a step callback runs with a window open; anywhere
// else (no loop, "-nographics", the start or command callback) they do nothing, so code that
// draws can run in tests and scripted flights unchanged.
#include "drawstuff/drawstuff.h"

#include "loop_state.h"
#include "renderer.h"

using drawstuff::g_loop;

extern "C" {

void dsSetViewpoint(const float xyz[3], const float hpr[3]) {
  if (xyz) {
    for (int i = 0; i < 3; ++i) g_loop.view.xyz[i] = xyz[i];
  }
  if (hpr) {
    for (int i = 0; i < 3; ++i) g_loop.view.hpr[i] = drawstuff::WrapDegrees(hpr[i]);
  }
}

void dsGetViewpoint(float xyz[3], float hpr[3]) {
  if (xyz) {
    for (int i = 0; i < 3; ++i) xyz[i] = g_loop.view.xyz[i];
  }
  if (hpr) {
    for (int i = 0; i < 3; ++i) hpr[i] = g_loop.view.hpr[i];
  }
}

void dsSetColor(float red, float green, float blue) {
  g_loop.colour[0] = red;
  g_loop.colour[1] = green;
  g_loop.colour[2] = blue;
  g_loop.colour[3] = 1.0f;
}

void dsDrawBoxD(const double pos[3], const double R[12], const double sides[3]) {
  if (!g_loop.drawing || !pos || !R || !sides) return;
  ++drawstuff::g_shapes_drawn;
  drawstuff::RenderBox(pos, R, sides, g_loop.colour);
}

void dsDrawSphereD(const double pos[3], const double R[12], float radius) {
  if (!g_loop.drawing || !pos || !R) return;
  ++drawstuff::g_shapes_drawn;
  drawstuff::RenderSphere(pos, R, radius, g_loop.colour);
}

void dsDrawCappedCylinderD(const double pos[3], const double R[12], float length, float radius) {
  if (!g_loop.drawing || !pos || !R) return;
  ++drawstuff::g_shapes_drawn;
  drawstuff::RenderCapsule(pos, R, length, radius, g_loop.colour);
}

void dsDrawCylinderD(const double pos[3], const double R[12], float length, float radius) {
  if (!g_loop.drawing || !pos || !R) return;
  ++drawstuff::g_shapes_drawn;
  drawstuff::RenderCylinder(pos, R, length, radius, g_loop.colour);
}

void dsDrawTriangleD(const double pos[3], const double R[12], const double* v0, const double* v1,
                     const double* v2, int solid) {
  if (!g_loop.drawing || !pos || !R || !v0 || !v1 || !v2) return;
  ++drawstuff::g_shapes_drawn;
  drawstuff::RenderTriangle(pos, R, v0, v1, v2, solid != 0, g_loop.colour);
}

}  // extern "C"
