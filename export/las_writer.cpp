#include "export/las_writer.h"

#include <algorithm>
#include <bit>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "export/input_error.h"

namespace {

constexpr uint16_t kHeaderSize = 375;
constexpr uint16_t kVlrHeaderSize = 54;
constexpr uint16_t kExtraBytesEntrySize = 192;
constexpr uint16_t kBaseRecordSize = 30;  // format 6 without extra bytes
constexpr uint16_t kRecordSize = kBaseRecordSize + 4;  // + object_id, a 32-bit signed integer
constexpr uint8_t kPointFormat = 6;
// Global encoding: bit 4, the coordinate system is given as WKT (required for formats 6 to 10);
// bit 3, the return numbers are synthetic (every point is "return 1 of 1" of a simulated ray).
// Bit 0 stays clear: the GPS time is not a real time but the step counter.
constexpr uint16_t kGlobalEncoding = (1 << 4) | (1 << 3);
// The scan angle field counts in steps of 0.006 degrees, from -30000 to 30000: 180 degrees either
// way from straight down is straight up.
constexpr double kScanAngleUnit = 0.006;
constexpr int kScanAngleLimit = 30000;
// A ray counts as left of the direction of flight when its direction's sideways part exceeds this:
// the logged azimuths of the rays straight ahead and behind (0, 3.141593) give at most 3.5e-7.
constexpr double kSidewaysTolerance = 1e-6;

// A local frame, not a place on Earth: a WKT2 engineering coordinate system with three Cartesian
// axes, which PROJ and GDAL read (a WKT1 LOCAL_CS with three axes they refuse). Tools need a unit;
// the world's one unit is written as one metre.
const std::string kWkt =
    "ENGCRS[\"zorvik simulator world frame: right-handed, +z up, one world unit as one metre\","
    "EDATUM[\"zorvik simulator world\"],CS[Cartesian,3],AXIS[\"x\",unspecified,ORDER[1]],"
    "AXIS[\"y\",unspecified,ORDER[2]],AXIS[\"z\",up,ORDER[3]],LENGTHUNIT[\"metre\",1]]";

// Little-endian fields into a byte array, at fixed offsets.
struct Bytes {
  char* data;
  template <class T>
  void Put(std::size_t offset, T value) {
    std::memcpy(data + offset, &value, sizeof value);  // the machine is little-endian, as LAS is
  }
  void PutText(std::size_t offset, std::size_t size, const std::string& text) {
    std::memcpy(data + offset, text.data(), std::min(size, text.size()));
  }
};
static_assert(std::endian::native == std::endian::little, "LAS is little-endian; so is every machine we build on");

struct Bounds {
  std::array<double, 3> min{}, max{};
};

Bounds PointBounds(const Run& run, const FanAngles& fan, const Selection& selection, uint64_t points) {
  Bounds b;
  if (points == 0) return b;
  b.min.fill(std::numeric_limits<double>::infinity());
  b.max.fill(-std::numeric_limits<double>::infinity());
  ForEachPoint(
      run, fan, selection,
      [&](const ExportPoint& p) {
        b.min[0] = std::min(b.min[0], p.x), b.max[0] = std::max(b.max[0], p.x);
        b.min[1] = std::min(b.min[1], p.y), b.max[1] = std::max(b.max[1], p.y);
        b.min[2] = std::min(b.min[2], p.z), b.max[2] = std::max(b.max[2], p.z);
      },
      [](std::size_t) {});
  return b;
}

// Stored coordinate of a value: whole steps of `scale` from the offset.
int32_t Quantise(double value, double offset, double scale) {
  return static_cast<int32_t>(std::llround((value - offset) / scale));
}
double Dequantise(int32_t stored, double offset, double scale) { return offset + stored * scale; }

// Whether every value in [low, high] is stored within the 32-bit range at `scale` from `offset`.
bool Fits(double low, double high, double offset, double scale) {
  constexpr double kLargest = 2147483647.0;
  const double reach = std::max(offset - low, high - offset) / scale + 0.5;
  return std::isfinite(reach) && reach <= kLargest;
}

}  // namespace

uint8_t LasClass(uint8_t category, ObjectKinds kinds) { return ObjectKindOf(category, kinds).las_class; }

int16_t LasScanAngle(double elevation, double left) {
  const double from_nadir = (elevation + kPi / 2) * (180.0 / kPi);
  const long units = std::lround((left > kSidewaysTolerance ? -from_nadir : from_nadir) / kScanAngleUnit);
  return static_cast<int16_t>(std::clamp<long>(units, -kScanAngleLimit, kScanAngleLimit));
}

LasFrame ChooseLasFrame(const std::array<double, 3>& min, const std::array<double, 3>& max, std::string* warning) {
  LasFrame frame;
  for (int a = 0; a < 3; ++a) {
    const char axis = static_cast<char>('x' + a);
    // The whole unit at the middle of the bounds, so stored numbers stay small and the offset
    // itself is exact.
    frame.offset[a] = std::round(min[a] / 2 + max[a] / 2);
    // Powers of ten written as literals, so the header holds the nearest double to each.
    constexpr double kScales[] = {kLasScale, 0.01, 0.1, kCoarsestLasScale};
    static_assert(kLasScale == 0.001 && kCoarsestLasScale == 1.0, "the scales above run from one to the other");
    double scale = kLasScale;
    for (const double wider : kScales) {
      scale = wider;
      if (Fits(min[a], max[a], frame.offset[a], scale)) break;
    }
    if (!std::isfinite(frame.offset[a]) || !Fits(min[a], max[a], frame.offset[a], scale))
      throw ExportError("points.las: the points reach from " + std::to_string(min[a]) + " to " +
                        std::to_string(max[a]) + " along " + axis +
                        ", farther than 32-bit stored coordinates reach even at a scale of " +
                        std::to_string(static_cast<int>(kCoarsestLasScale)) + " unit");
    if (scale != kLasScale) {
      char text[64];
      std::snprintf(text, sizeof text, "%g", scale);
      *warning += std::string(warning->empty() ? "" : "; ") + "points.las: the points reach from " +
                  std::to_string(min[a]) + " to " + std::to_string(max[a]) + " along " + axis +
                  ", more than 32-bit stored coordinates hold at a scale of 0.001: " + axis +
                  " is stored at a scale of " + text;
    }
    frame.scale[a] = scale;
  }
  return frame;
}

void WriteLas(OutputFile* file, const Run& run, const FanAngles& fan, const Selection& selection, uint64_t points,
              Progress* progress, std::string* warning) {
  Bounds bounds = PointBounds(run, fan, selection, points);
  for (int a = 0; a < 3; ++a) {
    bounds.min[a] = OutputCoordinate(run, a, bounds.min[a]);
    bounds.max[a] = OutputCoordinate(run, a, bounds.max[a]);
  }
  // The raster's coordinate system for a run over one that has it, else the simulator's frame.
  const bool raster_crs = run.info.terrain && !run.info.terrain->crs_wkt.empty();
  const std::string& wkt = raster_crs ? run.info.terrain->crs_wkt : kWkt;
  const LasFrame frame = ChooseLasFrame(bounds.min, bounds.max, warning);
  const std::array<double, 3>& offset = frame.offset;
  const std::array<double, 3>& scale = frame.scale;
  // The header's bounds are those of the stored coordinates, as a reader sees them.
  std::array<double, 3> min{}, max{};
  for (int a = 0; a < 3; ++a) {
    min[a] = Dequantise(Quantise(bounds.min[a], offset[a], scale[a]), offset[a], scale[a]);
    max[a] = Dequantise(Quantise(bounds.max[a], offset[a], scale[a]), offset[a], scale[a]);
  }

  const uint32_t wkt_size = static_cast<uint32_t>(wkt.size() + 1);  // with its terminating null
  const uint32_t point_offset = kHeaderSize + kVlrHeaderSize + wkt_size + kVlrHeaderSize + kExtraBytesEntrySize;
  std::vector<char> head(point_offset, 0);
  Bytes h{head.data()};
  h.PutText(0, 4, "LASF");
  h.Put<uint16_t>(4, 0);  // file source
  h.Put<uint16_t>(6, kGlobalEncoding);
  h.Put<uint8_t>(24, 1);
  h.Put<uint8_t>(25, 4);
  h.PutText(26, 32, "zorvik simulation");
  h.PutText(58, 32, "zorvik-export");
  // Creation day and year stay 0 (unknown): the same run gives the same file, byte for byte.
  h.Put<uint16_t>(94, kHeaderSize);
  h.Put<uint32_t>(96, point_offset);
  h.Put<uint32_t>(100, 2);  // VLRs
  h.Put<uint8_t>(104, kPointFormat);
  h.Put<uint16_t>(105, kRecordSize);
  // The legacy counts (offsets 107 and 111) stay 0, as they must for formats 6 to 10.
  for (int a = 0; a < 3; ++a) h.Put<double>(131 + 8 * a, scale[a]);
  for (int a = 0; a < 3; ++a) h.Put<double>(155 + 8 * a, offset[a]);
  for (int a = 0; a < 3; ++a) {
    h.Put<double>(179 + 16 * a, max[a]);
    h.Put<double>(187 + 16 * a, min[a]);
  }
  // Waveform data (227), extended VLRs (235, 243): none.
  h.Put<uint64_t>(247, points);
  h.Put<uint64_t>(255, points);  // every point is return 1 of 1

  std::size_t at = kHeaderSize;
  h.PutText(at + 2, 16, "LASF_Projection");
  h.Put<uint16_t>(at + 18, 2112);  // OGC coordinate system WKT
  h.Put<uint16_t>(at + 20, static_cast<uint16_t>(wkt_size));
  h.PutText(at + 22, 32, raster_crs ? "the raster's coordinate system" : "zorvik world frame (local)");
  at += kVlrHeaderSize;
  h.PutText(at, wkt_size, wkt);
  at += wkt_size;

  h.PutText(at + 2, 16, "LASF_Spec");
  h.Put<uint16_t>(at + 18, 4);  // extra bytes
  h.Put<uint16_t>(at + 20, kExtraBytesEntrySize);
  h.PutText(at + 22, 32, "object_id");
  at += kVlrHeaderSize;
  h.Put<uint8_t>(at + 2, 6);  // data type: 32-bit signed integer
  h.Put<uint8_t>(at + 3, 0);  // options: no no-data value, bounds, scale or offset
  h.PutText(at + 4, 32, "object_id");
  h.PutText(at + 160, 32, "geom identifier, 0 none");
  Append(file, head.data(), head.size());

  const std::size_t steps = std::max<std::size_t>(SelectedStepCount(run, selection), 1);
  char record[kRecordSize];
  Bytes r{record};
  ForEachPoint(
      run, fan, selection,
      [&](const ExportPoint& p) {
        std::memset(record, 0, sizeof record);
        r.Put<int32_t>(0, Quantise(OutputCoordinate(run, 0, p.x), offset[0], scale[0]));
        r.Put<int32_t>(4, Quantise(OutputCoordinate(run, 1, p.y), offset[1], scale[1]));
        r.Put<int32_t>(8, Quantise(OutputCoordinate(run, 2, p.z), offset[2], scale[2]));
        r.Put<uint16_t>(12, p.intensity);
        r.Put<uint8_t>(14, 0x11);  // return 1 of 1
        r.Put<uint8_t>(16, LasClass(p.category));
        r.Put<int16_t>(18, LasScanAngle(p.elevation, p.left));
        r.Put<double>(22, static_cast<double>(p.time));
        r.Put<int32_t>(30, p.object_id);
        Append(file, record, sizeof record);
      },
      [&](std::size_t done) {
        if ((done & 31) == 0) ShowProgress(progress, "writing points.las", static_cast<double>(done) / steps);
      });
  EndProgress(progress);
}
