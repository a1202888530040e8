#include "scanner/logs.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "scanner/laser_fan.h"
#include "simulator/helicopter.h"
#include "simulator/sim_state.h"
#include "world/geom_ids.h"

namespace {

constexpr const char* kMovementsName = "data/movements.txt";
constexpr const char* kLasercastsName = "data/lasercasts.txt";

// Opened for appending, so that nothing is emptied until both logs are known to open.
FILE* OpenForAppend(const char* name) {
  FILE* file = std::fopen(name, "a");
  if (file == nullptr) std::fprintf(stderr, "cannot open log %s: %s\n", name, std::strerror(errno));
  return file;
}

bool Empty(FILE* file, const char* name) {
  if (ftruncate(fileno(file), 0) == 0) return true;
  std::fprintf(stderr, "cannot empty log %s: %s\n", name, std::strerror(errno));
  return false;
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
  if (sim.lasercastsfile == nullptr || !Empty(sim.movementsfile, kMovementsName) ||
      !Empty(sim.lasercastsfile, kLasercastsName)) {
    Close(sim.movementsfile, kMovementsName);
    Close(sim.lasercastsfile, kLasercastsName);
    return false;
  }
  return true;
}

void LogStep() {
  FILE* movements = sim.movementsfile;
  const double* motion = ModeMotion[sim.FlightMode];
  std::fprintf(movements, "%d\t", sim.time);
  for (int k = 0; k < 4; ++k) std::fprintf(movements, "%f\t", motion[k]);
  std::fprintf(movements, "%f\t%f\t%f\t%f\n", sim.helipos[0], sim.helipos[1], sim.helipos[2], sim.helitheta);

  FILE* scans = sim.lasercastsfile;
  for (int i = 0; i < kAzimuthCount; ++i) {
    for (int j = 0; j < kElevationCount; ++j) {
      const auto* record = static_cast<const LaserRay*>(dGeomGetData(sim.rays[i][j]));
      std::fprintf(scans, "%d\t%f\t%f\t%f\t%d\t%d\n", sim.time, record->azimuth, record->elevation, record->range,
                   record->category, GeomId(record->hitgeom));
    }
  }
}

void CloseLogs() {
  Close(sim.movementsfile, kMovementsName);
  Close(sim.lasercastsfile, kLasercastsName);
}
