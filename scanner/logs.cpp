#include "scanner/logs.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "scanner/fixed_format.h"
#include "scanner/laser_fan.h"
#include "world/geom_ids.h"

namespace {

constexpr const char* kMovementsName = "data/movements.txt";
constexpr const char* kLasercastsName = "data/lasercasts.txt";
// Room for one scan line: three numbers of at most 330 characters (the range and angles are small,
// but nothing here relies on it), three integers and the separators.
constexpr size_t kMaxScanLine = 3 * 330 + 3 * 12 + 6;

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

bool Empty(FILE* file, const char* name) {
  if (file == nullptr) return false;
  std::fflush(file);
  if (ftruncate(fileno(file), 0) != 0) {
    std::fprintf(stderr, "cannot empty log %s: %s\n", name, std::strerror(errno));
    return false;
  }
  return true;
}

void Close(FILE*& file, const char* name) {
  if (file == nullptr) return;
  const bool failed = std::ferror(file) != 0;
  if (std::fclose(file) != 0 || failed) std::fprintf(stderr, "error writing log %s: %s\n", name, std::strerror(errno));
  file = nullptr;
}

}  // namespace

bool OpenLogs(Logs* logs) {
  logs->movementsfile = OpenForAppend(kMovementsName);
  if (logs->movementsfile != nullptr) logs->lasercastsfile = OpenForAppend(kLasercastsName);
  if (logs->lasercastsfile == nullptr) {
    Close(logs->movementsfile, kMovementsName);
    Close(logs->lasercastsfile, kLasercastsName);
    return false;
  }
  return true;
}

bool EmptyLogs(Logs* logs) {
  const bool movements = Empty(logs->movementsfile, kMovementsName);
  const bool lasercasts = Empty(logs->lasercastsfile, kLasercastsName);
  return movements && lasercasts;
}

void LogStep(Logs* logs, const Movement& movement, const LaserFan& fan, const World& world) {
  const double* motion = movement.motion;
  // Nine numbers: at most 9 * 330 characters with the separators.
  char line[10 * 330];
  char* end = AppendInt(line, movement.time);
  for (int k = 0; k < 4; ++k) {
    *end++ = '\t';
    end = AppendFixed6(end, motion[k]);
  }
  for (int k = 0; k < 3; ++k) {
    *end++ = '\t';
    end = AppendFixed6(end, movement.pos[k]);
  }
  *end++ = '\t';
  end = AppendFixed6(end, movement.theta);
  *end++ = '\n';
  std::fwrite(line, 1, end - line, logs->movementsfile);

  std::vector<char>& block = logs->block;
  block.resize(kAzimuthCount * kElevationCount * kMaxScanLine);
  char time[16];
  char* timeEnd = AppendInt(time, movement.time);
  *timeEnd++ = '\t';
  // Neighbouring rays mostly hit the same geom: remember the last identifier looked up.
  dGeomID lastgeom = nullptr;
  int lastid = 0;
  char* out = block.data();
  for (int i = 0; i < kAzimuthCount; ++i) {
    for (int j = 0; j < kElevationCount; ++j) {
      const LaserRay* record = &fan.records[i][j];
      if (record->hitgeom != lastgeom) {
        lastgeom = record->hitgeom;
        lastid = GeomId(world, lastgeom);
      }
      std::memcpy(out, time, timeEnd - time);
      out += timeEnd - time;
      out = AppendCachedFixed6(out, logs->azimuthtexts[i], record->azimuth);
      *out++ = '\t';
      out = AppendCachedFixed6(out, logs->elevationtexts[j], record->elevation);
      *out++ = '\t';
      out = AppendFixed6(out, record->range);
      *out++ = '\t';
      out = AppendInt(out, record->category);
      *out++ = '\t';
      out = AppendInt(out, lastid);
      *out++ = '\n';
    }
  }
  std::fwrite(block.data(), 1, out - block.data(), logs->lasercastsfile);
}

void CloseLogs(Logs* logs) {
  Close(logs->movementsfile, kMovementsName);
  Close(logs->lasercastsfile, kLasercastsName);
}
