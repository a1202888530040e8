/*
 * Writes the two binary PLY files: a text header whose property lines name each field, then
 * fixed-layout records packed byte by byte with Put in exactly the header's order. Both files
 * carry the same frame comments, chosen by whether the run flew over a raster. Every coordinate
 * goes through OutputCoordinate, so the numbers match what those comments say. WritePointsPly
 * streams its records from ForEachPoint and so needs the point count up front for the header's
 * element line. WriteWorldPly writes all vertices, then all faces, from a mesh already built.
 */
#include "export/ply_writer.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

// Put copies each value's bytes as the machine holds them, so the header's binary_little_endian is
// true only on a little-endian machine; elsewhere the build stops here.
static_assert(std::endian::native == std::endian::little, "the PLY files are written as the machine holds numbers");

namespace {

const char* const kFrameComments =
    "comment frame: zorvik world coordinates, right-handed, +z up, terrain over [-50, 50] x [-50, 50]\n"
    "comment units: world length units; angles in radians\n";

// A run over a raster is written in the raster's own coordinates (run.h's OutputCoordinate).
std::string FrameComments(const Run& run) {
  // A generated world's run keeps the fixed text; a raster run names the offset that
  // OutputCoordinate adds to every coordinate written below.
  if (!run.info.terrain) return kFrameComments;
  const double* offset = run.info.terrain->offset;
  char text[512];
  std::snprintf(text, sizeof text,
                "comment frame: the raster's own coordinates (zorvik's world coordinates + %f %f %f), +z up\n"
                "comment units: the raster's; angles in radians\n",
                offset[0], offset[1], offset[2]);
  return text;
}

template <class T>
char* Put(char* at, T value) {
  // memcpy rather than a typed store, because the record is a plain char buffer with no alignment
  // for doubles or ints; the returned position lies just past the value, so calls chain field by
  // field.
  std::memcpy(at, &value, sizeof value);
  return at + sizeof value;
}

}  // namespace

std::string CategoryNames(ObjectKinds kinds) {
  std::string names;
  // Each kind becomes its category number and name, joined by ", "; an empty list gives an empty
  // string.
  for (const ObjectKind& kind : kinds) names += (names.empty() ? "" : ", ") + std::to_string(kind.category) + " " + kind.name;
  return names;
}

void WritePointsPly(OutputFile* file, const Run& run, const FanAngles& fan, const Selection& selection,
                    uint64_t count, Progress* progress) {
  std::string header =
      "ply\n"
      "format binary_little_endian 1.0\n"
      "comment zorvik-export: one vertex per laser return\n";
  header += FrameComments(run);
  // The property lines must list the fields in the order and widths the record below writes them;
  // the slot properties switch to uchar exactly when fan.byte_slots narrows the values written.
  header +=
      "comment time: the logged step counter (there is no clock); " + fan.slots_comment + "\n" +
      "comment range: distance from the helicopter's centre; category: " + CategoryNames(RunObjectKinds(run)) +
      ", 0 nothing hit; object_id: the logs' geom identifier, 0 for nothing\n"
      "comment intensity: round(65535 x the kind's reflectance x the cosine between the ray and the surface's "
      "normal at the true hit), 0 for nothing\n"
      "element vertex " + std::to_string(count) + "\n"
      "property double x\n"
      "property double y\n"
      "property double z\n"
      "property int time\n" +
      (fan.byte_slots ? "property uchar azimuth_index\nproperty uchar elevation_index\n"
                      : "property uint azimuth_index\nproperty uint elevation_index\n") +
      "property double range\n"
      "property uchar category\n"
      "property int object_id\n"
      // "uint16" rather than "ushort": Open3D reads the one and skips the other.
      "property uint16 intensity\n"
      "end_header\n";
  Append(file, header);
  // Counted as at least 1, so the fraction below never divides by zero on an empty selection.
  const std::size_t steps = std::max<std::size_t>(SelectedStepCount(run, selection), 1);
  ForEachPoint(
      run, fan, selection,
      [&](const ExportPoint& p) {
        // Sized for wide slots, 24 + 4 + 8 + 8 + 1 + 4 + 2 = 51 bytes; with byte slots a record is
        // 45, so only the bytes actually written are appended.
        char record[3 * 8 + 4 + 4 + 4 + 8 + 1 + 4 + 2];
        char* at = record;
        at = Put(at, OutputCoordinate(run, 0, p.x));
        at = Put(at, OutputCoordinate(run, 1, p.y));
        at = Put(at, OutputCoordinate(run, 2, p.z));
        at = Put(at, p.time);
        if (fan.byte_slots) {
          at = Put(at, static_cast<uint8_t>(p.azimuth_index));
          at = Put(at, static_cast<uint8_t>(p.elevation_index));
        } else {
          at = Put(at, p.azimuth_index);
          at = Put(at, p.elevation_index);
        }
        at = Put(at, p.range);
        at = Put(at, p.category);
        at = Put(at, p.object_id);
        at = Put(at, p.intensity);
        Append(file, record, static_cast<std::size_t>(at - record));
      },
      [&](std::size_t done) {
        // Redraws only on multiples of 32 steps, so the last partial stretch is not shown;
        // EndProgress clears the bar either way.
        if ((done & 31) == 0) ShowProgress(progress, "writing points.ply", static_cast<double>(done) / steps);
      });
  EndProgress(progress);
}

void WriteWorldPly(OutputFile* file, const WorldMesh& mesh, const Run& run) {
  std::string header =
      "ply\n"
      "format binary_little_endian 1.0\n"
      "comment zorvik-export: the run's world as one triangle mesh (terrain, trunks, canopies, rocks" +
      std::string(mesh.has_objects ? ", the scene's objects" : "") + ")\n";
  header += FrameComments(run);
  header +=
      "comment capsules tessellated with every vertex on the true surface; no point of the mesh lies farther "
      "than 1% of its capsule's radius from it; the terrain is exact\n"
      "comment category: " + CategoryNames(mesh.kinds) + "; object_id: the logs' geom identifier\n"
      "element vertex " + std::to_string(mesh.vertices.size()) + "\n"
      "property double x\n"
      "property double y\n"
      "property double z\n"
      "element face " + std::to_string(mesh.faces.size()) + "\n"
      "property list uchar int vertex_indices\n"
      "property uchar category\n"
      "property int object_id\n"
      "end_header\n";
  Append(file, header);
  // Three doubles, 24 bytes, per vertex, in the order of mesh.vertices, which is the order the
  // faces' indices count in.
  for (const MeshVertex& v : mesh.vertices) {
    char record[24];
    char* at = Put(record, OutputCoordinate(run, 0, v.x));
    at = Put(at, OutputCoordinate(run, 1, v.y));
    Put(at, OutputCoordinate(run, 2, v.z));
    Append(file, record, sizeof record);
  }
  for (const MeshFace& f : mesh.faces) {
    // A count byte of 3, then the three indices as the header's list uchar int declares, then the
    // category byte and the identifier: 18 bytes.
    char record[1 + 12 + 1 + 4];
    char* at = Put(record, static_cast<uint8_t>(3));
    at = Put(at, f.a);
    at = Put(at, f.b);
    at = Put(at, f.c);
    at = Put(at, f.category);
    Put(at, f.object_id);
    Append(file, record, sizeof record);
  }
}
