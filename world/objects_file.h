// The objects file of the user's own scene: a JSON file listing meshes to place in the world,
//
//   {"objects": [{"mesh": "house.obj", "position": [x, y, z], "heading_deg": 30, "scale": 1.0,
//                 "kind": "building"}, ...]}
//
// "mesh" and "position" are needed; "heading_deg" defaults to 0, "scale" to 1, "kind" to
// "building". A mesh file is found relative to the JSON file's folder and read with Assimp
// (OBJ, PLY, STL, glTF and the rest it reads): its faces triangulated, all of its meshes joined
// into one, each placed by its node's transform.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "world/mesh_object.h"

// Triangles of all the objects together: a scene's meshes stay within what one process flies.
constexpr std::size_t kMaxObjectTriangles = 10'000'000;

// Reads the objects file at `path` and every mesh it names into *objects (placed, without geoms).
// Refusals (a file that is missing or is no JSON, an unknown key, a value of the wrong type, an
// unknown kind, a mesh that cannot be read or has no triangles, more than `max_triangles` in all)
// put a message naming the file, the key and an array element's index into *error and return
// false, leaving *objects as it was.
bool ReadObjectsFile(const std::string& path, std::vector<MeshObject>* objects, std::string* error,
                     std::size_t max_triangles = kMaxObjectTriangles);

// The triangles of a mesh file as read for an object, before placing: x, y, z a vertex, three
// indices a triangle. False with a message in *error when Assimp cannot read it.
bool ReadMeshFile(const std::string& path, std::vector<double>* vertices, std::vector<unsigned>* triangles,
                  std::string* error);
