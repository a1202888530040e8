#include "renderer.h"

#include <GL/gl.h>

#include <cmath>

#include "shape_lists.h"

namespace drawstuff {

const float kLightDirection[3] = {-0.5f, -0.3f, 1.0f};

namespace {

constexpr double kNear = 0.1;
constexpr double kFar = 2000.0;
constexpr double kGroundHalfSize = 1000.0;
constexpr double kGroundUnitsPerTile = 4.0;
constexpr double kSkyHeightAboveEye = 20.0;
constexpr double kSkyUnitsPerTile = 50.0;
constexpr float kSkyColour[4] = {0.45f, 0.62f, 0.95f, 1.0f};
constexpr float kGroundColour[4] = {0.38f, 0.48f, 0.24f, 1.0f};
constexpr float kShadowColour[4] = {0.0f, 0.0f, 0.0f, 0.45f};
// Spheres smaller than this get the coarse list: markers are many and only a few pixels wide.
constexpr float kCoarseSphereRadius = 0.2f;

struct RendererState {
  ShapeLists lists;
  GLuint sky = 0;
  GLuint ground = 0;
  GLuint wood = 0;
  bool textures = true;
  bool shadows = true;
  GLfloat shadow_matrix[16] = {};
};

RendererState g_renderer;

GLuint UploadTexture(const RgbImage& image) {
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, image.width, image.height, 0, GL_RGB, GL_UNSIGNED_BYTE,
               image.pixels.data());
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  return id;
}

// Squashes everything onto the ground z = 0 along the light's direction.
void MakeShadowMatrix(GLfloat m[16]) {
  for (int i = 0; i < 16; ++i) m[i] = 0.0f;
  m[0] = 1.0f;
  m[5] = 1.0f;
  m[8] = -kLightDirection[0] / kLightDirection[2];
  m[9] = -kLightDirection[1] / kLightDirection[2];
  m[15] = 1.0f;
}

// World placement of a shape: R has three rows of four, OpenGL wants columns.
void ModelMatrix(GLdouble m[16], const double pos[3], const double R[12]) {
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) m[col * 4 + row] = R[row * 4 + col];
    m[row * 4 + 3] = 0.0;
    m[12 + row] = pos[row];
  }
  m[15] = 1.0;
}

void DrawSky(const Viewpoint& view) {
  if (!g_renderer.textures) return;
  const double cx = view.xyz[0];
  const double cy = view.xyz[1];
  const double z = view.xyz[2] + kSkyHeightAboveEye;
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, g_renderer.sky);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glBegin(GL_QUADS);
  const double corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
  for (const auto& c : corners) {
    const double x = cx + c[0] * kGroundHalfSize;
    const double y = cy + c[1] * kGroundHalfSize;
    glTexCoord2d(x / kSkyUnitsPerTile, y / kSkyUnitsPerTile);
    glVertex3d(x, y, z);
  }
  glEnd();
  glDisable(GL_TEXTURE_2D);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
}

// The ground marks the stencil with 1 where it shows: shadows are drawn only there, and only
// once per pixel, so overlapping shadows do not darken each other.
void DrawGround(const Viewpoint& view) {
  const double cx = std::floor(view.xyz[0] / kGroundUnitsPerTile) * kGroundUnitsPerTile;
  const double cy = std::floor(view.xyz[1] / kGroundUnitsPerTile) * kGroundUnitsPerTile;
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_ALWAYS, 1, 0xff);
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  if (g_renderer.textures) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, g_renderer.ground);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  } else {
    glColor4fv(kGroundColour);
  }
  glBegin(GL_QUADS);
  glNormal3d(0.0, 0.0, 1.0);
  const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (const auto& c : corners) {
    const double x = cx + c[0] * kGroundHalfSize;
    const double y = cy + c[1] * kGroundHalfSize;
    glTexCoord2d(x / kGroundUnitsPerTile, y / kGroundUnitsPerTile);
    glVertex3d(x, y, 0.0);
  }
  glEnd();
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_STENCIL_TEST);
}

void SetUpLighting() {
  const GLfloat position[4] = {kLightDirection[0], kLightDirection[1], kLightDirection[2], 0.0f};
  const GLfloat ambient[4] = {0.4f, 0.4f, 0.4f, 1.0f};
  const GLfloat diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
  const GLfloat none[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  glLightfv(GL_LIGHT0, GL_SPECULAR, none);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHTING);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  glEnable(GL_NORMALIZE);
}

void BeginShadow() {
  glDisable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_EQUAL, 1, 0xff);
  glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1.0f, -4.0f);
  glColor4fv(kShadowColour);
}

void EndShadow() {
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_STENCIL_TEST);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_LIGHTING);
}

// Draws a shape lit in its colour, then its shadow; `parts` issues the shape's geometry in
// its own frame.
template <typename Parts>
void DrawShape(const double pos[3], const double R[12], const float colour[4], bool textured, Parts parts) {
  GLdouble model[16];
  ModelMatrix(model, pos, R);
  glColor4fv(colour);
  if (textured) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, g_renderer.wood);
  }
  glPushMatrix();
  glMultMatrixd(model);
  parts();
  glPopMatrix();
  if (textured) glDisable(GL_TEXTURE_2D);
  if (!g_renderer.shadows) return;
  BeginShadow();
  glPushMatrix();
  glMultMatrixf(g_renderer.shadow_matrix);
  glMultMatrixd(model);
  parts();
  glPopMatrix();
  EndShadow();
}

void CallScaled(GLuint list, double sx, double sy, double sz, double dz = 0.0) {
  glPushMatrix();
  if (dz != 0.0) glTranslated(0.0, 0.0, dz);
  glScaled(sx, sy, sz);
  glCallList(list);
  glPopMatrix();
}

}  // namespace

void StartRenderer(const SceneTextures& textures) {
  g_renderer = RendererState{};
  BuildShapeLists(&g_renderer.lists);
  g_renderer.sky = UploadTexture(textures.sky);
  g_renderer.ground = UploadTexture(textures.ground);
  g_renderer.wood = UploadTexture(textures.wood);
  MakeShadowMatrix(g_renderer.shadow_matrix);
}

void StopRenderer() {
  FreeShapeLists(&g_renderer.lists);
  const GLuint textures[3] = {g_renderer.sky, g_renderer.ground, g_renderer.wood};
  glDeleteTextures(3, textures);
  g_renderer = RendererState{};
}

void BeginScene(const Viewpoint& view, int width, int height, bool textures, bool shadows) {
  g_renderer.textures = textures;
  g_renderer.shadows = shadows;
  glViewport(0, 0, width, height);
  glClearColor(kSkyColour[0], kSkyColour[1], kSkyColour[2], kSkyColour[3]);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const double half_width = kNear * std::tan(kHorizontalFieldOfView / 2 * 3.14159265358979 / 180.0);
  const double half_height = half_width * height / (width > 0 ? width : 1);
  glFrustum(-half_width, half_width, -half_height, half_height, kNear, kFar);
  glMatrixMode(GL_MODELVIEW);
  GLdouble view_matrix[16];
  ViewMatrix(view_matrix, view);
  glLoadMatrixd(view_matrix);

  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  glShadeModel(GL_SMOOTH);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_DEPTH_TEST);
  DrawSky(view);
  DrawGround(view);
  SetUpLighting();
}

void RenderBox(const double pos[3], const double R[12], const double sides[3], const float colour[4]) {
  DrawShape(pos, R, colour, g_renderer.textures,
            [&] { CallScaled(g_renderer.lists.cube, sides[0], sides[1], sides[2]); });
}

void RenderSphere(const double pos[3], const double R[12], float radius, const float colour[4]) {
  const GLuint list = radius < kCoarseSphereRadius ? g_renderer.lists.sphere_coarse : g_renderer.lists.sphere_fine;
  DrawShape(pos, R, colour, false, [&] { CallScaled(list, radius, radius, radius); });
}

void RenderCapsule(const double pos[3], const double R[12], float length, float radius, const float colour[4]) {
  DrawShape(pos, R, colour, false, [&] {
    CallScaled(g_renderer.lists.tube, radius, radius, length);
    CallScaled(g_renderer.lists.cap_top, radius, radius, radius, length / 2.0);
    CallScaled(g_renderer.lists.cap_bottom, radius, radius, radius, -length / 2.0);
  });
}

void RenderCylinder(const double pos[3], const double R[12], float length, float radius, const float colour[4]) {
  DrawShape(pos, R, colour, false, [&] {
    glPushMatrix();
    glScaled(radius, radius, length);
    glCallList(g_renderer.lists.tube);
    glCallList(g_renderer.lists.ends);
    glPopMatrix();
  });
}

void RenderTriangle(const double pos[3], const double R[12], const double* v0, const double* v1,
                    const double* v2, bool solid, const float colour[4]) {
  const double a[3] = {v1[0] - v0[0], v1[1] - v0[1], v1[2] - v0[2]};
  const double b[3] = {v2[0] - v0[0], v2[1] - v0[1], v2[2] - v0[2]};
  // Counter-clockwise vertices face the viewer: the normal is (v1 - v0) x (v2 - v0).
  const double normal[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  DrawShape(pos, R, colour, false, [&] {
    glBegin(solid ? GL_TRIANGLES : GL_LINE_LOOP);
    glNormal3dv(normal);
    glVertex3dv(v0);
    glVertex3dv(v1);
    glVertex3dv(v2);
    glEnd();
  });
}

void ReadFrame(RgbImage* image, int width, int height) {
  image->width = width;
  image->height = height;
  image->pixels.assign(static_cast<size_t>(width) * height * 3, 0);
  std::vector<std::uint8_t> bottom_up(image->pixels.size());
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottom_up.data());
  const size_t row = static_cast<size_t>(width) * 3;
  for (int y = 0; y < height; ++y) {
    const auto* from = bottom_up.data() + static_cast<size_t>(height - 1 - y) * row;
    std::copy(from, from + row, image->pixels.begin() + static_cast<std::ptrdiff_t>(y * row));
  }
}

}  // namespace drawstuff
