#include "world/mesh_object.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "world/object_kinds.h"
#include "world/world.h"

void PlaceMeshVertex(const MeshObject& object, const double* v, double* placed) {
  const double turn = object.heading_deg * kPi / 180;
  const double c = std::cos(turn), s = std::sin(turn);
  const double x = object.scale * v[0], y = object.scale * v[1], z = object.scale * v[2];
  placed[0] = c * x - s * y + object.position[0];
  placed[1] = s * x + c * y + object.position[1];
  placed[2] = z + object.position[2];
}

void AddMeshObjects(World* world, std::vector<MeshObject> objects) {
  world->mesh_objects = std::move(objects);
  for (MeshObject& object : world->mesh_objects) {
    object.mesh_data = dGeomTriMeshDataCreate();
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
    if (object.mesh_data != nullptr) dGeomTriMeshDataDestroy(object.mesh_data);
    object.mesh_data = nullptr;
    object.geom = nullptr;
  }
}

bool WriteObjectsFile(const World& world, const std::string& folder, FILE* messages) {
  const std::string path = folder.empty() ? std::string("objects.txt") : folder + "/objects.txt";
  FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) {
    std::fprintf(messages, "cannot create %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  for (const MeshObject& object : world.mesh_objects)
    std::fprintf(file, "%d %s %f %f %f %f %f %d %s\n", object.id, ObjectKindOf(object.category).name,
                 object.position[0], object.position[1], object.position[2], object.heading_deg, object.scale,
                 static_cast<int>(object.triangles.size() / 3), object.mesh.c_str());
  const bool failed = std::ferror(file) != 0;
  if (std::fclose(file) != 0 || failed) {
    std::fprintf(messages, "cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}
