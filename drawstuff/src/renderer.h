// Draws a frame with the OpenGL context of the current window: sky, ground, lighting, the
// shapes and their shadows on the ground. Shape geometry is built once per context and
// reused for every shape drawn.
#pragma once

#include "ppm_image.h"
#include "viewpoint.h"

namespace drawstuff {

struct SceneTextures {
  RgbImage sky;
  RgbImage ground;
  RgbImage wood;
};

// Lighting comes from this direction (towards the light, world coordinates); the shadows
// fall the opposite way onto the ground z = 0.
extern const float kLightDirection[3];
// Horizontal field of view of the picture, in degrees.
constexpr double kHorizontalFieldOfView = 90.0;

// Needs a current OpenGL context. Uploads the textures and builds the shape lists.
void StartRenderer(const SceneTextures& textures);
// Frees what StartRenderer made; the context must still be current.
void StopRenderer();

// Clears and draws the sky and the ground for this viewpoint, and leaves the state ready
// for shapes.
void BeginScene(const Viewpoint& view, int width, int height, bool textures, bool shadows);

void RenderBox(const double pos[3], const double R[12], const double sides[3], const float colour[4]);
void RenderSphere(const double pos[3], const double R[12], float radius, const float colour[4]);
void RenderCapsule(const double pos[3], const double R[12], float length, float radius, const float colour[4]);
void RenderCylinder(const double pos[3], const double R[12], float length, float radius, const float colour[4]);
void RenderTriangle(const double pos[3], const double R[12], const double* v0, const double* v1,
                    const double* v2, bool solid, const float colour[4]);

// Draws the shadows of the shapes drawn since BeginScene.
void FinishScene();

// Waits until the frame is drawn, then copies it (top row first).
void ReadFrame(RgbImage* image, int width, int height);

}  // namespace drawstuff
