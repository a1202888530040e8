// A flight without a window, for embeddings such as the Python module: the program's own world,
// step and logs, driven one step at a time. Several flights may live in one process and step on
// several threads at once (each flight on one thread at a time).
//
// What the process shares, and how a flight copes:
//   - the C library's rand, which building a world draws from: flights are built one at a time
//     under one lock, each after srand (srand(1) without a seed: the sequence of a rand never
//     seeded on glibc, so each gets the world the program makes alone);
//   - ODE: initialised once per process; its mesh colliders' cache is guarded (ode_guard.h);
//   - the console and standard error: a flight prints nothing; its console report is kept for
//     the caller (StepOutcome::console) and its messages are collected (FlightError).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "drawstuff/options.h"
#include "simulator/sim_state.h"

// What a flight refuses or fails at, with the program's message.
struct FlightError : std::runtime_error {
  enum Kind { kBadOption, kFile };
  FlightError(Kind what, const std::string& message) : std::runtime_error(message), kind(what) {}
  Kind kind;
};

// One return as logged (noise included), and the world point it names: the step's pose plus the
// range along the ray turned by the heading.
struct ReturnRow {
  double azimuth, elevation, range;
  int32_t category, object_id;
  double x, y, z;
};

struct StepOutcome {
  int time = 0;          // the log's counter for this step
  bool logged = false;
  bool refused = false;  // the collision test undid the move
  double pose[4] = {};   // x, y, z, heading after the step
  std::vector<ReturnRow> returns;  // a row per ray in the log's order when logged, else none
  std::string console;   // what the program would have printed for the step
};

struct Flight {
  std::mutex busy;  // one step at a time
  std::unique_ptr<SimState> state;
  // The window layer's part of the options: -frames and the parsed -keys.
  drawstuff::LoopOptions loop;
  bool has_directory = false;
  // The flight's messages, collected in memory (open_memstream) instead of standard error.
  FILE* messages = nullptr;
  char* message_text = nullptr;
  size_t message_size = 0;
  size_t messages_read = 0;
  // Filled by the logged step (SimState::on_logged_step).
  std::vector<ReturnRow>* returns_out = nullptr;
  // Each ray's direction in the helicopter's frame for the angles it was made for: the fan's
  // angles are the same every step, so the trigonometry is done once.
  struct RayDirection {
    double azimuth = 0, elevation = 0;
    bool valid = false;
    double d[3] = {};
  };
  std::vector<RayDirection> directions;
  bool closed = false;

  Flight() = default;
  Flight(const Flight&) = delete;
  Flight& operator=(const Flight&) = delete;
  ~Flight();
};

// Builds a flight from the program's command-line arguments (without the program's name), as
// zorvik takes them: its own options and the window layer's -frames and -keys (other window
// options are accepted and mean nothing without a window; -screenshot is refused). With a
// directory, holds the lock on its data/movements.txt (making data/ when missing) and writes the
// world files and run.json there; the logs are started afresh. Without one, nothing is written.
// Throws FlightError; warnings (a raised start) go to `warnings`.
std::unique_ptr<Flight> OpenFlight(const std::vector<std::string>& arguments, const std::string* directory,
                                   std::string* warnings);
// The key as the keyboard types it (any character; those that name no mode change nothing), then
// one step. Throws FlightError(kFile) when a log could not be written (the logs hold whole steps).
StepOutcome StepFlight(Flight* flight, int key);
// One frame of a key script: a step, then the script's keys of frames up to `frame` from
// `*next_key` on, in order.
StepOutcome StepScriptFrame(Flight* flight, const std::vector<drawstuff::ScriptedKey>& keys, size_t* next_key,
                            long long frame);
// Parses a -keys value (entries or @FILE) and a frame count as zorvik does; throws kBadOption.
drawstuff::LoopOptions ParseScript(const std::string& keys, long long frames);
// Closes the logs (releasing the lock); throws kFile when they failed. Later calls do nothing.
void CloseFlight(Flight* flight);
