/*
 * Builds OpenGL display lists for the unit shapes. Spheres, hemispheres and the cylinder's side
 * come from turning a (radius, z) outline about the z axis; the cylinder's ends are triangle fans,
 * and the cube is six quads. Each emitter makes immediate-mode calls, and Compile records them
 * into a new list while glNewList is open. BuildShapeLists needs a current context, and
 * FreeShapeLists then deletes the non-zero lists and zeroes every field, so calling it twice is
 * harmless.
 */
#include "shape_lists.h"

#include <GL/gl.h>

#include <cmath>
#include <vector>

namespace drawstuff {
namespace {

constexpr double kPi = 3.14159265358979;

// A point of a shape's outline in the (radius, z) half-plane, with the outward normal there.
struct ProfilePoint {
  double radius;
  double z;
  double normal_radius;
  double normal_z;
};

// Turns the outline about the z axis; consecutive points make one band of the surface.
void EmitRevolution(const std::vector<ProfilePoint>& profile, int slices) {
  for (size_t i = 0; i + 1 < profile.size(); ++i) {
    glBegin(GL_QUAD_STRIP);
    for (int s = 0; s <= slices; ++s) {
      // Taking s % slices makes the last column reuse angle 0 exactly, so the strip closes without
      // a seam from rounding 2*pi.
      const double a = 2.0 * kPi * (s % slices) / slices;
      const double c = std::cos(a);
      const double sn = std::sin(a);
      // Profiles run from low z to high z, so putting point i+1 first makes each quad
      // counter-clockwise when seen from outside.
      for (size_t k : {i + 1, i}) {
        const ProfilePoint& p = profile[k];
        glNormal3d(p.normal_radius * c, p.normal_radius * sn, p.normal_z);
        glVertex3d(p.radius * c, p.radius * sn, p.z);
      }
    }
    glEnd();
  }
}

// Arc of the unit sphere from latitude `from` to `to` (radians, -pi/2 is the bottom pole).
std::vector<ProfilePoint> SphereProfile(double from, double to, int stacks) {
  std::vector<ProfilePoint> profile;
  for (int i = 0; i <= stacks; ++i) {
    const double a = from + (to - from) * i / stacks;
    // On the unit sphere the outward normal equals the point itself.
    profile.push_back({std::cos(a), std::sin(a), std::cos(a), std::sin(a)});
  }
  return profile;
}

// normal_z must be 1 or -1. Multiplying the angle by it reverses the sweep for the bottom disc.
void EmitDisc(double z, double normal_z, int slices) {
  glBegin(GL_TRIANGLE_FAN);
  glNormal3d(0.0, 0.0, normal_z);
  glVertex3d(0.0, 0.0, z);
  for (int s = 0; s <= slices; ++s) {
    // Counter-clockwise seen from the side the disc faces.
    const double a = 2.0 * kPi * (s % slices) / slices * normal_z;
    glVertex3d(std::cos(a), std::sin(a), z);
  }
  glEnd();
}

void EmitCube() {
  struct Face {
    double normal[3];
    double u[3];
    double v[3];
  };
  // In each face, u × v equals the normal. For example, corner (-1,-1) of the +x face lands at
  // 0.5·(1,-1,-1) = (0.5,-0.5,-0.5), with texture coordinate (0,0).
  const Face faces[] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
  };
  glBegin(GL_QUADS);
  for (const Face& f : faces) {
    glNormal3dv(f.normal);
    const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& corner : corners) {
      glTexCoord2d((corner[0] + 1) / 2, (corner[1] + 1) / 2);
      glVertex3d(0.5 * (f.normal[0] + corner[0] * f.u[0] + corner[1] * f.v[0]),
                 0.5 * (f.normal[1] + corner[0] * f.u[1] + corner[1] * f.v[1]),
                 0.5 * (f.normal[2] + corner[0] * f.u[2] + corner[1] * f.v[2]));
    }
  }
  glEnd();
}

template <typename Emit>
unsigned Compile(Emit emit) {
  const unsigned list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  emit();
  glEndList();
  return list;
}

constexpr int kSlices = 20;
constexpr int kCoarseSlices = 8;

}  // namespace

void BuildShapeLists(ShapeLists* lists) {
  // The fine sphere has 12 stacks by 20 slices; the coarse one has 5 by 8.
  lists->sphere_fine = Compile([] { EmitRevolution(SphereProfile(-kPi / 2, kPi / 2, 12), kSlices); });
  lists->sphere_coarse = Compile([] { EmitRevolution(SphereProfile(-kPi / 2, kPi / 2, 5), kCoarseSlices); });
  lists->cap_top = Compile([] { EmitRevolution(SphereProfile(0.0, kPi / 2, 6), kSlices); });
  lists->cap_bottom = Compile([] { EmitRevolution(SphereProfile(-kPi / 2, 0.0, 6), kSlices); });
  // Two outline points with purely radial normals make a single band.
  lists->tube = Compile([] { EmitRevolution({{1, -0.5, 1, 0}, {1, 0.5, 1, 0}}, kSlices); });
  lists->ends = Compile([] {
    EmitDisc(0.5, 1.0, kSlices);
    EmitDisc(-0.5, -1.0, kSlices);
  });
  lists->cube = Compile([] { EmitCube(); });
}

void FreeShapeLists(ShapeLists* lists) {
  for (unsigned* list : {&lists->sphere_fine, &lists->sphere_coarse, &lists->cap_top, &lists->cap_bottom,
                         &lists->tube, &lists->ends, &lists->cube}) {
    // A list that was never built, or was already freed, is 0 and is skipped.
    if (*list) glDeleteLists(*list, 1);
    *list = 0;
  }
}

}  // namespace drawstuff
