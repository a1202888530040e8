// Display lists of the unit shapes that every drawn shape is scaled from. Built once per
// OpenGL context, so drawing a shape is a matrix and a list call, never a tessellation.
#pragma once

namespace drawstuff {

struct ShapeLists {
  unsigned sphere_fine = 0;      // radius 1 at the origin
  unsigned sphere_coarse = 0;    // the same with fewer faces, for small spheres
  unsigned cap_top = 0;          // half sphere of radius 1, z >= 0
  unsigned cap_bottom = 0;       // half sphere of radius 1, z <= 0
  unsigned tube = 0;             // side of a cylinder of radius 1, z from -0.5 to 0.5
  unsigned ends = 0;             // the two flat discs closing that cylinder
  unsigned cube = 0;             // side 1 centred at the origin, with texture coordinates
};

// Needs a current OpenGL context.
void BuildShapeLists(ShapeLists* lists);
void FreeShapeLists(ShapeLists* lists);

}  // namespace drawstuff
