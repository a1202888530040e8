// The objects file and the mesh files it names, read from real files on disk with the real mesh
// reader: every format gives the same triangles, each object is placed by scale, turn and move in
// that order, objects.txt reads back what was written, and the triangle limit counts all objects.
#include <gtest/gtest.h>
#include <ode/ode.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "world/mesh_object.h"
#include "world/object_kinds.h"
#include "world/objects_file.h"
#include "world/text_fields.h"
#include "world/world.h"

namespace {

namespace fs = std::filesystem;

// A scratch directory named by process id alone, so tests in one process reuse the same name one
// after another; it is emptied when created and removed with the object.
struct Folder {
  Folder() {
    path = fs::temp_directory_path() / ("zorvik-objects-test-" + std::to_string(getpid()));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  // The temporary stream is destroyed at the end of the statement, so the file is complete and
  // closed before any reader opens it.
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(path / name, std::ios::binary) << text;
  }
  fs::path path;
};

// The box [0, 1] x [0, 2] x [0, 3]: its corners (k's bits pick x, y, z) and its twelve
// triangles, counter-clockwise from outside.
std::array<double, 3> Corner(int k) { return {double(k & 1), 2.0 * ((k >> 1) & 1), 3.0 * ((k >> 2) & 1)}; }
// Each face of the box as four corner indices, counter-clockwise seen from outside. Face 0 is z =
// 0: corners 0 (0,0,0), 2 (0,2,0), 3 (1,2,0), 1 (1,0,0) turn clockwise seen from above, and so
// counter-clockwise from below, which is outside.
const int kQuads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {1, 3, 7, 5}, {3, 2, 6, 7}, {2, 0, 4, 6}};

// OBJ indices count from 1, hence the +1; each face is written as one quad of four indices.
std::string BoxObj() {
  std::string text;
  for (int k = 0; k < 8; ++k) {
    const auto c = Corner(k);
    text += "v " + std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + "\n";
  }
  for (const auto& q : kQuads)
    text += "f " + std::to_string(q[0] + 1) + " " + std::to_string(q[1] + 1) + " " + std::to_string(q[2] + 1) + " " +
            std::to_string(q[3] + 1) + "\n";
  return text;
}

// An ASCII PLY whose header declares 8 vertices and 6 faces, each face written as a count followed
// by zero-based indices.
std::string BoxPly() {
  std::string text = "ply\nformat ascii 1.0\nelement vertex 8\nproperty float x\nproperty float y\nproperty float z\n"
                     "element face 6\nproperty list uchar int vertex_indices\nend_header\n";
  for (int k = 0; k < 8; ++k) {
    const auto c = Corner(k);
    text += std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + "\n";
  }
  for (const auto& q : kQuads)
    text += "4 " + std::to_string(q[0]) + " " + std::to_string(q[1]) + " " + std::to_string(q[2]) + " " +
            std::to_string(q[3]) + "\n";
  return text;
}

std::string BoxStl() {
  std::string text = "solid box\n";
  for (const auto& q : kQuads) {
    // Each quad is split along the diagonal from q[0] into (q0,q1,q2) and (q0,q2,q3), keeping its
    // winding. Normals are written as 0 0 0, so only the vertex order carries the winding.
    for (const std::array<int, 3> t : {std::array<int, 3>{q[0], q[1], q[2]}, std::array<int, 3>{q[0], q[2], q[3]}}) {
      text += "facet normal 0 0 0\nouter loop\n";
      for (const int k : t) {
        const auto c = Corner(k);
        text += "vertex " + std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + "\n";
      }
      text += "endloop\nendfacet\n";
    }
  }
  return text + "endsolid box\n";
}

// Every 3 bytes become 4 digits, and a short last group is padded with '='; 2 bytes give 3 digits
// and one '='.
std::string Base64(const std::vector<uint8_t>& bytes) {
  static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Missing bytes count as zero, so the shifts below still pick four 6-bit groups out of a
    // 24-bit number.
    const uint32_t n = (uint32_t(bytes[i]) << 16) | (i + 1 < bytes.size() ? uint32_t(bytes[i + 1]) << 8 : 0) |
                       (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    text += kDigits[(n >> 18) & 63];
    text += kDigits[(n >> 12) & 63];
    text += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
    text += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
  }
  return text;
}

// glTF 2.0 with its buffer inline: 8 float positions, then 36 unsigned short indices.
std::string BoxGltf() {
  // Positions come first: 8 corners x 3 floats x 4 bytes = 96 bytes. Then 36 indices x 2 bytes =
  // 72. This matches the two bufferViews' offsets and lengths, 168 bytes in all.
  std::vector<uint8_t> buffer;
  auto put = [&](const void* data, std::size_t size) {
    const auto* b = static_cast<const uint8_t*>(data);
    buffer.insert(buffer.end(), b, b + size);
  };
  for (int k = 0; k < 8; ++k)
    for (const double v : Corner(k)) {
      const float f = static_cast<float>(v);
      put(&f, sizeof f);
    }
  for (const auto& q : kQuads)
    for (const int k : {q[0], q[1], q[2], q[0], q[2], q[3]}) {
      const uint16_t i = static_cast<uint16_t>(k);
      put(&i, sizeof i);
    }
  return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
  "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
  "buffers": [{"byteLength": )" + std::to_string(buffer.size()) + R"(, "uri": "data:application/octet-stream;base64,)" +
         Base64(buffer) + R"("}],
  "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 96}, {"buffer": 0, "byteOffset": 96, "byteLength": 72}],
  "accessors": [{"bufferView": 0, "componentType": 5126, "count": 8, "type": "VEC3", "min": [0, 0, 0], "max": [1, 2, 3]},
                {"bufferView": 1, "componentType": 5123, "count": 36, "type": "SCALAR"}]})";
}

// The triangles of a read mesh as sorted corner lists, to compare across formats.
std::vector<std::array<std::array<double, 3>, 3>> Triangles(const std::vector<double>& v, const std::vector<unsigned>& t) {
  std::vector<std::array<std::array<double, 3>, 3>> all;
  for (std::size_t k = 0; k < t.size(); k += 3) {
    std::array<std::array<double, 3>, 3> tri;
    for (int c = 0; c < 3; ++c)
      for (int a = 0; a < 3; ++a) tri[c][a] = std::round(v[3 * t[k + c] + a] * 1e6) / 1e6;
    // Rotated to start at its smallest corner: the winding is kept.
    std::rotate(tri.begin(), std::min_element(tri.begin(), tri.end()), tri.end());
    all.push_back(tri);
  }
  // Sorting makes the comparison ignore the order of triangles and the numbering of vertices, both
  // of which may differ between formats.
  std::sort(all.begin(), all.end());
  return all;
}

TEST(ObjectsFileTest, EveryFormatGivesTheSameTrianglesWithTheirWinding) {
  Folder folder;
  folder.Write("box.obj", BoxObj());
  std::vector<double> vertices;
  std::vector<unsigned> triangles;
  std::string error;
  // The OBJ read is the reference that the other three formats are compared with.
  ASSERT_TRUE(ReadMeshFile((folder.path / "box.obj").string(), &vertices, &triangles, &error)) << error;
  const auto expected = Triangles(vertices, triangles);
  ASSERT_EQ(expected.size(), 12u);
  // Each triangle's normal points away from the box's centre (0.5, 1, 1.5).
  for (const auto& t : expected) {
    const double e1[3] = {t[1][0] - t[0][0], t[1][1] - t[0][1], t[1][2] - t[0][2]};
    const double e2[3] = {t[2][0] - t[0][0], t[2][1] - t[0][1], t[2][2] - t[0][2]};
    // n is the cross product of two edges, so it points outward for a counter-clockwise triangle.
    // out runs from the centre to a corner, and a positive dot product means the normal faces away
    // from the centre.
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const double out[3] = {t[0][0] - 0.5, t[0][1] - 1, t[0][2] - 1.5};
    EXPECT_GT(n[0] * out[0] + n[1] * out[1] + n[2] * out[2], 0);
  }
  const std::pair<const char*, std::string> formats[] = {
      {"box.ply", BoxPly()}, {"box.stl", BoxStl()}, {"box.gltf", BoxGltf()}};
  for (const auto& [name, text] : formats) {
    SCOPED_TRACE(name);
    folder.Write(name, text);
    ASSERT_TRUE(ReadMeshFile((folder.path / name).string(), &vertices, &triangles, &error)) << error;
    EXPECT_EQ(Triangles(vertices, triangles), expected);
  }
}

TEST(ObjectsFileTest, AnObjectIsScaledThenTurnedAboutZThenMoved) {
  Folder folder;
  folder.Write("box.obj", BoxObj());
  fs::create_directories(folder.path / "scene");
  // The mesh is found beside the objects file, not in the working directory.
  folder.Write("scene/objects.json",
               R"({"objects": [{"mesh": "../box.obj", "position": [10, 20, 1], "heading_deg": 90, "scale": 2,
                                "kind": "rock"}, {"mesh": "../box.obj", "position": [0, 0, 0]}]})");
  std::vector<MeshObject> objects;
  std::string error;
  ASSERT_TRUE(ReadObjectsFile((folder.path / "scene/objects.json").string(), &objects, &error)) << error;
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0].category, kRockBits);
  EXPECT_EQ(objects[1].category, kBuildingBits) << "a building unless the kind says otherwise";
  EXPECT_EQ(objects[1].heading_deg, 0);
  EXPECT_EQ(objects[1].scale, 1);
  // Corner (1, 2, 3): scaled to (2, 4, 6), turned a quarter counter-clockwise to (-4, 2, 6), moved.
  bool found = false;
  for (std::size_t v = 0; v < objects[0].vertices.size(); v += 3) {
    const double* p = &objects[0].vertices[v];
    // found becomes true once any vertex is (6, 22, 7), which is the turned corner (-4, 2, 6) plus
    // the position (10, 20, 1).
    found = found || (std::fabs(p[0] - 6) < 1e-9 && std::fabs(p[1] - 22) < 1e-9 && std::fabs(p[2] - 7) < 1e-9);
    // Scaled and turned, the box spans x in [-4, 0] and y in [0, 2]; moved by (10, 20), that gives
    // x in [6, 10] and y in [20, 22].
    EXPECT_GE(p[0], 6 - 1e-9);
    EXPECT_LE(p[0], 10 + 1e-9);
    EXPECT_GE(p[1], 20 - 1e-9);
    EXPECT_LE(p[1], 22 + 1e-9);
  }
  EXPECT_TRUE(found);
}

TEST(ObjectsFileTest, TheTriangleLimitCountsAllObjectsAndNamesTheCount) {
  Folder folder;
  folder.Write("box.obj", BoxObj());
  folder.Write("objects.json", R"({"objects": [{"mesh": "box.obj", "position": [0, 0, 0]},
                                              {"mesh": "box.obj", "position": [5, 0, 0]}]})");
  const std::string path = (folder.path / "objects.json").string();
  std::vector<MeshObject> objects;
  std::string error;
  // Two boxes of 12 triangles make 24, so a limit of 24 accepts them and 23 refuses them, with the
  // second object the one that crosses it.
  EXPECT_TRUE(ReadObjectsFile(path, &objects, &error, 24)) << error;
  // Cleared so the next check sees only what the refused read leaves behind.
  objects.clear();
  EXPECT_FALSE(ReadObjectsFile(path, &objects, &error, 23));
  EXPECT_EQ(error, path + ": \"objects[1].mesh\" brings the objects to 24 triangles, more than the 23 allowed in all");
  EXPECT_TRUE(objects.empty()) << "nothing is kept of a refused file";
}

TEST(ObjectsFileTest, ObjectsTxtReadsBackWhatWasWrittenAndRefusesWhatWasSpoiled) {
  Folder folder;
  folder.Write("box.obj", BoxObj());
  fs::create_directories(folder.path / "my meshes");
  folder.Write("my meshes/box one.obj", BoxObj());
  folder.Write("objects.json", R"({"objects": [{"mesh": "box.obj", "position": [1.5, -2, 0.25], "heading_deg": -45},
                                              {"mesh": "my meshes/box one.obj", "position": [0, 0, 0],
                                               "scale": 0.5, "kind": "canopy"}]})");
  std::vector<MeshObject> objects;
  std::string error;
  ASSERT_TRUE(ReadObjectsFile((folder.path / "objects.json").string(), &objects, &error)) << error;
  // ODE is initialised before the space and geoms are made; the world is destroyed before its
  // space, and both before dCloseODE.
  dInitODE2(0);
  World world;
  world.space = dSimpleSpaceCreate(nullptr);
  AddMeshObjects(&world, std::move(objects));
  // Identifiers are given from 1 in the order of the objects file.
  EXPECT_EQ(world.mesh_objects[0].id, 1);
  EXPECT_EQ(world.mesh_objects[1].id, 2);
  EXPECT_EQ(dGeomGetCategoryBits(world.mesh_objects[1].geom), kCanopyBits);
  // Each line of objects.txt holds id, kind, x, y, z, heading, scale and triangle count, then the
  // mesh path as objects.json named it. The path is the last field, so it keeps its spaces.
  ASSERT_TRUE(WriteObjectsFile(world, folder.path.string()));
  DestroyWorld(&world);
  dSpaceDestroy(world.space);
  dCloseODE();
  std::ifstream in(folder.path / "objects.txt");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Numbers carry six decimals, and the box without a kind shows as building with the default
  // scale 1.
  EXPECT_EQ(text,
            "1 building 1.500000 -2.000000 0.250000 -45.000000 1.000000 12 box.obj\n"
            "2 canopy 0.000000 0.000000 0.000000 0.000000 0.500000 12 my meshes/box one.obj\n");
  const std::vector<ObjectLine> lines = ReadObjectLines(folder.path);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].mesh, "my meshes/box one.obj");
  EXPECT_EQ(lines[1].category, kCanopyBits);
  EXPECT_EQ(lines[0].heading_deg, -45);
  EXPECT_EQ(lines[0].triangles, 12);

  // Each spoiled line is paired with the exact message its reading must raise. Fields count from
  // 1, and terrain is refused like an unknown name.
  const std::pair<std::string, std::string> spoiled[] = {
      {"1 house 0 0 0 0 1 12 a.obj\n", "objects.txt line 1, field 2 (kind): \"house\" is not a kind of object"},
      {"1 terrain 0 0 0 0 1 12 a.obj\n", "objects.txt line 1, field 2 (kind): \"terrain\" is not a kind of object"},
      {"1 rock 0 0 0 0 0 12 a.obj\n", "objects.txt line 1, field 7 (scale): an object's scale is above 0"},
      {"1 rock 0 0 0 0 1 0 a.obj\n", "objects.txt line 1, field 8 (triangles): an object has at least one triangle"},
      {"1 rock 0 0 0 0 1 12\n", "objects.txt line 1, field 9 (mesh): the mesh file is missing"},
      {"1 rock 0 0 x 0 1 12 a.obj\n", "objects.txt line 1, field 5 (z): \"x\" is not a number"},
      {"1 rock 0 0 0 0 1 12 a.obj", "objects.txt line 1: ends without its line feed: the file was cut short"},
  };
  for (const auto& [line, message] : spoiled) {
    SCOPED_TRACE(line);
    // Each case replaces the whole file, so the reader sees only the one spoiled line.
    folder.Write("objects.txt", line);
    // A bad file is reported by throwing TextFileError; returning normally counts as a failure.
    try {
      ReadObjectLines(folder.path);
      ADD_FAILURE() << "accepted";
    } catch (const TextFileError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

}  // namespace
