#include "scanner/logs.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "scanner/fixed_format.h"
#include "scanner/laser_fan.h"
#include "simulator/helicopter.h"
#include "simulator/sim_state.h"
#include "world/geom_ids.h"

namespace {

constexpr const char* kMovementsName = "data/movements.txt";
constexpr const char* kLasercastsName = "data/lasercasts.txt";
// Room for one scan line: three numbers of at most 330 characters (the range and angles are small,
// but nothing here relies on it), three integers and the separators.
constexpr size_t kMaxScanLine = 3 * 330 + 3 * 12 + 6;

// The text of one number, kept while the number stays the same.
struct NumberText {
  double value;
  bool valid;
  int length;
  char text[330];
};

// The fan's angles are the same in every step, so their text is made once and reused.
NumberText azimuthtexts[kAzimuthCount];
NumberText elevationtexts[kElevationCount];

char* AppendCachedFixed6(char* out, NumberText& slot, double v) {
  if (!slot.valid || std::memcmp(&slot.value, &v, sizeof v) != 0) {
    slot.value = v;
    slot.valid = true;
    slot.length = static_cast<int>(AppendFixed6(slot.text, v) - slot.text);
  }
  std::memcpy(out, slot.text, slot.length);
  return out + slot.length;
}

// Opened for appending: nothing is emptied until the run has really begun (EmptyLogs).
FILE* OpenForAppend(const char* name) {
  FILE* file = std::fopen(name, "a");
  if (file == nullptr) std::fprintf(stderr, "cannot open log %s: %s\n", name, std::strerror(errno));
  return file;
}

void Empty(FILE* file, const char* name) {
  if (file == nullptr) return;
  std::fflush(file);
  if (ftruncate(fileno(file), 0) != 0) std::fprintf(stderr, "cannot empty log %s: %s\n", name, std::strerror(errno));
}

void Close(FILE*& file, const char* name) {
  if (file == nullptr) return;
  const bool failed = std::ferror(file) != 0;
  if (std::fclose(file) != 0 || failed) std::fprintf(stderr, "error writing log %s: %s\n", name, std::strerror(errno));
  file = nullptr;
}

}  // namespace

bool OpenLogs() {
  sim.movementsfile = OpenForAppend(kMovementsName);
  if (sim.movementsfile != nullptr) sim.lasercastsfile = OpenForAppend(kLasercastsName);
  if (sim.lasercastsfile == nullptr) {
    Close(sim.movementsfile, kMovementsName);
    Close(sim.lasercastsfile, kLasercastsName);
    return false;
  }
  return true;
}

void EmptyLogs() {
  Empty(sim.movementsfile, kMovementsName);
  Empty(sim.lasercastsfile, kLasercastsName);
}

void LogStep() {
  const double* motion = ModeMotion[sim.FlightMode];
  char line[4 * 330];
  char* end = AppendInt(line, sim.time);
  for (int k = 0; k < 4; ++k) {
    *end++ = '\t';
    end = AppendFixed6(end, motion[k]);
  }
  for (int k = 0; k < 3; ++k) {
    *end++ = '\t';
    end = AppendFixed6(end, sim.helipos[k]);
  }
  *end++ = '\t';
  end = AppendFixed6(end, sim.helitheta);
  *end++ = '\n';
  std::fwrite(line, 1, end - line, sim.movementsfile);

  // The whole block is formatted first and written at once.
  static std::vector<char> block;
  block.resize(kAzimuthCount * kElevationCount * kMaxScanLine);
  char time[16];
  char* timeEnd = AppendInt(time, sim.time);
  *timeEnd++ = '\t';
  // Neighbouring rays mostly hit the same geom: remember the last identifier looked up.
  dGeomID lastgeom = nullptr;
  int lastid = 0;
  char* out = block.data();
  for (int i = 0; i < kAzimuthCount; ++i) {
    for (int j = 0; j < kElevationCount; ++j) {
      const auto* record = static_cast<const LaserRay*>(dGeomGetData(sim.rays[i][j]));
      if (record->hitgeom != lastgeom) {
        lastgeom = record->hitgeom;
        lastid = GeomId(lastgeom);
      }
      std::memcpy(out, time, timeEnd - time);
      out += timeEnd - time;
      out = AppendCachedFixed6(out, azimuthtexts[i], record->azimuth);
      *out++ = '\t';
      out = AppendCachedFixed6(out, elevationtexts[j], record->elevation);
      *out++ = '\t';
      out = AppendFixed6(out, record->range);
      *out++ = '\t';
      out = AppendInt(out, record->category);
      *out++ = '\t';
      out = AppendInt(out, lastid);
      *out++ = '\n';
    }
  }
  std::fwrite(block.data(), 1, out - block.data(), sim.lasercastsfile);
}

void CloseLogs() {
  Close(sim.movementsfile, kMovementsName);
  Close(sim.lasercastsfile, kLasercastsName);
}
