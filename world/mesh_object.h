// Objects of the user's own scene: each a triangle mesh from a file, placed in the world as one
// ODE trimesh geom of one kind (object_kinds.h), with its own geom identifier after the terrain,
// the trees and the rocks.
//
// A mesh's vertices are placed by scale, then a turn about +z by the heading (counter-clockwise
// seen from above, from +x towards +y), then a move to the position: world = Rz(heading) (scale v)
// + position. The placed vertices are kept, so the geom itself sits at the origin unturned.
#pragma once

#include <ode/ode.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

struct World;

struct MeshObject {
  std::string mesh;        // the mesh file as the objects file names it
  double position[3] = {0, 0, 0};
  double heading_deg = 0;  // about +z, counter-clockwise from above
  double scale = 1;
  unsigned category = 0;   // its kind's bit
  std::vector<double> vertices;      // x, y, z of each vertex, placed in the world
  std::vector<dTriIndex> triangles;  // three vertex indices a triangle, in the file's winding
  // Made by AddMeshObjects; ODE reads the two arrays above in place.
  dTriMeshDataID mesh_data = nullptr;
  dGeomID geom = nullptr;
  int id = 0;  // its geom identifier
};

// x, y, z of the mesh file's vertex `v`, placed by the object's scale, heading and position.
void PlaceMeshVertex(const MeshObject& object, const double* v, double* placed);

// Makes each object's geom in world->space, in order, giving it the world's next identifier, and
// keeps the objects in world->mesh_objects. Call once, after the trees and rocks; prints nothing.
void AddMeshObjects(World* world, std::vector<MeshObject> objects);
// Destroys the objects' mesh data (their geoms go with the world's or the space's).
void DestroyMeshObjectData(World* world);

// "objects.txt", written only for a run with objects: one line per object,
// "IDENTIFIER KIND X Y Z HEADING_DEG SCALE TRIANGLES MESH", numbers with "%f" and counts with "%d",
// the mesh file last as the objects file names it (so it may hold blanks). Into `folder` (empty:
// the working directory); a failure is reported on `messages` by path and reason.
bool WriteObjectsFile(const World& world, const std::string& folder = {}, FILE* messages = stderr);

// A line of objects.txt.
struct ObjectLine {
  int32_t id;
  unsigned category;  // its kind's bit, from the kind's name
  double x, y, z;
  double heading_deg;
  double scale;
  int32_t triangles;
  std::string mesh;
};
extern const char* const kObjectFields[9];

// Reads dir/objects.txt; a fault (a line of the wrong form, an unknown kind, a scale not above 0,
// a triangle count below 1) is a TextFileError (world/text_fields.h) naming the file, the line
// and the field.
std::vector<ObjectLine> ReadObjectLines(const std::filesystem::path& dir);
