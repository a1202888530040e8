// zorvik's world and noise options as users run them: scripted flights without a window, real
// files on disk, run.json read back by Python's json module.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/file_text.h"
#include "tests/support/reference_flights.h"
#include "tests/support/world_fixture.h"

namespace fs = std::filesystem;

namespace {

// Backward low over the ground between trees and rocks, with turns: nearly every step is logged.
const char* kFlight = "0:/,3:v,5:/,15:,,20:/,40:m,45:/";
// These are the five files compared byte for byte between runs in the noise and scanner tests;
// run.json is compared on its own, since options change it.
const char* kOutputs[] = {"terrain.txt", "trees.txt", "rocks.txt", "data/movements.txt", "data/lasercasts.txt"};

// The newlines are dropped. A file that is missing or unreadable gives an empty vector, because
// the first getline already fails.
std::vector<std::string> Lines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Splits on any run of whitespace, so tab-separated log lines and space-separated world lines both
// split the same way. Empty fields are lost.
std::vector<std::string> Fields(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> fields;
  for (std::string field; in >> field;) fields.push_back(field);
  return fields;
}

// 64-bit FNV-1a with the standard offset basis and prime: each byte is XORed in and then
// multiplied, wrapping modulo 2^64. The cast to unsigned char keeps bytes of 0x80 and above from
// being sign-extended.
uint64_t Fnv1a(const std::string& bytes) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  return hash;
}

struct RunDirectory {
  RunDirectory() { fs::create_directory(dir.path() / "data"); }
  // Puts the program path first and runs it with the temporary folder as its working directory,
  // for the length of this call only.
  ChildResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), ZORVIK_PROGRAM);
    ScopedWorkingDirectory cwd(dir.path());
    return RunChild(args, {"DISPLAY"});
  }
  std::string Read(const std::string& name) const { return ReadAll(dir.path() / name); }
  TemporaryDirectory dir;
};

// The scripted flight, 60 frames unless told otherwise. The extra options follow -keys, so a test
// can add to the command line or repeat an option.
std::vector<std::string> Flight(std::vector<std::string> extra, const char* frames = "60") {
  std::vector<std::string> args = {"-nographics", "-frames", frames, "-keys", kFlight};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

TEST(ManyWorldsProgramTest, NoOptionGivesTodaysFilesAndSeedOneGivesTheSame) {
  // Hashes of the files and console of this flight as zorvik wrote them before it took any
  // option of its own (FNV-1a, 64 bits).
  const std::map<std::string, uint64_t> today = {
      {"terrain.txt", 0x36c2d2660156d010ULL},         {"trees.txt", 0xc0799b2cb36f0aefULL},
      {"rocks.txt", 0xeb0f2b96d0cdec1dULL},           {"data/movements.txt", 0xfd87a865e30ff3abULL},
      {"data/lasercasts.txt", 0x92ba845e1d886d34ULL},
  };
  const uint64_t todays_console = 0x90fa19077321979eULL;
  RunDirectory plain, seeded;
  const ChildResult a = plain.Run(Flight({}));
  const ChildResult b = seeded.Run(Flight({"-seed", "1"}));
  ASSERT_EQ(a.exit_code, 0) << a.output.substr(0, 2000);
  ASSERT_EQ(b.exit_code, 0) << b.output.substr(0, 2000);
  EXPECT_EQ(Fnv1a(a.output), todays_console);
  // EXPECT_TRUE on == rather than EXPECT_EQ keeps a failure from dumping both whole outputs, here
  // and in the checks that follow.
  EXPECT_TRUE(a.output == b.output);
  for (const auto& [name, hash] : today) {
    EXPECT_EQ(Fnv1a(plain.Read(name)), hash) << name;
    EXPECT_TRUE(plain.Read(name) == seeded.Read(name)) << name;
  }
  // Without -seed the JSON seed is null; with -seed 1 it is 1, even though the files are
  // identical.
  EXPECT_NE(plain.Read("run.json").find("\"seed\": null,"), std::string::npos);
  EXPECT_NE(seeded.Read("run.json").find("\"seed\": 1,"), std::string::npos);
}

TEST(ManyWorldsProgramTest, OneSeedGivesOneFolderAndAnotherSeedAnotherWorld) {
  RunDirectory first, second, other;
  // 4294967295 is the largest seed the option accepts (see the refused-options test), and the
  // neighbouring 4294967294 must give a different world.
  const auto args = Flight({"-seed", "4294967295", "-trees", "60", "-rocks", "80"});
  ASSERT_EQ(first.Run(args).exit_code, 0);
  ASSERT_EQ(second.Run(args).exit_code, 0);
  ASSERT_EQ(other.Run(Flight({"-seed", "4294967294", "-trees", "60", "-rocks", "80"})).exit_code, 0);
  for (const char* name : {"terrain.txt", "trees.txt", "rocks.txt", "data/movements.txt", "data/lasercasts.txt",
                           "run.json"}) {
    EXPECT_FALSE(first.Read(name).empty()) << name;
    EXPECT_TRUE(first.Read(name) == second.Read(name)) << name << " differs between identical runs";
  }
  for (const char* name : {"terrain.txt", "trees.txt", "rocks.txt"})
    EXPECT_FALSE(first.Read(name) == other.Read(name)) << name << " is the same for two seeds";
}

// With T = 40 and R = 25, trunks take the even identifiers 2 to 80, canopies the odd ones 3 to 81,
// and rocks take 82 to 106.
TEST(ManyWorldsProgramTest, CountsAreHonouredAndTheScanLogNamesObjectsByTheFormula) {
  const int T = 40, R = 25;
  RunDirectory run;
  const ChildResult result = run.Run(Flight({"-seed", "3", "-trees", std::to_string(T), "-rocks", std::to_string(R)}));
  ASSERT_EQ(result.exit_code, 0) << result.output.substr(0, 2000);
  // The console must start with the creation line, then exactly one newline per tree, then the
  // helicopter's position.
  EXPECT_EQ(result.output.rfind("creating 3DWorld\n" + std::string(T, '\n') + "helipos = ", 0), 0u);
  const auto trees = Lines(run.dir.path() / "trees.txt");
  const auto rocks = Lines(run.dir.path() / "rocks.txt");
  ASSERT_EQ(trees.size(), static_cast<size_t>(T));
  ASSERT_EQ(rocks.size(), static_cast<size_t>(R));
  // The last field is the object's identifier: tree 0 is 2 and tree 39 is 80; rock r is 82 + r.
  for (int t = 0; t < T; ++t) EXPECT_EQ(Fields(trees[t]).back(), std::to_string(2 + 2 * t)) << trees[t];
  for (int r = 0; r < R; ++r) EXPECT_EQ(Fields(rocks[r]).back(), std::to_string(2 + 2 * T + r)) << rocks[r];
  // Every return names its object by the rule: terrain 1, trunk 2 + 2t, canopy 3 + 2t, rock 2 + 2T + r.
  std::map<int, int> seen;
  for (const std::string& line : Lines(run.dir.path() / "data/lasercasts.txt")) {
    const auto f = Fields(line);
    ASSERT_EQ(f.size(), 6u) << line;
    // Field 4 is the category and field 5 the identifier: 0 a miss with identifier 0, 4 terrain
    // with 1, 8 a trunk, 16 a canopy, 32 a rock.
    const int category = std::stoi(f[4]), id = std::stoi(f[5]);
    seen[category] += 1;
    switch (category) {
      case 0: EXPECT_EQ(id, 0) << line; break;
      case 4: EXPECT_EQ(id, 1) << line; break;
      case 8: EXPECT_TRUE(id >= 2 && id <= 2 * T && id % 2 == 0) << line; break;
      case 16: EXPECT_TRUE(id >= 3 && id <= 2 * T + 1 && id % 2 == 1) << line; break;
      case 32: EXPECT_TRUE(id >= 2 + 2 * T && id < 2 + 2 * T + R) << line; break;
      default: ADD_FAILURE() << line;
    }
  }
  // At least one terrain return and one object return, so the identifier checks above were not
  // vacuous.
  EXPECT_GT(seen[4], 0);
  EXPECT_GT(seen[8] + seen[16] + seen[32], 0);
  EXPECT_NE(run.Read("run.json").find("  \"trees\": 40,\n  \"rocks\": 25,\n"), std::string::npos);
}

TEST(ManyWorldsProgramTest, RefusedOptionsExitTwoBeforeAnythingIsWritten) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"-seed", "4294967296"}, "zorvik: -seed: \"4294967296\" is not a whole number from 0 to 4294967295\n"},
      {{"-trees", "600", "-rocks", "500"}, "zorvik: 600 trees and 500 rocks do not fit on the 1089 terrain vertices"},
      {{"-range-noise", "-1"}, "zorvik: -range-noise: \"-1\" is not a finite number, 0 or more"},
      {{"-dropout", "1"}, "zorvik: -dropout: \"1\" is not a probability"},
      {{"-nographics", "-frames", "5", "-rocks"}, "zorvik: -rocks needs a value\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    RunDirectory run;
    // A log left from an earlier run must come through unchanged, which shows that the refusal
    // comes before the log is opened for writing.
    std::ofstream(run.dir.path() / "data/movements.txt") << "an earlier run's log\n";
    // Every case is prefixed with a five-frame windowless run. The last case repeats those options
    // and then leaves -rocks without a value.
    std::vector<std::string> args = {"-nographics", "-frames", "5"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ChildResult result = run.Run(args);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("usage: zorvik [options]"), std::string::npos) << result.output;
    for (const char* name : {"terrain.txt", "trees.txt", "rocks.txt", "run.json", "data/lasercasts.txt"})
      EXPECT_FALSE(fs::exists(run.dir.path() / name)) << name;
    EXPECT_EQ(run.Read("data/movements.txt"), "an earlier run's log\n");
  }
}

TEST(ManyWorldsProgramTest, ABlockedStartRisesToTheLowestClearHeightAndSaysSo) {
  // Seed 5 puts an object into the sphere at 4.5, 5, 5.5 and 6 (see the start height test).
  RunDirectory run;
  // Three frames with seed 5; the messages below give the start, 6.5, the first half-step height
  // above the blocked ones.
  const ChildResult result = run.Run({"-nographics", "-frames", "3", "-seed", "5"});
  ASSERT_EQ(result.exit_code, 0) << result.output.substr(0, 2000);
  EXPECT_NE(result.output.find("zorvik: the helicopter at (0, 0, 4.5) would touch the world; it starts at height 6.5\n"),
            std::string::npos);
  EXPECT_NE(result.output.find("\nhelipos = (0.000000, 0.000000, 6.500000)\n"), std::string::npos);
  // The hovering first step is logged there: the start is clear.
  const auto movements = Lines(run.dir.path() / "data/movements.txt");
  // One movement line is expected, and its field 7 is the height 6.5.
  ASSERT_EQ(movements.size(), 1u);
  EXPECT_EQ(Fields(movements[0])[7], "6.500000");
  EXPECT_NE(run.Read("run.json").find("\"start\": [0, 0, 6.5]\n"), std::string::npos);

  // The default world starts at 4.5, without a word.
  RunDirectory plain;
  const ChildResult usual = plain.Run({"-nographics", "-frames", "3"});
  EXPECT_EQ(usual.output.find("would touch"), std::string::npos);
  EXPECT_NE(plain.Read("run.json").find("\"start\": [0, 0, 4.5]\n"), std::string::npos);
}

TEST(ManyWorldsProgramTest, RunJsonHasTheAgreedShapeAndReadsBackWithPython) {
  RunDirectory run;
  // The keys file holds a backslash and a double quote, to exercise JSON escaping. Its trailing
  // newline, plus the newline that joins the later -keys 6:x, gives the blank line seen in the
  // expected "keys" value.
  std::ofstream(run.dir.path() / "keys.txt") << "0:/\n3:\\\n5:\"\n";
  // ".1" is given for -dropout, but run.json must show it as 0.1.
  const ChildResult result = run.Run({"-nographics", "-keys", "@keys.txt", "-frames", "7", "-seed", "0", "-trees", "3",
                                      "-rocks", "0", "-range-noise", "0.05", "-dropout", ".1", "-keys", "6:x"});
  ASSERT_EQ(result.exit_code, 0) << result.output.substr(0, 2000);
  EXPECT_EQ(run.Read("run.json"),
            "{\n"
            "  \"program\": \"zorvik\",\n"
            "  \"version\": \"1.1.0\",\n"
            "  \"seed\": 0,\n"
            "  \"trees\": 3,\n"
            "  \"rocks\": 0,\n"
            "  \"range_noise\": 0.05,\n"
            "  \"dropout\": 0.1,\n"
            "  \"frames\": 7,\n"
            "  \"keys\": \"0:/\\n3:\\\\\\n5:\\\"\\n\\n6:x\",\n"
            "  \"start\": [0, 0, 4.5]\n"
            "}\n");
  // Python opens run.json and keys.txt by relative path, so it runs in the run's folder.
  ScopedWorkingDirectory cwd(run.dir.path());
  // Python checks the key order, the keys text rebuilt from the file plus "\n6:x", and the numbers
  // parsed back as floats and a list.
  const ChildResult python = RunChild(
      {"/usr/bin/timeout", "60", "/usr/bin/python3", "-c",
       "import json; d = json.load(open('run.json')); "
       "assert list(d) == ['program', 'version', 'seed', 'trees', 'rocks', 'range_noise', 'dropout', 'frames', "
       "'keys', 'start'], list(d); "
       "assert d['keys'] == open('keys.txt').read() + '\\n6:x', d['keys']; "
       "assert d['range_noise'] == 0.05 and d['dropout'] == 0.1 and d['start'] == [0, 0, 4.5]; print('ok')"});
  EXPECT_EQ(python.output, "ok\n");
}

TEST(ManyWorldsProgramTest, ARunJsonThatCannotBeWrittenFailsTheRunButNotTheOtherFiles) {
  RunDirectory run;
  // A directory named run.json makes that write fail while every other output can still be
  // written.
  fs::create_directory(run.dir.path() / "run.json");
  const ChildResult result = run.Run(Flight({}, "10"));
  ASSERT_TRUE(result.exited);
  EXPECT_NE(result.exit_code, 0);
  EXPECT_NE(result.output.find("cannot write run.json: "), std::string::npos) << result.output.substr(0, 2000);
  // Without -trees the world has 100 trees. The full trees.txt shows that the run.json failure did
  // not cut the world files short.
  EXPECT_EQ(Lines(run.dir.path() / "trees.txt").size(), 100u);
  EXPECT_FALSE(Lines(run.dir.path() / "data/movements.txt").empty());
  // No temporary file may be left behind after the failed write.
  EXPECT_FALSE(fs::exists(run.dir.path() / "run.json.tmp"));
}

// The noise against the truth: the same flight without noise has the same poses (noise never
// reaches the collision test), so each scan line of the noisy log pairs with its true line.
TEST(ManyWorldsProgramTest, NoiseHasTheAskedSpreadAndDropoutRateAndRepeatsExactly) {
  const double sigma = 0.05, p = 0.1;
  RunDirectory truth, noisy, again;
  // The usual flight, then circling left: every step is logged.
  const auto flight = [](std::vector<std::string> extra) {
    // The usual flight plus ",60:m", 150 frames in all.
    std::vector<std::string> args = {"-nographics", "-frames", "150", "-keys", std::string(kFlight) + ",60:m"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  };
  const ChildResult t = truth.Run(flight({}));
  const auto noise_args = flight({"-range-noise", "0.05", "-dropout", "0.1"});
  const ChildResult n = noisy.Run(noise_args);
  const ChildResult a = again.Run(noise_args);
  ASSERT_EQ(t.exit_code, 0) << t.output.substr(0, 2000);
  ASSERT_EQ(n.exit_code, 0) << n.output.substr(0, 2000);
  // Noise must not reach the console or the movement log: both equal the noiseless run's byte for
  // byte.
  EXPECT_TRUE(n.output == t.output) << "the console moved with the noise";
  EXPECT_TRUE(noisy.Read("data/movements.txt") == truth.Read("data/movements.txt"));
  for (const char* name : kOutputs) EXPECT_TRUE(noisy.Read(name) == again.Read(name)) << name << " differs between runs";
  EXPECT_TRUE(noisy.Read("run.json") == again.Read("run.json"));

  const auto true_lines = Lines(truth.dir.path() / "data/lasercasts.txt");
  const auto noisy_lines = Lines(noisy.dir.path() / "data/lasercasts.txt");
  ASSERT_EQ(true_lines.size(), noisy_lines.size());
  // More than 120 steps of 2592 rays each, which is over 311040 scan lines.
  ASSERT_GT(true_lines.size(), 2592u * 120);
  long hits = 0, dropped = 0, samples = 0;
  // Faults are counted, with the first line of each kind shown, rather than reported line by line.
  std::map<std::string, std::pair<long, std::string>> faults;
  const auto fault = [&](const char* kind, const std::string& line) {
    auto& entry = faults[kind];
    if (entry.first++ == 0) entry.second = line;
  };
  double sum = 0, squares = 0;
  for (size_t k = 0; k < true_lines.size(); ++k) {
    const auto tf = Fields(true_lines[k]), nf = Fields(noisy_lines[k]);
    // The first three fields, time and the two angles, must match line for line, since the poses
    // are the same.
    ASSERT_EQ(std::vector<std::string>(tf.begin(), tf.begin() + 3), std::vector<std::string>(nf.begin(), nf.begin() + 3));
    const double true_range = std::stod(tf[3]), noisy_range = std::stod(nf[3]);
    if (noisy_range < 0 || noisy_range > 16) fault("outside [0, 16]", noisy_lines[k]);
    if (tf[4] == "0") {
      // A miss stays a miss, exactly.
      if (noisy_lines[k].substr(noisy_lines[k].size() - 14) != "\t16.000000\t0\t0") fault("a miss changed", noisy_lines[k]);
      continue;
    }
    ++hits;
    if (nf[4] == "0") {
      ++dropped;
      // A dropped return is written as a miss: range 16 and identifier 0.
      if (nf[3] + " " + nf[5] != "16.000000 0") fault("a lost return not a miss", noisy_lines[k]);
      continue;
    }
    if (nf[4] + " " + nf[5] != tf[4] + " " + tf[5]) fault("a kept return names another object", noisy_lines[k]);
    // Only returns at least 10σ = 0.5 from both 0 and 16 are sampled, so the [0, 16] bound cannot
    // bend the measured mean or spread.
    if (true_range < 10 * sigma || true_range > 16 - 10 * sigma) continue;
    const double d = noisy_range - true_range;
    ++samples;
    sum += d;
    squares += d * d;
  }
  for (const auto& [kind, entry] : faults) ADD_FAILURE() << entry.first << " lines: " << kind << ", e.g. " << entry.second;
  ASSERT_GT(samples, 100000);
  const double mean = sum / samples;
  // Sample standard deviation with n − 1: (Σd² − n·mean²) / (n − 1).
  const double sd = std::sqrt((squares - samples * mean * mean) / (samples - 1));
  // With this many samples the estimates' own spread is about 0.3% of sigma and 0.1% of rate.
  EXPECT_NEAR(mean, 0, 0.02 * sigma);
  EXPECT_NEAR(sd, sigma, 0.02 * sigma);
  EXPECT_NEAR(static_cast<double>(dropped) / hits, p, 0.01);
  // Stores the sample count as a property in the test report; the printf shows the estimates on
  // the console.
  RecordProperty("samples", std::to_string(samples));
  std::printf("noise over %ld samples: mean %.6f, sd %.6f; dropout %ld of %ld hits = %.5f\n", samples, mean, sd,
              dropped, hits, static_cast<double>(dropped) / hits);
}

// SHA-256 of a file, by coreutils' sha256sum.
std::string Sha256(const fs::path& file) {
  const ChildResult result = RunChild({"/usr/bin/timeout", "60", "sha256sum", file.string()});
  // sha256sum prints the hex digest, then the file name; the digest is everything before the first
  // space.
  return result.output.substr(0, result.output.find(' '));
}

TEST(ManyWorldsProgramTest, WithoutScannerTheDefaultFlightsGiveTheFilesTheyAlwaysGave) {
  // Checksums of the console, the world files, the logs and run.json of three flights, recorded
  // from zorvik before the scanner became a pattern that the program reads: scripts/run.sh's
  // flight, a long looping one and a noisy one of another world.
  for (const auto& c : ReferenceFlights()) {
    // args[2] is the frame count; more than five arguments means that extra options were given,
    // labelled here as noise.
    SCOPED_TRACE(c.args[2] + " frames" + (c.args.size() > 5 ? " with noise" : ""));
    RunDirectory run;
    const ChildResult result = run.Run(c.args);
    ASSERT_EQ(result.exit_code, 0) << result.output.substr(0, 2000);
    // The console is saved as a file, written in binary mode so that its checksum covers the
    // output's exact bytes.
    std::ofstream(run.dir.path() / "console.txt", std::ios::binary) << result.output;
    for (const auto& [name, sha256] : c.sha256) EXPECT_EQ(Sha256(run.dir.path() / name), sha256) << name;
  }
}

TEST(ManyWorldsProgramTest, ScannerFanFliesTheDefaultAndOnlyRunJsonSaysSo) {
  RunDirectory plain, named;
  ASSERT_EQ(plain.Run(Flight({})).exit_code, 0);
  const ChildResult result = named.Run(Flight({"-scanner", "fan"}));
  ASSERT_EQ(result.exit_code, 0) << result.output.substr(0, 2000);
  for (const char* name : kOutputs) EXPECT_TRUE(plain.Read(name) == named.Read(name)) << name << " differs";
  const std::string run_json = named.Read("run.json");
  // The fan is 72 azimuths × 36 elevations = 2592 rays, the same count per step that the other
  // tests expect, and its block sits just before "start".
  EXPECT_NE(run_json.find("  \"scanner\": {\"pattern\": \"fan\", \"azimuths\": {\"count\": 72, \"first_deg\": 0, "
                          "\"step_deg\": 5}, \"elevations\": {\"count\": 36, \"first_deg\": -90, \"step_deg\": 5}, "
                          "\"max_range\": 16, \"min_range\": 0},\n  \"start\""),
            std::string::npos)
      << run_json;
  // Without -scanner, run.json mentions no scanner at all.
  EXPECT_EQ(plain.Read("run.json").find("scanner"), std::string::npos);
}

TEST(ManyWorldsProgramTest, RunJsonCarriesTheFlownPatternWithEveryFieldForPython) {
  RunDirectory run;
  std::ofstream(run.dir.path() / "spin.json")
      << R"({"pattern": "rotating", "elevations": {"count": 3, "first_deg": -10, "step_deg": 10},
            "azimuth_samples": 12, "firings_per_step": 5, "max_range": 30, "min_range": 0.5})";
  const ChildResult result = run.Run(Flight({"-scanner", "spin.json"}, "8"));
  ASSERT_EQ(result.exit_code, 0) << result.output.substr(0, 2000);
  const auto scans = Lines(run.dir.path() / "data/lasercasts.txt");
  // Three elevations × five firings = 15 scan lines per step.
  ASSERT_EQ(scans.size(), Lines(run.dir.path() / "data/movements.txt").size() * 15);
  // Step 3's first firing is at azimuth sample 15 mod 12 = 3, a quarter turn.
  EXPECT_EQ(scans[3 * 15].rfind("3\t1.570796\t-0.174533\t", 0), 0u) << scans[3 * 15];
  ScopedWorkingDirectory cwd(run.dir.path());
  const ChildResult python = RunChild(
      {"/usr/bin/timeout", "60", "/usr/bin/python3", "-c",
       "import json; d = json.load(open('run.json')); s = d['scanner']; "
       "assert list(d)[-2:] == ['scanner', 'start'], list(d); "
       "assert s == {'pattern': 'rotating', 'elevations_deg': [-10, 0, 10], 'azimuth_samples': 12, "
       "'firings_per_step': 5, 'max_range': 30, 'min_range': 0.5}, s; print('ok')"});
  EXPECT_EQ(python.output, "ok\n");
}

TEST(ManyWorldsProgramTest, RefusedScannersExitTwoNamingFileAndKeyBeforeAnythingIsWritten) {
  const struct {
    const char* file_text;  // null: the argument is used as given
    const char* argument;
    std::string says;
  } cases[] = {
      {R"({"pattern": "line", "samples": 91, "swath_deg": 90})", "line.json",
       "zorvik: -scanner: line.json: \"max_range\" is missing\n"},
      {R"({"pattern": "line", "samples": 91, "swath_deg": 90, "max_range": 50, "speed": 2})", "line.json",
       "zorvik: -scanner: line.json: \"speed\" is not a key of this pattern"},
      {R"({"pattern": "fan", "azimuths": {"count": 2000, "first_deg": 0, "step_deg": 0.18},
          "elevations": {"count": 501, "first_deg": -90, "step_deg": 0.2}, "max_range": 16})",
       "fan.json", "zorvik: -scanner: fan.json: \"azimuths.count\" x \"elevations.count\" make 1002000 rays a step"},
      {"{\"pattern\": \"line\"", "broken.json", "zorvik: -scanner: broken.json: not valid JSON"},
      {nullptr, "rotating-64", "zorvik: -scanner: \"rotating-64\" is neither a built-in pattern (fan, rotating-16, "
                               "line-90) nor a JSON file\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    RunDirectory run;
    if (c.file_text != nullptr) std::ofstream(run.dir.path() / c.argument) << c.file_text;
    const ChildResult result = run.Run(Flight({"-scanner", c.argument}));
    EXPECT_EQ(result.exit_code, 2);
    // rfind at position 0 returning 0 means the output starts with the message.
    EXPECT_EQ(result.output.rfind(c.says, 0), 0u) << result.output;
    EXPECT_NE(result.output.find("usage: zorvik"), std::string::npos);
    for (const char* name : {"terrain.txt", "run.json", "data/movements.txt", "data/lasercasts.txt"})
      EXPECT_FALSE(fs::exists(run.dir.path() / name)) << name;
  }
}

}  // namespace
