/*
 * StartRenderer builds the shape lists and uploads three textures into the global g_renderer, and
 * StopRenderer frees them; both need a current OpenGL context. Each frame, BeginScene clears the
 * buffers, sets the projection and view, draws the sky and ground unlit, and enables lighting. The
 * Render functions then draw lit shapes and queue their shadows. FinishScene flattens all queued
 * shadows onto z = 0 in one pass, and the stencil darkens each ground pixel at most once.
 * ReadFrame copies the back buffer top row first.
 */
#include "renderer.h"

#include <GL/gl.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "shape_lists.h"

namespace drawstuff {

// Points toward the light; SetUpLighting gives it w = 0, which makes it a directional light.
// Shadows fall the other way: a point at z = 2 lands 1 unit along +x and 0.6 along +y. The z
// component must not be 0, because several divisions use it.
const float kLightDirection[3] = {-0.5f, -0.3f, 1.0f};

namespace {

constexpr double kNear = 0.1;
constexpr double kFar = 2000.0;
constexpr double kGroundHalfSize = 1000.0;
// Texture coordinates come from world x and y, so the tile pattern stays fixed on the ground while
// the quad follows the eye.
constexpr double kGroundUnitsPerTile = 4.0;
constexpr double kSkyHeightAboveEye = 20.0;
constexpr double kSkyUnitsPerTile = 50.0;
constexpr float kSkyColour[4] = {0.45f, 0.62f, 0.95f, 1.0f};
constexpr float kGroundColour[4] = {0.38f, 0.48f, 0.24f, 1.0f};
constexpr float kShadowColour[4] = {0.0f, 0.0f, 0.0f, 0.45f};
// Spheres smaller than this get the coarse list: markers are many and only a few pixels wide.
constexpr float kCoarseSphereRadius = 0.2f;

// A shadow waiting to be drawn: a shape list under a full world matrix, a triangle in world
// coordinates, or a sphere (centre and radius in `points`). All shadows of a frame are drawn
// together after the step, so the shadow state is set once per frame rather than per shape,
// and triangles and spheres go in one batch.
struct PendingShadow {
  // kList uses list and matrix. kTriangle keeps three world vertices in points[0..8]. kSphere
  // keeps the centre in points[0..2] and the radius in points[3].
  enum Kind { kList, kTriangle, kSphere } kind = kList;
  GLuint list = 0;
  GLdouble matrix[16] = {};
  GLdouble points[9] = {};
};

// One piece of a shape: a unit list scaled, and moved along the shape's own z axis.
struct Part {
  GLuint list;
  double sx;
  double sy;
  double sz;
  double dz;
};

struct RendererState {
  ShapeLists lists;
  std::vector<PendingShadow> shadows_pending;  // reused from frame to frame
  GLuint sky = 0;
  GLuint ground = 0;
  GLuint wood = 0;
  bool textures = true;
  bool shadows = true;
  GLfloat shadow_matrix[16] = {};
};

RendererState g_renderer;

// Rows are unpadded RGB bytes (width 5 gives 15 bytes a row), hence an unpack alignment of 1.
// MODULATE multiplies each texel by the current colour, so sky and ground set white to show the
// texture unchanged.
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

// Drawn first with the depth test and depth writes off, so it stays behind everything; it follows
// the eye 20 units up. Without textures nothing is drawn here and the clear colour is the sky.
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
  // The quad's centre snaps to a multiple of the tile size, so an eye x of 9.7 gives 8.
  const double cx = std::floor(view.xyz[0] / kGroundUnitsPerTile) * kGroundUnitsPerTile;
  const double cy = std::floor(view.xyz[1] / kGroundUnitsPerTile) * kGroundUnitsPerTile;
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_ALWAYS, 1, 0xff);
  // REPLACE acts only on a depth pass, so only ground pixels that won the depth test get a stencil
  // value of 1.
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

// GL_POSITION is transformed by the modelview matrix current at the call, so BeginScene calls this
// after loading the view and the light stays fixed in the world. GL_NORMALIZE undoes the normal
// scaling that part matrices cause.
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

// Only pixels still at stencil 1 take a shadow, and INCR raises them to 2, so an overlapping
// second shadow fails the test. The negative polygon offset pulls the flattened shapes toward the
// viewer so they win the depth test against the ground.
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

// Restores what SetUpLighting and BeginScene left in place: lighting on, depth writes on, and no
// blending or stencil test.
void EndShadow() {
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_STENCIL_TEST);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_LIGHTING);
}

// The shadow of a sphere on z = 0, in the frame of the shadow matrix: an ellipse around the
// projected centre, stretched along the light's horizontal direction by |L| / Lz.
void EmitSphereShadow(const double centre[3], double radius) {
  constexpr int kSegments = 12;
  static double unit_circle[kSegments + 1][2];
  static bool ready = false;
  if (!ready) {
    for (int i = 0; i <= kSegments; ++i) {
      unit_circle[i][0] = std::cos(2.0 * 3.14159265358979 * i / kSegments);
      unit_circle[i][1] = std::sin(2.0 * 3.14159265358979 * i / kSegments);
    }
    ready = true;
  }
  const double lx = kLightDirection[0];
  const double ly = kLightDirection[1];
  const double lz = kLightDirection[2];
  const double horizontal = std::sqrt(lx * lx + ly * ly);
  // A light straight overhead has no horizontal direction, so u falls back to +x; major then
  // equals the radius and the shadow is a circle.
  const double u[2] = {horizontal > 0 ? lx / horizontal : 1.0, horizontal > 0 ? ly / horizontal : 0.0};
  const double v[2] = {-u[1], u[0]};
  const double major = radius * std::sqrt(lx * lx + ly * ly + lz * lz) / lz;
  // The shadow matrix moves points at z = 0 nowhere, so the ellipse is given in place.
  const double cx = centre[0] - lx / lz * centre[2];
  const double cy = centre[1] - ly / lz * centre[2];
  for (int i = 0; i < kSegments; ++i) {
    glVertex3d(cx, cy, 0.0);
    for (int k : {i, i + 1}) {
      const double a = unit_circle[k][0] * major;
      const double b = unit_circle[k][1] * radius;
      glVertex3d(cx + a * u[0] + b * v[0], cy + a * u[1] + b * v[1], 0.0);
    }
  }
}

// The matrix of a part: the shape's placement, then the part's offset and scale.
void PartMatrix(GLdouble out[16], const GLdouble model[16], const Part& part) {
  const double scale[3] = {part.sx, part.sy, part.sz};
  for (int col = 0; col < 3; ++col) {
    for (int row = 0; row < 4; ++row) out[col * 4 + row] = model[col * 4 + row] * scale[col];
  }
  for (int row = 0; row < 4; ++row) out[12 + row] = model[12 + row] + model[8 + row] * part.dz;
}

// Draws a shape lit in its colour and queues its shadow.
void DrawParts(const double pos[3], const double R[12], const float colour[4], bool textured,
               std::initializer_list<Part> parts) {
  GLdouble model[16];
  ModelMatrix(model, pos, R);
  glColor4fv(colour);
  if (textured) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, g_renderer.wood);
  }
  for (const Part& part : parts) {
    PendingShadow item;
    item.list = part.list;
    PartMatrix(item.matrix, model, part);
    glPushMatrix();
    glMultMatrixd(item.matrix);
    glCallList(part.list);
    glPopMatrix();
    if (g_renderer.shadows) g_renderer.shadows_pending.push_back(item);
  }
  if (textured) glDisable(GL_TEXTURE_2D);
}

}  // namespace

// Resets g_renderer first, so a new start after StopRenderer begins clean. The reserve avoids
// reallocation until a frame queues more than 8192 shadows.
void StartRenderer(const SceneTextures& textures) {
  g_renderer = RendererState{};
  BuildShapeLists(&g_renderer.lists);
  g_renderer.sky = UploadTexture(textures.sky);
  g_renderer.ground = UploadTexture(textures.ground);
  g_renderer.wood = UploadTexture(textures.wood);
  MakeShadowMatrix(g_renderer.shadow_matrix);
  g_renderer.shadows_pending.reserve(8192);
}

// glDeleteTextures ignores the name 0.
void StopRenderer() {
  FreeShapeLists(&g_renderer.lists);
  const GLuint textures[3] = {g_renderer.sky, g_renderer.ground, g_renderer.wood};
  glDeleteTextures(3, textures);
  g_renderer = RendererState{};
}

// First clears any shadows left by a frame that was never finished. The order matters: projection
// and view, then the unlit sky and ground, then lighting for the shapes that follow.
void BeginScene(const Viewpoint& view, int width, int height, bool textures, bool shadows) {
  g_renderer.textures = textures;
  g_renderer.shadows = shadows;
  g_renderer.shadows_pending.clear();
  glViewport(0, 0, width, height);
  glClearColor(kSkyColour[0], kSkyColour[1], kSkyColour[2], kSkyColour[3]);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Half the near-plane width comes from the horizontal field of view in degrees, and the height
  // follows the aspect ratio. At 800 x 600, half_height is three quarters of half_width; a width
  // of 0 is treated as 1.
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
  DrawParts(pos, R, colour, g_renderer.textures, {{g_renderer.lists.cube, sides[0], sides[1], sides[2], 0.0}});
}

// Shadows are switched off around DrawParts so the sphere's list is not queued, then restored;
// with shadows on, a single kSphere item is queued instead.
void RenderSphere(const double pos[3], const double R[12], float radius, const float colour[4]) {
  const GLuint list = radius < kCoarseSphereRadius ? g_renderer.lists.sphere_coarse : g_renderer.lists.sphere_fine;
  const bool shadows = g_renderer.shadows;
  // A sphere's shadow is an ellipse whatever its rotation; it is drawn as one, in the batch.
  g_renderer.shadows = false;
  DrawParts(pos, R, colour, false, {{list, radius, radius, radius, 0.0}});
  g_renderer.shadows = shadows;
  if (!shadows) return;
  PendingShadow item;
  item.kind = PendingShadow::kSphere;
  for (int i = 0; i < 3; ++i) item.points[i] = pos[i];
  item.points[3] = radius;
  g_renderer.shadows_pending.push_back(item);
}

// The tube is stretched to the full length, and the caps are scaled by the radius and moved
// ±length / 2 along z. With length 2 and radius 0.5, the caps sit at z = ±1.
void RenderCapsule(const double pos[3], const double R[12], float length, float radius, const float colour[4]) {
  DrawParts(pos, R, colour, false,
            {{g_renderer.lists.tube, radius, radius, length, 0.0},
             {g_renderer.lists.cap_top, radius, radius, radius, length / 2.0},
             {g_renderer.lists.cap_bottom, radius, radius, radius, -length / 2.0}});
}

void RenderCylinder(const double pos[3], const double R[12], float length, float radius, const float colour[4]) {
  DrawParts(pos, R, colour, false,
            {{g_renderer.lists.tube, radius, radius, length, 0.0}, {g_renderer.lists.ends, radius, radius, length, 0.0}});
}

// The normal is left unnormalised for GL_NORMALIZE to scale. Wire triangles queue no shadow.
// Shadow vertices are taken to world coordinates here, as pos + R v, because batched triangles get
// no matrix of their own.
void RenderTriangle(const double pos[3], const double R[12], const double* v0, const double* v1,
                    const double* v2, bool solid, const float colour[4]) {
  const double a[3] = {v1[0] - v0[0], v1[1] - v0[1], v1[2] - v0[2]};
  const double b[3] = {v2[0] - v0[0], v2[1] - v0[1], v2[2] - v0[2]};
  // Counter-clockwise vertices face the viewer: the normal is (v1 - v0) x (v2 - v0).
  const double normal[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  GLdouble model[16];
  ModelMatrix(model, pos, R);
  glColor4fv(colour);
  glPushMatrix();
  glMultMatrixd(model);
  glBegin(solid ? GL_TRIANGLES : GL_LINE_LOOP);
  glNormal3dv(normal);
  glVertex3dv(v0);
  glVertex3dv(v1);
  glVertex3dv(v2);
  glEnd();
  glPopMatrix();
  if (!g_renderer.shadows || !solid) return;
  PendingShadow item;
  const double* vertices[3] = {v0, v1, v2};
  for (int v = 0; v < 3; ++v) {
    for (int row = 0; row < 3; ++row) {
      item.points[v * 3 + row] = pos[row] + R[row * 4] * vertices[v][0] + R[row * 4 + 1] * vertices[v][1] +
                                   R[row * 4 + 2] * vertices[v][2];
    }
  }
  item.kind = PendingShadow::kTriangle;
  g_renderer.shadows_pending.push_back(item);
}

// Queued items are drawn in order under the shadow matrix. Runs of triangles and spheres share one
// glBegin(GL_TRIANGLES), and a list item closes the run because matrix calls are not allowed
// between glBegin and glEnd.
void FinishScene() {
  if (g_renderer.shadows_pending.empty()) return;
  BeginShadow();
  glPushMatrix();
  glMultMatrixf(g_renderer.shadow_matrix);
  bool in_triangles = false;
  for (const PendingShadow& item : g_renderer.shadows_pending) {
    if (item.kind != PendingShadow::kList) {
      if (!in_triangles) glBegin(GL_TRIANGLES);
      in_triangles = true;
      if (item.kind == PendingShadow::kTriangle) {
        for (int v = 0; v < 3; ++v) glVertex3dv(&item.points[v * 3]);
      } else {
        EmitSphereShadow(item.points, item.points[3]);
      }
      continue;
    }
    if (in_triangles) glEnd();
    in_triangles = false;
    glPushMatrix();
    glMultMatrixd(item.matrix);
    glCallList(item.list);
    glPopMatrix();
  }
  if (in_triangles) glEnd();
  glPopMatrix();
  EndShadow();
  g_renderer.shadows_pending.clear();
}

// Reads the back buffer, so it must come after drawing and before the buffers are swapped. OpenGL
// returns rows bottom first, so output row y takes read row height - 1 - y; with a height of 2,
// output row 0 is read row 1.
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
