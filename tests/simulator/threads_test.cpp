// The step's ray tests on several threads give what one thread gives, to the byte: the worker
// pool runs every job once on every thread; the threaded pass leaves the same records, markers,
// canopy hits and verdict at every step as the literal pass (rays created and destroyed, every
// pair of the space), and so do re-aimed rays; the program's reference flights come out the same
// with -threads 1, 2 and 3. These tests also run under ThreadSanitizer (the build-tsan tree of
// scripts/test.sh).
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <signal.h>
#include <fstream>
#include <string>
#include <vector>

#include "scanner/laser_fan.h"
#include "scanner/logs.h"
#include "simulator/collision.h"
#include "simulator/sim_state.h"
#include "simulator/simulation.h"
#include "simulator/window_callbacks.h"
#include "simulator/worker_pool.h"
#include "world/geom_ids.h"
#include "tests/support/child_process.h"
#include "tests/support/file_text.h"
#include "tests/support/flight_fixture.h"
#include "tests/support/reference_flights.h"

namespace fs = std::filesystem;

namespace {

TEST(WorkerPoolTest, EveryJobRunsOnceOnEveryThreadAndIsDoneOnReturn) {
  dInitODE2(0);  // each worker asks ODE for its data
  for (int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    auto pool = StartWorkerPool(threads);
    ASSERT_EQ(pool->threads, threads);
    std::vector<int> runs(threads, 0);  // each thread writes only its own slot
    for (int job = 0; job < 500; ++job) {
      std::atomic<int> entered{0};
      RunOnEveryThread(pool.get(), [&](int t) {
        ++runs[t];
        entered.fetch_add(1);
      });
      ASSERT_EQ(entered.load(), threads) << "job " << job;
      for (int t = 0; t < threads; ++t) ASSERT_EQ(runs[t], job + 1) << "thread " << t << ", job " << job;
    }
  }
  dCloseODE();
}

// Low over the ground, through trees and rocks, with turns, a climb and moves that are refused:
// one mode per step.
std::string LowFlight() {
  std::string modes = "vvvv";
  const char legs[] = {'.', 'm', '.', ',', '.', 'c', '/', 'v', '.'};
  const int lengths[] = {25, 6, 20, 9, 20, 2, 6, 3, 25};
  for (int leg = 0; leg < 9; ++leg) modes += std::string(lengths[leg], legs[leg]);
  return modes;
}

// Everything a step's pass leaves, beside the logs; trees by number and geoms by identifier, as
// each flight has a world of its own.
struct StepSeen {
  bool collided;
  std::vector<std::array<dReal, 3>> contacts;
  std::vector<long> canopies_hit;
  std::vector<double> ranges;
  std::vector<int> hits;
};

struct PassConfig {
  const char* name;
  bool literal_rays;
  bool literal_pass;
  int threads;
};

// Flies LowFlight with `config`, keeping what each step's pass saw, the logs and the console.
struct Flown {
  std::vector<StepSeen> steps;
  std::string movements, lasercasts, console;
};

using ThreadedPassTest = FlightTest;

TEST_F(ThreadedPassTest, ThreadsAndReaimedRaysSeeWhatTheLiteralPassSeesAtEveryStep) {
  const PassConfig configs[] = {
      {"literal rays, plain pass", true, true, 1},  {"re-aimed rays, plain pass", false, true, 1},
      {"literal rays, 1 thread", true, false, 1},   {"re-aimed rays, 1 thread", false, false, 1},
      {"re-aimed rays, 2 threads", false, false, 2}, {"re-aimed rays, 3 threads", false, false, 3},
      {"literal rays, 3 threads", true, false, 3},
  };
  std::vector<Flown> flown;
  for (const PassConfig& config : configs) {
    if (!flown.empty()) {  // a fresh world and fresh logs for each flight
      TearDown();
      SetUp();
    }
    sim.literal_rays = config.literal_rays;
    sim.literal_collision_pass = config.literal_pass;
    sim.threads = config.threads;
    Flown f;
    testing::internal::CaptureStdout();
    for (char mode : LowFlight()) {
      CommandCallback(mode);
      TakeStep(&sim);
      StepSeen seen{sim.collision_flag, sim.last_pass.contacts, {}, {}, {}};
      for (const Tree* tree : sim.last_pass.canopies_hit) seen.canopies_hit.push_back(tree - sim.world.trees.data());
      for (const LaserRay& record : sim.fan.records) {
        seen.ranges.push_back(record.range);
        seen.hits.push_back(record.hit_geom == nullptr ? 0 : GeomId(sim.world, record.hit_geom));
      }
      f.steps.push_back(std::move(seen));
    }
    f.console = testing::internal::GetCapturedStdout();
    CloseLogs(&sim.logs);
    f.movements = ReadAll(dir_.path() / "data" / "movements.txt");
    f.lasercasts = ReadAll(dir_.path() / "data" / "lasercasts.txt");
    flown.push_back(std::move(f));
  }
  // The records of literal rays are cleared when the step destroys them: only the others' ranges
  // and hits are compared.
  const Flown& literal = flown[0];
  const Flown& reaimed = flown[1];
  int collided = 0, canopy_hits = 0;
  for (const StepSeen& step : literal.steps) {
    collided += step.collided;
    canopy_hits += static_cast<int>(step.canopies_hit.size());
  }
  EXPECT_GT(collided, 0);
  EXPECT_GT(canopy_hits, 0);
  EXPECT_GT(literal.lasercasts.size(), 0u);
  for (size_t c = 1; c < flown.size(); ++c) {
    SCOPED_TRACE(configs[c].name);
    const Flown& f = flown[c];
    EXPECT_EQ(f.console, literal.console);
    EXPECT_EQ(f.movements, literal.movements);
    EXPECT_TRUE(f.lasercasts == literal.lasercasts) << "scan logs differ";
    ASSERT_EQ(f.steps.size(), literal.steps.size());
    for (size_t s = 0; s < f.steps.size(); ++s) {
      ASSERT_EQ(f.steps[s].collided, literal.steps[s].collided) << "step " << s;
      ASSERT_EQ(f.steps[s].contacts, literal.steps[s].contacts) << "step " << s;
      ASSERT_EQ(f.steps[s].canopies_hit, literal.steps[s].canopies_hit) << "step " << s;
      if (configs[c].literal_rays) continue;
      ASSERT_EQ(f.steps[s].ranges, reaimed.steps[s].ranges) << "step " << s;
      ASSERT_EQ(f.steps[s].hits, reaimed.steps[s].hits) << "step " << s;
    }
  }
}

std::string Sha256(const fs::path& file) {
  const ChildResult result = RunChild({"/usr/bin/timeout", "60", "sha256sum", file.string()});
  return result.output.substr(0, result.output.find(' '));
}

// run.json without its one line "threads": what a run without -threads writes.
void DropThreadsLine(const fs::path& file, int threads) {
  std::string text = ReadAll(file);
  const std::string line = "  \"threads\": " + std::to_string(threads) + ",\n";
  const size_t at = text.find(line);
  ASSERT_NE(at, std::string::npos) << text;
  ASSERT_EQ(text.find("\"threads\"", at + line.size()), std::string::npos) << text;
  text.erase(at, line.size());
  std::ofstream(file, std::ios::binary) << text;
}

TEST(ThreadsProgramTest, ReferenceFlightsGiveTheirFilesWithOneTwoAndThreeThreads) {
  for (int threads : {1, 2, 3}) {
    for (const ReferenceFlight& flight : ReferenceFlights()) {
      SCOPED_TRACE(flight.args[2] + " frames, -threads " + std::to_string(threads));
      TemporaryDirectory dir;
      fs::create_directory(dir.path() / "data");
      std::vector<std::string> args = {ZORVIK_PROGRAM, "-threads", std::to_string(threads)};
      args.insert(args.end(), flight.args.begin(), flight.args.end());
      ChildResult result;
      {
        ScopedWorkingDirectory cwd(dir.path());
        result = RunChild(args, {"DISPLAY"});
      }
      ASSERT_EQ(result.exit_code, 0) << result.output.substr(0, 2000);
      std::ofstream(dir.path() / "console.txt", std::ios::binary) << result.output;
      DropThreadsLine(dir.path() / "run.json", threads);
      for (const auto& [name, sha256] : flight.sha256) EXPECT_EQ(Sha256(dir.path() / name), sha256) << name;
    }
  }
}

// Lines of a file, split at tabs.
std::vector<std::vector<std::string>> Table(const fs::path& file) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    rows.push_back(fields);
  }
  return rows;
}

// A stop signal reaches the step's thread whatever the workers do: the run ends after the step
// under way with whole logs up to the same time and the signal's status.
TEST(ThreadsProgramTest, StopSignalsEndThreadedRunsWithWholeLogs) {
  for (int threads : {2, 3}) {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE("-threads " + std::to_string(threads) + ", signal " + std::to_string(signal_number));
      TemporaryDirectory dir;
      fs::create_directory(dir.path() / "data");
      bool signalled = false;
      ChildResult result;
      {
        ScopedWorkingDirectory cwd(dir.path());
        // Climbing never collides, so the step counter keeps rising.
        result = RunChild({ZORVIK_PROGRAM, "-threads", std::to_string(threads), "-nographics", "-frames", "400",
                           "-keys", "0:c"},
                          {"DISPLAY"}, [&](const std::string& line, int pid) {
                            if (!signalled && line == "time = 12") {
                              kill(pid, signal_number);
                              signalled = true;
                            }
                          });
      }
      ASSERT_TRUE(signalled);
      EXPECT_TRUE(result.exited);
      EXPECT_EQ(result.exit_code, 128 + signal_number);
      const auto movements = Table(dir.path() / "data" / "movements.txt");
      const auto scans = Table(dir.path() / "data" / "lasercasts.txt");
      ASSERT_GE(movements.size(), 12u);
      ASSERT_LT(movements.size(), 400u);
      EXPECT_EQ(scans.size(), movements.size() * 2592);
      EXPECT_EQ(movements.back().size(), 9u);
      EXPECT_EQ(scans.back().size(), 6u);
      EXPECT_EQ(scans.back()[0], movements.back()[0]);
    }
  }
}

TEST(ThreadsProgramTest, BadThreadCountsAreRefusedBeforeAnythingIsWritten) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"-threads", "0"}, "-threads: \"0\" is not a whole number from 1 to 256"},
      {{"-threads", "257"}, "-threads: \"257\" is not a whole number from 1 to 256"},
      {{"-threads", "-2"}, "-threads: \"-2\" is not a whole number from 1 to 256"},
      {{"-threads", "two"}, "-threads: \"two\" is not a whole number from 1 to 256"},
      {{"-threads", "2", "-threads", "3"}, "-threads is given twice"},
      {{"-threads"}, "-threads needs a value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    TemporaryDirectory dir;
    fs::create_directory(dir.path() / "data");
    std::vector<std::string> args = {ZORVIK_PROGRAM, "-nographics", "-frames", "3"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ChildResult result;
    {
      ScopedWorkingDirectory cwd(dir.path());
      result = RunChild(args, {"DISPLAY"});
    }
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
    EXPECT_FALSE(fs::exists(dir.path() / "run.json"));
    EXPECT_FALSE(fs::exists(dir.path() / "terrain.txt"));
    EXPECT_FALSE(fs::exists(dir.path() / "data" / "movements.txt"));
  }
}

}  // namespace
