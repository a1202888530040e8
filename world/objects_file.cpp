/*
 * Reads the JSON objects file of a user's scene into placed MeshObjects. ReadObjectsFile checks
 * the file's kind and size and reads it whole. ObjectsOf then walks the "objects" array, calling
 * ObjectOf for each entry. ObjectOf validates keys and values, loads each named mesh once per
 * canonical path through ReadMeshFile (Assimp), and places a copy of its vertices with
 * PlaceMeshVertex. Any refusal deep in this chain is thrown as a Refusal and turned at the top
 * into a message prefixed with the path, so *objects is assigned only when every entry passed.
 */
#include "world/objects_file.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>

#include "world/object_kinds.h"

namespace {

using Json = nlohmann::json;

// An objects file lists meshes, it does not hold them: a larger one is a mistake.
constexpr std::uintmax_t kMaxObjectsFileBytes = 64u << 20;

// Carries a refusal's message out of any depth of the validation; only ReadObjectsFile catches it,
// prefixing the file's path.
struct Refusal {
  std::string message;
};

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Keeps a shown value short: a dump longer than 40 characters is cut to 37 and given "...", so a
// 100-character array shows as exactly 40.
std::string Shown(const Json& value) {
  const std::string text = value.dump();
  return text.size() > 40 ? text.substr(0, 37) + "..." : text;
}

std::string Text(double value) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

[[noreturn]] void Refuse(const std::string& key, const std::string& why) { throw Refusal{Quoted(key) + " " + why}; }

// Accepts only a JSON number whose double value is finite; booleans, strings, arrays and null are
// refused with the value shown.
double Number(const Json& value, const std::string& key) {
  if (!value.is_number() || !std::isfinite(value.get<double>())) Refuse(key, "is " + Shown(value) + ", not a number");
  return value.get<double>();
}

// The kinds a mesh may be: every row but the terrain, which is the ground's alone (identifier 1).
std::string KindList() {
  // With the current table this reads "trunk", "canopy", "rock", "building", each quoted and
  // separated by a comma and a blank.
  std::string list;
  for (const ObjectKind& kind : kObjectKinds)
    if (kind.category != kTerrainBits) list += (list.empty() ? "" : ", ") + Quoted(kind.name);
  return list;
}

// Only a string naming a row other than the terrain returns; anything else falls to Refuse, which
// throws, so no return is needed after it.
unsigned KindOf(const Json& value, const std::string& key) {
  if (value.is_string())
    for (const ObjectKind& kind : kObjectKinds)
      if (kind.category != kTerrainBits && value.get<std::string>() == kind.name) return kind.category;
  Refuse(key, "is " + Shown(value) + ", not a kind of object (" + KindList() + ")");
}

// Appends the triangles of `node` and its children, placed by their transforms.
void TakeNode(const aiScene& scene, const aiNode& node, const aiMatrix4x4& above, std::vector<double>* vertices,
              std::vector<unsigned>* triangles) {
  // Transforms compose from the root down, the node's own applied first. With a parent scaling by
  // 2 and a child moving by (5, 0, 0), a vertex at the origin goes to (5, 0, 0), then to (10, 0,
  // 0).
  const aiMatrix4x4 transform = above * node.mTransformation;
  for (unsigned m = 0; m < node.mNumMeshes; ++m) {
    const aiMesh& mesh = *scene.mMeshes[node.mMeshes[m]];
    // A mesh's indices count from its own first vertex, so they are offset by the vertices already
    // appended: after 100 vertices, this mesh's index 0 becomes 100.
    const std::size_t first = vertices->size() / 3;
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
      const aiVector3D p = transform * mesh.mVertices[v];
      vertices->insert(vertices->end(), {p.x, p.y, p.z});
    }
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
      const aiFace& face = mesh.mFaces[f];
      if (face.mNumIndices != 3) continue;  // points and lines have no surface
      for (unsigned k = 0; k < 3; ++k) triangles->push_back(static_cast<unsigned>(first + face.mIndices[k]));
    }
  }
  // Children get this node's composed transform, so nesting of any depth is placed correctly.
  for (unsigned c = 0; c < node.mNumChildren; ++c) TakeNode(scene, *node.mChildren[c], transform, vertices, triangles);
}

// The triangles of each mesh file read so far, by path: a scene often places one mesh many times.
struct ReadMesh {
  std::vector<double> vertices;
  std::vector<unsigned> triangles;
};
using ReadMeshes = std::map<std::filesystem::path, ReadMesh>;

// Checks run from shape to unknown keys to required keys to values, and only then touch the file
// system, so a misspelt key is reported before any mesh is read.
MeshObject ObjectOf(const Json& entry, const std::string& where, const std::filesystem::path& folder,
                    ReadMeshes* read) {
  if (!entry.is_object()) Refuse(where, "is " + Shown(entry) + ", not an object with \"mesh\" and \"position\"");
  constexpr const char* kKeys[] = {"mesh", "position", "heading_deg", "scale", "kind"};
  // Any key outside kKeys is refused, so a misspelt "headng_deg" fails instead of silently leaving
  // the default.
  for (const auto& [key, value] : entry.items()) {
    bool known = false;
    for (const char* k : kKeys) known = known || key == k;
    if (!known)
      Refuse(where + "." + key,
             "is not a key of an object (its keys: \"mesh\", \"position\", \"heading_deg\", \"scale\", \"kind\")");
  }
  for (const char* needed : {"mesh", "position"})
    if (!entry.contains(needed)) Refuse(where + "." + needed, "is missing");
  MeshObject object;
  const Json& mesh = entry.at("mesh");
  if (!mesh.is_string() || mesh.get<std::string>().empty())
    Refuse(where + ".mesh", "is " + Shown(mesh) + ", not the name of a mesh file");
  object.mesh = mesh.get<std::string>();
  // Control characters are refused because objects.txt stores the name unquoted at the end of a
  // line, where a line feed would split the record.
  for (const char c : object.mesh)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      Refuse(where + ".mesh", "holds a control character: objects.txt keeps each object on one line");
  const Json& position = entry.at("position");
  if (!position.is_array() || position.size() != 3)
    Refuse(where + ".position", "is " + Shown(position) + ", not [x, y, z]");
  for (std::size_t k = 0; k < 3; ++k)
    object.position[k] = Number(position[k], where + ".position[" + std::to_string(k) + "]");
  // Absent optional keys keep MeshObject's defaults: heading 0, scale 1.
  if (entry.contains("heading_deg")) object.heading_deg = Number(entry.at("heading_deg"), where + ".heading_deg");
  if (entry.contains("scale")) {
    object.scale = Number(entry.at("scale"), where + ".scale");
    // Number has already ruled out NaN and infinities, so this refuses exactly 0 and negative
    // scales.
    if (!(object.scale > 0)) Refuse(where + ".scale", "is " + Text(object.scale) + ", not above 0");
  }
  // Without "kind", an object is a building.
  object.category = entry.contains("kind") ? KindOf(entry.at("kind"), where + ".kind") : kBuildingBits;

  const std::filesystem::path file = folder / object.mesh;
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error))
    Refuse(where + ".mesh", "names " + file.string() + ", which is " +
                                (std::filesystem::exists(file, error) ? "no regular file" : "missing"));
  // The cache key is the weakly canonical path, so "a/../house.obj" and "house.obj" share one
  // read.
  const std::filesystem::path key = std::filesystem::weakly_canonical(file, error);
  auto found = read->find(key);
  if (found == read->end()) {
    ReadMesh contents;
    std::string why;
    // A mesh is imported at most once per canonical path within one objects file; later entries
    // naming it reuse the cached triangles and are only placed again.
    if (!ReadMeshFile(file.string(), &contents.vertices, &contents.triangles, &why))
      Refuse(where + ".mesh", "names " + file.string() + ", which cannot be read as a mesh: " + why);
    found = read->emplace(key, std::move(contents)).first;
  }
  const std::vector<double>& vertices = found->second.vertices;
  const std::vector<unsigned>& triangles = found->second.triangles;
  // Checked on the cached result, so each entry naming an empty mesh gets its own refusal with its
  // own index.
  if (triangles.empty()) Refuse(where + ".mesh", "names " + file.string() + ", which has no triangles");
  object.vertices.resize(vertices.size());
  // Vertices are placed three doubles at a time into an array of the same size, so the triangles'
  // indices stay valid unchanged.
  for (std::size_t v = 0; v < vertices.size(); v += 3) PlaceMeshVertex(object, &vertices[v], &object.vertices[v]);
  // The cache's unsigned indices are converted to dTriIndex, the index type ODE is given.
  object.triangles.assign(triangles.begin(), triangles.end());
  return object;
}

std::vector<MeshObject> ObjectsOf(const Json& document, const std::filesystem::path& folder,
                                  std::size_t max_triangles) {
  // Besides being an object, the document may hold only the key "objects".
  if (!document.is_object()) throw Refusal{"the file must be one JSON object, not " + std::string(document.type_name())};
  for (const auto& [key, value] : document.items())
    if (key != "objects") Refuse(key, "is not a key of an objects file (its key: \"objects\")");
  if (!document.contains("objects")) Refuse("objects", "is missing");
  const Json& list = document.at("objects");
  if (!list.is_array()) Refuse("objects", "is " + Shown(list) + ", not a list of objects");
  std::vector<MeshObject> objects;
  std::size_t total = 0;
  ReadMeshes read;
  // The running total is checked after each entry, naming the one that crossed the limit. With a
  // limit of 10 and two meshes of 6 triangles, objects[1] is refused at 12.
  for (std::size_t k = 0; k < list.size(); ++k) {
    const std::string where = "objects[" + std::to_string(k) + "]";
    objects.push_back(ObjectOf(list[k], where, folder, &read));
    total += objects.back().triangles.size() / 3;
    if (total > max_triangles)
      Refuse(where + ".mesh", "brings the objects to " + std::to_string(total) + " triangles, more than the " +
                                  std::to_string(max_triangles) + " allowed in all");
  }
  return objects;
}

}  // namespace

// The importer owns the scene it returns and frees it when it goes out of scope, so the triangles
// are copied out before returning.
bool ReadMeshFile(const std::string& path, std::vector<double>* vertices, std::vector<unsigned>* triangles,
                  std::string* error) {
  Assimp::Importer importer;
  // Points and lines are dropped whole; what remains is triangles.
  importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
  // Triangulate splits polygons; JoinIdenticalVertices merges duplicates so triangles share
  // indices; SortByPType separates primitive types so the removal property can drop point and line
  // meshes.
  const aiScene* scene = importer.ReadFile(
      path, aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_SortByPType);
  // A scene flagged incomplete is refused like a missing one; the error text falls back to "no
  // scene in it" when Assimp gave none.
  if (scene == nullptr || scene->mRootNode == nullptr || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) != 0) {
    *error = importer.GetErrorString()[0] != '\0' ? importer.GetErrorString() : "no scene in it";
    return false;
  }
  // The outputs are cleared only after a successful import, so a failure leaves them as they were.
  vertices->clear();
  triangles->clear();
  // The walk starts at the root with the identity matrix.
  TakeNode(*scene, *scene->mRootNode, aiMatrix4x4(), vertices, triangles);
  return true;
}

bool ReadObjectsFile(const std::string& path, std::vector<MeshObject>* objects, std::string* error,
                     std::size_t max_triangles) {
  std::error_code code;
  // Checked first, so a directory or a missing path gets a plain message rather than a read or
  // parse error.
  if (!std::filesystem::is_regular_file(path, code)) {
    *error = path + ": " + (std::filesystem::exists(path, code) ? "not a regular file" : "no such file");
    return false;
  }
  // The size is checked before reading, so an oversized file is never loaded into memory.
  if (std::filesystem::file_size(path, code) > kMaxObjectsFileBytes) {
    *error = path + ": larger than 64 MB, too large for an objects file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) {
    *error = path + ": cannot be read";
    return false;
  }
  // Mesh names are resolved against this folder; a bare file name gives an empty parent, so meshes
  // are then found relative to the working directory.
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  try {
    *objects = ObjectsOf(Json::parse(text.str()), folder, max_triangles);
    return true;
  } catch (const Json::exception& e) {
    *error = path + ": not valid JSON: " + e.what();
  } catch (const Refusal& refusal) {
    *error = path + ": " + refusal.message;
  }
  return false;
}
