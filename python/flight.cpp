#include "flight.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "geometry/matrices.h"
#include "scanner/laser_fan.h"
#include "scanner/logs.h"
#include "simulator/build_world.h"
#include "simulator/camera.h"
#include "simulator/console.h"
#include "simulator/helicopter.h"
#include "simulator/run_options.h"
#include "simulator/simulation.h"
#include "world/geom_ids.h"

namespace {

// rand is the process's: worlds are built one at a time, each from its own seeding.
std::mutex world_building;

// ODE once per process, before the first flight; never closed, as flights may live until exit.
void InitialiseOde() {
  static std::once_flag once;
  std::call_once(once, [] { dInitODE2(0); });
  // Per-thread collider data where ODE keeps it per thread; a no-op where it keeps it globally.
  dAllocateODEDataForThread(dAllocateMaskAll);
}

// What the flight's messages gained since last asked.
std::string NewMessages(Flight* flight) {
  if (flight->messages == nullptr) return {};
  std::fflush(flight->messages);
  std::string text(flight->message_text + flight->messages_read, flight->message_size - flight->messages_read);
  flight->messages_read = flight->message_size;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

std::vector<char*> ArgumentPointers(std::vector<std::string>* arguments) {
  std::vector<char*> argv;
  for (std::string& argument : *arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return argv;
}

drawstuff::LoopOptions ParseWindowOptions(std::vector<char*>* argv, int argc) {
  drawstuff::LoopOptions loop;
  std::string error;
  if (!drawstuff::ParseLoopOptions(&loop, &error, argc, argv->data(), kRunOptionNames))
    throw FlightError(FlightError::kBadOption, error);
  if (!loop.screenshot_path.empty())
    throw FlightError(FlightError::kBadOption, "-screenshot needs a drawn frame; a flight has no window");
  return loop;
}

// The ray's direction in the helicopter's frame, (cos el cos az, cos el sin az, sin el).
const double* DirectionOf(Flight::RayDirection* slot, double azimuth, double elevation) {
  if (!slot->valid || slot->azimuth != azimuth || slot->elevation != elevation) {
    *slot = {azimuth, elevation, true,
             {std::cos(elevation) * std::cos(azimuth), std::cos(elevation) * std::sin(azimuth), std::sin(elevation)}};
  }
  return slot->d;
}

void RecordReturns(Flight* flight, const SimState& state) {
  std::vector<ReturnRow>& rows = *flight->returns_out;
  const std::size_t rays = state.fan.records.size();
  rows.resize(rays);
  flight->directions.resize(rays);
  const double* position = state.helicopter.position;
  const double cos_heading = std::cos(state.helicopter.heading), sin_heading = std::sin(state.helicopter.heading);
  dGeomID last_geom = nullptr;
  int last_id = 0;
  // The records in the pattern's ray order, the log's order.
  for (std::size_t k = 0; k < rays; ++k) {
    const LaserRay& ray = state.fan.records[k];
    if (ray.hit_geom != last_geom) {
      last_geom = ray.hit_geom;
      last_id = GeomId(state.world, last_geom);
    }
    const double* d = DirectionOf(&flight->directions[k], ray.azimuth, ray.elevation);
    // Turned by the heading about +z.
    const double w[3] = {cos_heading * d[0] - sin_heading * d[1], sin_heading * d[0] + cos_heading * d[1], d[2]};
    rows[k] = ReturnRow{ray.azimuth, ray.elevation, ray.range, ray.category, last_id,
                        position[0] + ray.range * w[0], position[1] + ray.range * w[1], position[2] + ray.range * w[2]};
  }
}

}  // namespace

Flight::~Flight() {
  if (state) {
    if (!closed) CloseLogs(&state->logs);
    if (state->space != nullptr) dSpaceDestroy(state->space);
    if (state->world.terrain_mesh_data != nullptr) dGeomTriMeshDataDestroy(state->world.terrain_mesh_data);
    DestroyMeshObjectData(&state->world);
  }
  if (messages != nullptr) std::fclose(messages);
  std::free(message_text);
}

drawstuff::LoopOptions ParseScript(const std::string& keys, long long frames) {
  std::vector<std::string> arguments = {"zorvik", "-frames", std::to_string(frames)};
  if (!keys.empty()) arguments.insert(arguments.end(), {"-keys", keys});
  std::vector<char*> argv = ArgumentPointers(&arguments);
  return ParseWindowOptions(&argv, static_cast<int>(arguments.size()));
}

std::unique_ptr<Flight> OpenFlight(const std::vector<std::string>& given, const std::string* directory,
                                   std::string* warnings) {
  auto flight = std::make_unique<Flight>();
  flight->state = std::make_unique<SimState>();
  SimState& state = *flight->state;

  std::vector<std::string> arguments = {"zorvik"};
  arguments.insert(arguments.end(), given.begin(), given.end());
  std::vector<char*> argv = ArgumentPointers(&arguments);
  int argc = static_cast<int>(arguments.size());
  std::string refusal;
  if (!TakeRunOptions(&state.run_options, &refusal, &argc, argv.data()))
    throw FlightError(FlightError::kBadOption, refusal);
  if (!LoadRunFiles(&state, &refusal)) throw FlightError(FlightError::kBadOption, refusal);
  // One thread unless `threads` asks for more (Python programs often fly several flights at once);
  // the files are the same for any number.
  state.threads = state.run_options.threads.value_or(1);
  flight->loop = ParseWindowOptions(&argv, argc);

  flight->messages = open_memstream(&flight->message_text, &flight->message_size);
  if (flight->messages == nullptr) throw FlightError(FlightError::kFile, std::strerror(errno));
  state.messages = flight->messages;
  state.console.kept_apart = true;
  InitialiseOde();

  flight->has_directory = directory != nullptr;
  if (directory != nullptr) {
    struct stat st;
    if (stat(directory->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      throw FlightError(FlightError::kFile, "no such directory: " + *directory);
    const std::string data = *directory + "/data";
    if (mkdir(data.c_str(), 0777) != 0 && errno != EEXIST)
      throw FlightError(FlightError::kFile, "cannot make " + data + ": " + std::strerror(errno));
    state.folder = *directory;
    // The lock first: a second flight in the same folder changes nothing, world files included.
    if (!OpenLogs(&state.logs, *directory, flight->messages)) throw FlightError(FlightError::kFile, NewMessages(flight.get()));
  } else {
    state.files_written = false;
    state.logs.discard = true;
  }

  state.space = dSimpleSpaceCreate(nullptr);
  {
    const std::lock_guard<std::mutex> lock(world_building);
    // A rand never seeded draws the sequence of srand(1); BuildWorld seeds it when asked to.
    if (!state.run_options.seed) std::srand(1);
    BuildWorld(&state);
  }
  const std::string messages = NewMessages(flight.get());
  if (state.world_files_failed || state.run_record_failed) throw FlightError(FlightError::kFile, messages);
  *warnings = messages;

  // As the frame loop starts: the logs afresh, the camera behind the helicopter.
  if (directory != nullptr && !EmptyLogs(&state.logs)) throw FlightError(FlightError::kFile, NewMessages(flight.get()));
  Matrix4 T;
  MakeIdentityMatrix4(T);
  MakeHeliTransform(T, state.helicopter.position, state.helicopter.heading);
  PrintCameraLines(&state.console, state.helicopter.position, UpdateCamera(&state, T));
  state.console.kept.clear();

  Flight* self = flight.get();
  state.on_logged_step = [self](const SimState& logged) {
    if (self->returns_out != nullptr) RecordReturns(self, logged);
  };
  return flight;
}

StepOutcome StepFlight(Flight* flight, int key) {
  if (flight->closed) throw FlightError(FlightError::kFile, "the flight is closed");
  SimState& state = *flight->state;
  if (const auto mode = FlightModeForKey(key)) {
    // As in the window: a flight key hands a path flight's controls to the pilot.
    DisengageAutopilot(&state.autopilot);
    state.helicopter.flight_mode = *mode;
  }
  StepOutcome outcome;
  outcome.time = state.time;
  dAllocateODEDataForThread(dAllocateMaskAll);
  flight->returns_out = &outcome.returns;
  // The autopilot's own ends (the last waypoint reached, a waypoint given up) are no failed write.
  const bool written = TakeSteeredStep(&state) || state.autopilot.done || state.autopilot.gave_up;
  flight->returns_out = nullptr;
  outcome.logged = state.time != outcome.time;
  outcome.refused = state.collision_flag;
  for (int k = 0; k < 3; ++k) outcome.pose[k] = state.helicopter.position[k];
  outcome.pose[3] = state.helicopter.heading;
  outcome.console.swap(state.console.kept);
  if (!written) {
    // The first failed write says why; later steps write nothing and say so.
    std::string message = NewMessages(flight);
    if (message.empty()) message = "cannot write log " + state.logs.movements_name + ": an earlier write failed";
    throw FlightError(FlightError::kFile, message);
  }
  return outcome;
}

StepOutcome StepScriptFrame(Flight* flight, const std::vector<drawstuff::ScriptedKey>& keys, size_t* next_key,
                            long long frame) {
  StepOutcome outcome = StepFlight(flight, 0);
  SimState& state = *flight->state;
  for (; *next_key < keys.size() && keys[*next_key].frame <= frame; ++*next_key)
    if (const auto mode = FlightModeForKey(keys[*next_key].key)) state.helicopter.flight_mode = *mode;
  return outcome;
}

void CloseFlight(Flight* flight) {
  if (flight->closed) return;
  flight->closed = true;
  if (!CloseLogs(&flight->state->logs)) throw FlightError(FlightError::kFile, NewMessages(flight));
}
