/*
 * Turns the user's placed meshes into ODE trimesh geoms and writes and reads their text record.
 * AddMeshObjects moves the objects into the world and builds each geom over that object's own
 * vertex and index arrays. DestroyMeshObjectData later frees the mesh data those geoms were built
 * from. WriteObjectsFile writes one line per object. ReadObjectLines parses such lines back: it
 * reads the first eight blank-separated fields and takes the rest of the line as the mesh file
 * name.
 */
#include "world/mesh_object.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "world/object_kinds.h"
#include "world/text_fields.h"
#include "world/world.h"

// Names of the nine fields of an objects.txt line, in order, used to name a faulty field;
// ReadObjectLines passes only the first eight to the field reader because the mesh is split off
// apart.
const char* const kObjectFields[9] = {"identifier", "kind", "x", "y", "z", "heading", "scale", "triangles", "mesh"};

// Scales first, then turns about +z, then shifts. With heading 90, scale 2 and position (10, 0,
// 0), vertex (1, 0, 0) becomes (2, 0, 0), turns to about (0, 2, 0) since c is about 0 and s is 1,
// and lands at (10, 2, 0); z is only scaled and shifted.
void PlaceMeshVertex(const MeshObject& object, const double* v, double* placed) {
  const double turn = object.heading_deg * kPi / 180;
  const double c = std::cos(turn), s = std::sin(turn);
  const double x = object.scale * v[0], y = object.scale * v[1], z = object.scale * v[2];
  placed[0] = c * x - s * y + object.position[0];
  placed[1] = s * x + c * y + object.position[1];
  placed[2] = z + object.position[2];
}

void AddMeshObjects(World* world, std::vector<MeshObject> objects) {
  // The geoms are built after the move, so the arrays handed to ODE belong to world->mesh_objects
  // and not to the argument; that vector must not reallocate while the geoms live.
  world->mesh_objects = std::move(objects);
  for (MeshObject& object : world->mesh_objects) {
    object.mesh_data = dGeomTriMeshDataCreate();
    // Strides are three doubles per vertex and three indices per triangle; the vertex count
    // divides the flat array by 3 (12 doubles give 4 vertices), while the index count is the whole
    // index array.
    dGeomTriMeshDataBuildDouble(object.mesh_data, object.vertices.data(), 3 * sizeof(double),
                                static_cast<int>(object.vertices.size() / 3), object.triangles.data(),
                                static_cast<int>(object.triangles.size()), 3 * sizeof(dTriIndex));
    object.geom = dCreateTriMesh(world->space, object.mesh_data, nullptr, nullptr, nullptr);
    dGeomSetCategoryBits(object.geom, object.category);
    dGeomSetCollideBits(object.geom, kWorldCollideBits);
    object.id = AddWorldObject(world, object.geom);
  }
}

void DestroyMeshObjectData(World* world) {
  for (MeshObject& object : world->mesh_objects) {
    // Both handles are nulled, so a second call destroys nothing twice; the geom is only forgotten
    // here, not destroyed.
    if (object.mesh_data != nullptr) dGeomTriMeshDataDestroy(object.mesh_data);
    object.mesh_data = nullptr;
    object.geom = nullptr;
  }
}

bool WriteObjectsFile(const World& world, const std::string& folder, FILE* messages) {
  // An empty folder writes into the working directory rather than to "/objects.txt" at the root.
  const std::string path = folder.empty() ? std::string("objects.txt") : folder + "/objects.txt";
  FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) {
    std::fprintf(messages, "cannot create %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  // The triangle count is the index array over 3; the kind comes from ObjectKindOf, so a category
  // matching no row is written as "nothing".
  for (const MeshObject& object : world.mesh_objects)
    std::fprintf(file, "%d %s %f %f %f %f %f %d %s\n", object.id, ObjectKindOf(object.category).name,
                 object.position[0], object.position[1], object.position[2], object.heading_deg, object.scale,
                 static_cast<int>(object.triangles.size() / 3), object.mesh.c_str());
  // The stream's error flag is read before fclose, because it cannot be queried after; a write
  // that fails only on the final flush shows as fclose's nonzero result, so both are checked.
  const bool failed = std::ferror(file) != 0;
  if (std::fclose(file) != 0 || failed) {
    std::fprintf(messages, "cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

std::vector<ObjectLine> ReadObjectLines(const std::filesystem::path& dir) {
  TextFile file;
  ReadTextFile(&file, dir, "objects.txt");
  LineCursor cursor{&file};
  std::string_view line;
  bool complete = false;
  std::vector<ObjectLine> lines;
  while (NextLine(&cursor, &line, &complete)) {
    if (!complete) FailLine(file, cursor.number, "ends without its line feed: the file was cut short");
    // The first eight fields are blank-separated; the mesh file, which may hold blanks, is the rest.
    std::size_t end = std::string_view::npos;
    int blanks = 0;
    // The eighth blank ends the counted fields. In "3 building 1 2 3 0 1 12 my house.obj", the
    // blank before "my" is the eighth, so the mesh is "my house.obj" with its blank kept. With
    // fewer than eight blanks, end stays npos and the whole line is the head.
    for (std::size_t k = 0; k < line.size() && end == std::string_view::npos; ++k)
      if (line[k] == ' ' && ++blanks == 8) end = k;
    const std::string_view head = end == std::string_view::npos ? line : line.substr(0, end);
    FieldReader r = StartFields(file, cursor.number, head, kObjectFields, 8, ' ');
    ObjectLine object{};
    object.id = ReadInt(&r);
    if (r.at > r.end) FailField(r, 2, "missing");
    // The kind is split off by hand, up to the next blank; the loop skips the terrain row, so
    // "terrain" is refused like an unknown name.
    const char* kind_end = std::find(r.at, r.end, ' ');
    const std::string kind(r.at, kind_end);
    r.at = kind_end + 1;
    ++r.field;
    const ObjectKind* found = nullptr;
    for (const ObjectKind& k : kObjectKinds)
      if (kind == k.name && k.category != kTerrainBits) found = &k;
    if (found == nullptr) FailField(r, 2, Quoted(kind) + " is not a kind of object");
    object.category = found->category;
    object.x = ReadReal(&r);
    object.y = ReadReal(&r);
    object.z = ReadReal(&r);
    object.heading_deg = ReadReal(&r);
    object.scale = ReadReal(&r);
    object.triangles = ReadInt(&r);
    EndFields(r);
    if (!(object.scale > 0)) FailField(r, 7, "an object's scale is above 0");
    if (object.triangles < 1) FailField(r, 8, "an object has at least one triangle");
    // No eighth blank, or nothing after it, means no mesh; a copy of the reader with a count of 9
    // lets the fault name the ninth field.
    if (end == std::string_view::npos || end + 1 >= line.size()) {
      FieldReader whole = r;
      whole.count = 9;  // the mesh, read apart, is the line's ninth field
      FailField(whole, 9, "the mesh file is missing");
    }
    object.mesh = std::string(line.substr(end + 1));
    lines.push_back(std::move(object));
  }
  return lines;
}
