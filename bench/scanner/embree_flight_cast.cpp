// Embree's single-thread cast of the rays of a finished zorvik flight: the yardstick of the whole
// program's time per logged step, measured on the very steps that flight logged.
//
//   build/embree_flight_cast RUN_DIR [ROUNDS]
//
// RUN_DIR is the folder of a finished run of the generated world with the default fan (run.json,
// terrain.txt, trees.txt, rocks.txt, data/movements.txt; data/lasercasts.txt for the check). A
// run whose run.json names anything that changes the world or the rays (a seed, other counts of
// trees or rocks, -terrain, -objects, -scanner, or a key this program does not know) is refused
// with exit status 2, as is a run whose world files differ from the world rebuilt here.
//
// The world is rebuilt in this process as zorvik built it (BuildWorld, rand unseeded), and its
// world files are compared byte for byte with the run's. The poses are read from
// data/movements.txt; they were logged with "%f", so they are the flown ones rounded to 1e-6, and
// the rays cast here are the flown ones to within that. At each pose the fan is aimed as the step
// aims it (AimLaserFan, the logged step number as its time), and each ray's origin, direction and
// length go to Embree as scan_step_bench gives them. Unless the run has range noise or dropout,
// Embree's ranges are compared with the logged ones (a check of the rays and the world, untimed).
//
// Then the cast of every pose's rays, one after another on this one thread, is timed ROUNDS times
// (default 5) with the steady clock; it prints the median and the best round, in ms per step.
// Exit status: 0 measured, 1 a failure of this program, 2 a bad command line or a refused run.
#include <ode/ode.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "embree_cast.h"
#include "geometry/matrices.h"
#include "scanner/laser_fan.h"
#include "scanner/scan_pattern.h"
#include "simulator/build_world.h"
#include "simulator/collision_index.h"
#include "simulator/helicopter.h"
#include "simulator/sim_state.h"
#include "world/world_constants.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDefaultRounds = 5;
// Logged ranges are "%f": 0.001 is far above their rounding and far below any surface's step.
constexpr double kRangeTolerance = 1e-3;

// A refused run or command line: the message, exit status 2.
[[noreturn]] void Refuse(const std::string& message) {
  std::fprintf(stderr, "embree_flight_cast: %s\n", message.c_str());
  std::exit(2);
}

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "embree_flight_cast: %s\n", message.c_str());
  std::exit(1);
}

// What run.json tells about the run beyond its world: whether the logged ranges are the true ones.
struct RunRecord {
  bool noisy = false;  // range noise or dropout: the logged ranges are not the cast's
};

// The keys of run.json that leave the world and the rays as the default run's: the flight's
// commands, the pose it started at, the noise added on the way into the log, the threads.
bool KeyKeepsWorldAndRays(const std::string& key) {
  for (const char* harmless : {"program", "version", "range_noise", "dropout", "frames", "keys", "path", "survey",
                               "threads", "start"})
    if (key == harmless) return true;
  return false;
}

// run.json of a run over the default generated world with the default fan, or a refusal.
RunRecord ReadRunRecord(const fs::path& run_dir) {
  const fs::path file = run_dir / "run.json";
  std::ifstream in(file);
  if (!in) Refuse(file.string() + ": cannot be read (not the folder of a finished zorvik run?)");
  nlohmann::json record;
  try {
    record = nlohmann::json::parse(in);
  } catch (const nlohmann::json::exception& error) {
    Refuse(file.string() + ": not JSON (" + error.what() + ")");
  }
  if (!record.is_object() || record.value("program", nlohmann::json()) != "zorvik")
    Refuse(file.string() + ": not a zorvik run record (no \"program\": \"zorvik\")");
  const std::string refused = file.string() + ": this program measures only runs of the default generated world "
                                              "with the default fan, and this run ";
  // A world or pattern of the user's own first: its counts of trees and rocks are its own too.
  for (const char* key : {"terrain", "objects"})
    if (record.contains(key)) Refuse(refused + "has \"" + key + "\" (a world of the user's own)");
  if (const auto scanner = record.find("scanner"); scanner != record.end()) {
    const std::string pattern = scanner->is_object() ? scanner->value("pattern", "?") : "?";
    Refuse(refused + "flew another scan pattern (\"scanner\": " + pattern + ")");
  }
  for (const auto& [key, value] : record.items()) {
    if (key == "seed") {
      if (!value.is_null())
        Refuse(refused + "has \"seed\": " + value.dump() + " (another world; the default has null)");
    } else if (key == "trees" || key == "rocks") {
      const int usual = key == "trees" ? kTreeCount : kRockCount;
      if (value != usual)
        Refuse(refused + "has \"" + key + "\": " + value.dump() + " (the default is " + std::to_string(usual) + ")");
    } else if (!KeyKeepsWorldAndRays(key)) {
      Refuse(refused + "has \"" + key + "\", which this program does not know to leave the world and the rays alone");
    }
  }
  RunRecord run;
  for (const char* key : {"range_noise", "dropout"}) {
    const auto value = record.find(key);
    if (value != record.end() && !(value->is_number() && *value == 0)) run.noisy = true;
  }
  return run;
}

// A logged step's pose: a line of data/movements.txt (time, the mode's four commanded motions,
// x, y, z, heading; tab-separated, "%d" and "%f").
struct LoggedPose {
  int time;
  double position[3];
  double heading;
};

std::vector<LoggedPose> ReadLoggedPoses(const fs::path& run_dir) {
  const fs::path file = run_dir / "data" / "movements.txt";
  std::ifstream in(file);
  if (!in) Refuse(file.string() + ": cannot be read");
  std::vector<LoggedPose> poses;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream fields(line);
    LoggedPose pose;
    double motion[4];
    fields >> pose.time >> motion[0] >> motion[1] >> motion[2] >> motion[3] >> pose.position[0] >> pose.position[1] >>
        pose.position[2] >> pose.heading;
    std::string rest;
    if (!fields || (fields >> rest))
      Refuse(file.string() + ":" + std::to_string(number) + ": not a movement line of nine numbers: " + line);
    poses.push_back(pose);
  }
  if (poses.empty()) Refuse(file.string() + ": no logged step");
  return poses;
}

std::optional<std::string> FileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds the default generated world into `state` as zorvik does, its world files written into a
// folder of its own, and refuses the run unless they are the run's own, byte for byte.
void RebuildRunWorld(SimState* state, const fs::path& run_dir) {
  const fs::path rebuilt = fs::temp_directory_path() / ("embree-flight-cast-" + std::to_string(getpid()));
  std::error_code error;
  fs::create_directories(rebuilt, error);
  if (error) Fail("cannot create " + rebuilt.string() + ": " + error.message());
  state->folder = rebuilt.string();
  state->console.kept_apart = true;
  dInitODE2(0);
  state->space = dSimpleSpaceCreate(nullptr);
  BuildWorld(state);
  if (state->world_files_failed || state->run_record_failed)
    Fail("cannot write the rebuilt world's files in " + rebuilt.string());
  std::string differs;
  for (const char* name : {"terrain.txt", "trees.txt", "rocks.txt"}) {
    const std::optional<std::string> theirs = FileText(run_dir / name);
    if (!theirs) {
      differs = (run_dir / name).string() + " cannot be read";
      break;
    }
    if (theirs != FileText(rebuilt / name)) {
      differs = (run_dir / name).string() + " is not the world rebuilt here (another version of zorvik?)";
      break;
    }
  }
  fs::remove_all(rebuilt, error);
  if (!differs.empty()) Refuse(differs);
}

// Every logged step's rays as the step aimed them: poses[p]'s rays are rays[p].
std::vector<std::vector<EmbreeRay>> AimFlightRays(SimState* state, const std::vector<LoggedPose>& poses) {
  std::vector<std::vector<EmbreeRay>> rays;
  rays.reserve(poses.size());
  for (const LoggedPose& pose : poses) {
    Helicopter& helicopter = state->helicopter;
    for (int k = 0; k < 3; ++k) helicopter.position[k] = pose.position[k];
    helicopter.heading = pose.heading;
    double T[16];
    MakeIdentityMatrix4(T);
    MakeHeliTransform(T, helicopter.position, helicopter.heading);
    AimLaserFan(&state->fan, state->scan_pattern, pose.time, state->space, helicopter.position, T);
    rays.push_back(EmbreeRaysOfFan(state->fan));
  }
  return rays;
}

// Embree's ranges (from the helicopter: the ray's start added) against the range column of
// data/lasercasts.txt, ray by ray; prints how many agree. A log that does not hold the same rays
// of the same steps refuses the run.
void CompareWithLog(const EmbreeWorld& world, const std::vector<std::vector<EmbreeRay>>& rays,
                    const std::vector<LoggedPose>& poses, double ray_start, const fs::path& run_dir) {
  const fs::path file = run_dir / "data" / "lasercasts.txt";
  FILE* in = std::fopen(file.string().c_str(), "r");
  if (in == nullptr) Refuse(file.string() + ": cannot be read");
  long same = 0, total = 0;
  std::vector<float> range;
  char line[4096];
  for (size_t p = 0; p < rays.size(); ++p) {
    range.resize(rays[p].size());
    CastWithEmbree(world, rays[p], 0, static_cast<int>(rays[p].size()), range.data());
    for (size_t k = 0; k < rays[p].size(); ++k) {
      int time = 0;
      double azimuth = 0, elevation = 0, logged = 0;
      if (std::fgets(line, sizeof line, in) == nullptr ||
          std::sscanf(line, "%d %lf %lf %lf", &time, &azimuth, &elevation, &logged) != 4 || time != poses[p].time)
        Refuse(file.string() + ": does not hold " + std::to_string(rays[p].size()) + " scan lines of step " +
               std::to_string(poses[p].time) + " where expected");
      ++total;
      if (std::abs(range[k] + ray_start - logged) < kRangeTolerance) ++same;
    }
  }
  std::fclose(in);
  std::printf("check: %ld of %ld ranges (%.3f%%) within %g of the logged ones\n", same, total, 100.0 * same / total,
              kRangeTolerance);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Milliseconds per step of each round: every pose's rays cast in order on this thread.
std::vector<double> TimeRounds(const EmbreeWorld& world, const std::vector<std::vector<EmbreeRay>>& rays, int rounds) {
  std::vector<float> range(rays[0].size());
  std::vector<double> per_step;
  long hits = 0;
  for (int round = 0; round < rounds; ++round) {
    const auto begin = std::chrono::steady_clock::now();
    for (const std::vector<EmbreeRay>& step : rays)
      hits += CastWithEmbree(world, step, 0, static_cast<int>(step.size()), range.data());
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - begin;
    per_step.push_back(took.count() / static_cast<double>(rays.size()));
  }
  std::printf("hits: %.1f a step\n", static_cast<double>(hits) / rounds / static_cast<double>(rays.size()));
  return per_step;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) Refuse("usage: embree_flight_cast RUN_DIR [ROUNDS]");
  const fs::path run_dir = argv[1];
  int rounds = kDefaultRounds;
  if (argc == 3) {
    char* end = nullptr;
    const long asked = std::strtol(argv[2], &end, 10);
    if (end == argv[2] || *end != '\0' || asked < 1 || asked > 1000)
      Refuse(std::string("ROUNDS must be a whole number from 1 to 1000, not ") + argv[2]);
    rounds = static_cast<int>(asked);
  }
  if (!fs::is_directory(run_dir)) Refuse(run_dir.string() + ": no such folder");

  const RunRecord run = ReadRunRecord(run_dir);
  const std::vector<LoggedPose> poses = ReadLoggedPoses(run_dir);
  SimState state;
  RebuildRunWorld(&state, run_dir);
  const std::vector<std::vector<EmbreeRay>> rays = AimFlightRays(&state, poses);
  BuildCollisionIndex(&state.collision_index, state.space);
  EmbreeWorld world = MakeEmbreeWorld(state.collision_index);
  std::printf("world: %d triangles, %d capsules\n", world.triangles, world.capsules);
  if (run.noisy) {
    std::printf("check: none (the run's logged ranges carry range noise or dropout)\n");
  } else {
    CompareWithLog(world, rays, poses, state.scan_pattern.min_range, run_dir);
  }

  const std::vector<double> per_step = TimeRounds(world, rays, rounds);
  std::printf("embree: %zu steps, %zu rays a step, single thread: %.3f ms per step (median of %d rounds), %.3f best\n",
              rays.size(), rays[0].size(), Median(per_step), rounds,
              *std::min_element(per_step.begin(), per_step.end()));

  FreeEmbreeWorld(&world);
  DestroyLaserRays(&state.fan);
  dSpaceDestroy(state.space);
  dCloseODE();
  return 0;
}
