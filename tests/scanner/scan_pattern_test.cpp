// The scan patterns: how many rays a step has, where chosen rays point at chosen steps, the
// JSON form and its refusals.
#include "scanner/scan_pattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "scanner/scan_pattern_file.h"
#include "tests/support/world_fixture.h"
#include "world/world_constants.h"

namespace {

// Looks up a built-in pattern by name. A failed lookup is only a non-fatal expectation that names
// the pattern, so the default-constructed pattern still comes back and the calling test keeps
// running.
ScanPattern BuiltIn(const char* name) {
  ScanPattern pattern;
  EXPECT_TRUE(BuiltInScanPattern(name, &pattern)) << name;
  return pattern;
}

// Parses a JSON pattern the same way. A failure reports both the JSON and the parser's error text.
ScanPattern Parsed(const std::string& json) {
  ScanPattern pattern;
  std::string error;
  EXPECT_TRUE(ParseScanPattern(json, &pattern, &error)) << json << ": " << error;
  return pattern;
}

// Worked counts: fan is 72 azimuths × 36 elevations = 2592. rotating-16 is 16 channels × 180
// firings = 2880. line-90 is 91 samples. The custom fan, 1000 × 1000, sits exactly at the limit
// the refusals enforce. For rotating, the count is 3 elevations × 5 firings = 15, and
// azimuth_samples does not enter it.
TEST(ScanPatternTest, RaysPerStepFollowFromEachPattern) {
  const struct {
    std::string json;
    int rays;
  } cases[] = {
      {"fan", 2592},
      {"rotating-16", 16 * 180},
      {"line-90", 91},
      {R"({"pattern": "fan", "azimuths": {"count": 1000, "first_deg": 0, "step_deg": 0.36},
           "elevations": {"count": 1000, "first_deg": -90, "step_deg": 0.09}, "max_range": 16})",
       1000000},
      {R"({"pattern": "rotating", "elevations_deg": [-2, 0, 2], "azimuth_samples": 7, "firings_per_step": 5,
           "max_range": 30})",
       15},
      {R"({"pattern": "line", "samples": 2, "swath_deg": 10, "max_range": 5, "min_range": 1})", 2},
  };
  for (const auto& c : cases) {
    // Text starting with '{' is taken as JSON; anything else is a built-in name.
    const ScanPattern pattern = c.json[0] == '{' ? Parsed(c.json) : BuiltIn(c.json.c_str());
    EXPECT_EQ(RaysPerStep(pattern), c.rays) << c.json;
  }
  EXPECT_EQ(RaysPerStep(DefaultScanPattern()), 2592);
}

// The exact comparisons below pass only if the tables are built by the same running sum; i * (kPi
// / 36) can differ from it in the last bit.
TEST(ScanPatternTest, DefaultFanHasTheAnglesOfItsLogsToTheLastBit) {
  // The fan's angles have always come from adding the system's pi / 36 again and again.
  for (const ScanPattern& pattern : {DefaultScanPattern(), BuiltIn("fan")}) {
    const ScanAngleTables tables = MakeScanAngleTables(pattern);
    ASSERT_EQ(tables.azimuths.size(), 72u);
    ASSERT_EQ(tables.elevations.size(), 36u);
    // Elevations start straight down and climb in 5-degree rows: 36 rows reach -90 + 35 × 5 = 85
    // degrees, never 90.
    double azimuth = 0.0, elevation = -(kPi / 2);
    for (int i = 0; i < 72; ++i, azimuth = azimuth + kPi / 36) ASSERT_EQ(tables.azimuths[i], azimuth) << i;
    for (int j = 0; j < 36; ++j, elevation = elevation + kPi / 36) ASSERT_EQ(tables.elevations[j], elevation) << j;
    EXPECT_EQ(pattern.max_range, 16.0);
    EXPECT_EQ(pattern.min_range, 0.0);
  }
}

TEST(ScanPatternTest, ChosenRaysPointWhereThePatternSays) {
  // deg converts degrees to radians. turn is one of the 1800 azimuth samples of rotating-16, i.e.
  // 0.2 degrees.
  const double deg = kPi / 180;
  const double turn = 2 * kPi / 1800;
  const struct {
    const char* pattern;
    int32_t time;
    int k;
    double azimuth, elevation;
    const char* what;
  } cases[] = {
      {"fan", 0, 0, 0, -(kPi / 2), "first ray straight down"},
      {"fan", 77, 37, kPi / 36, -(kPi / 2) + kPi / 36, "second column, second row, at any step"},
      {"fan", 0, 2591, 71 * kPi / 36, 85 * deg, "last ray"},
      {"rotating-16", 0, 0, 0, -15 * deg, "first firing, lowest channel"},
      {"rotating-16", 0, 17, turn, -13 * deg, "second firing, second channel"},
      {"rotating-16", 3, 0, 540 * turn, -15 * deg, "the spin goes on from step to step"},
      {"rotating-16", 9, 179 * 16 + 15, 1799 * turn, 15 * deg, "last firing before the turn is full"},
      {"rotating-16", 10, 0, 0, -15 * deg, "wraps around at azimuth_samples"},
      {"rotating-16", 10, 16, turn, -15 * deg, "and goes on from there"},
      {"line-90", 5, 45, 0, -(kPi / 2), "middle sample: nadir"},
      {"line-90", 5, 0, -(kPi / 2), -45 * deg, "first sample: 45 degrees to the right"},
      {"line-90", 5, 90, kPi / 2, -45 * deg, "last sample: 45 degrees to the left"},
      {"line-90", 0, 46, kPi / 2, -89 * deg, "one degree left of nadir"},
  };
  // For the fan, k splits as azimuth k / 36 and elevation k % 36: k = 37 gives column 1, row 1,
  // and k = 2591 gives column 71, row 35 (85 degrees), whatever the time. For rotating-16, firing
  // (time × 180 + k / 16) % 1800 sets the azimuth and k % 16 sets the channel: time 9, k = 179 ×
  // 16 + 15 gives firing 1799, and time 10 wraps to 0.
  for (const auto& c : cases) {
    const ScanPattern pattern = BuiltIn(c.pattern);
    // Each case builds fresh angle tables, so the tables carry no state from one case to the next.
    const RayAngles angles = RayAnglesAt(pattern, MakeScanAngleTables(pattern), c.time, c.k);
    EXPECT_NEAR(angles.azimuth, c.azimuth, 1e-12) << c.pattern << ": " << c.what;
    EXPECT_NEAR(angles.elevation, c.elevation, 1e-12) << c.pattern << ": " << c.what;
  }
}

// Sample k of line-90 lies s = k - 45 degrees off nadir. Its unit vector has no x part; positive s
// tilts toward +y. Example: k = 0 gives s = -45 degrees, so v = (0, -0.7071, -0.7071).
TEST(ScanPatternTest, LineRaysLookAcrossTheFlightDownAndToTheLeftForPositiveAngles) {
  const ScanPattern pattern = BuiltIn("line-90");
  const ScanAngleTables tables = MakeScanAngleTables(pattern);
  for (int k = 0; k < RaysPerStep(pattern); ++k) {
    const double s = (-45.0 + k) * kPi / 180;
    double v[3];
    RayVector(RayAnglesAt(pattern, tables, 0, k), v);
    EXPECT_NEAR(v[0], 0, 1e-14) << k;
    EXPECT_NEAR(v[1], std::sin(s), 1e-14) << k;
    EXPECT_NEAR(v[2], -std::cos(s), 1e-14) << k;
  }
  // Sample 45 is nadir. Its azimuth must be +0, because std::signbit tells -0 apart and a negative
  // zero would be logged with its sign.
  const RayAngles nadir = RayAnglesAt(pattern, tables, 0, 45);
  EXPECT_FALSE(std::signbit(nadir.azimuth)) << "nadir is logged as azimuth 0.000000, not -0.000000";
}

// Each JSON must be refused, and the error must contain the expected text, which names the
// offending key. Worked refusals: 38 elevations from -90 in steps of 5 end at -90 + 37 × 5 = 95.
// 1001 × 1000 and 1000 × 1001 both give 1001000 rays, over the limit. 1e400 overflows a double and
// fails as invalid JSON. A min_range equal to max_range is refused, since it must be strictly
// less.
TEST(ScanPatternTest, RefusalsNameTheKey) {
  // Valid elevations and max_range, so in the cases that append it only the azimuths object is at
  // fault.
  const std::string fan_tail = R"("elevations": {"count": 36, "first_deg": -90, "step_deg": 5}, "max_range": 16})";
  const struct {
    std::string json;
    std::string says;
  } cases[] = {
      {"{\"pattern\": \"fan\",", "not valid JSON"},
      {"[1, 2]", "one JSON object"},
      {R"({"azimuths": 1})", "\"pattern\" is missing"},
      {R"({"pattern": "spiral", "max_range": 5})", "\"pattern\" is \"spiral\""},
      {R"({"pattern": "fan", "azimuths": {"count": 72, "first_deg": 0, "step_deg": 5}, "colour": 1, )" + fan_tail,
       "\"colour\" is not a key of this pattern"},
      {R"({"pattern": "fan", "azimuths": {"count": 72, "first_deg": 0}, )" + fan_tail, "\"azimuths.step_deg\" is missing"},
      {R"({"pattern": "fan", "azimuths": {"count": 72, "first_deg": 0, "step_deg": 5, "x": 0}, )" + fan_tail,
       "\"azimuths.x\" is not a key"},
      {R"({"pattern": "fan", "azimuths": {"count": 0, "first_deg": 0, "step_deg": 5}, )" + fan_tail,
       "\"azimuths.count\" is 0, not a whole number from 1 to 1000000"},
      {R"({"pattern": "fan", "azimuths": {"count": 7.5, "first_deg": 0, "step_deg": 5}, )" + fan_tail,
       "\"azimuths.count\" is 7.5"},
      {R"({"pattern": "fan", "azimuths": {"count": 72, "first_deg": "0", "step_deg": 5}, )" + fan_tail,
       "\"azimuths.first_deg\" is \"0\", not a number"},
      {R"({"pattern": "fan", "azimuths": {"count": 72, "first_deg": 0, "step_deg": 5},
           "elevations": {"count": 38, "first_deg": -90, "step_deg": 5}, "max_range": 16})",
       "\"elevations.step_deg\" takes the last angle to 95 degrees, outside -90 to 90"},
      {R"({"pattern": "fan", "azimuths": {"count": 72, "first_deg": 0, "step_deg": 5}, "elevations": {"count": 36,
           "first_deg": -90, "step_deg": 5}})",
       "\"max_range\" is missing"},
      {R"({"pattern": "fan", "azimuths": {"count": 1001, "first_deg": 0, "step_deg": 0.3},
           "elevations": {"count": 1000, "first_deg": -90, "step_deg": 0.09}, "max_range": 16})",
       "make 1001000 rays a step, more than 1000000"},
      {R"({"pattern": "rotating", "azimuth_samples": 1800, "firings_per_step": 180, "max_range": 100})",
       "\"elevations_deg\" or \"elevations\" must be given"},
      {R"({"pattern": "rotating", "elevations_deg": [0, 91], "azimuth_samples": 10, "firings_per_step": 1,
           "max_range": 100})",
       "\"elevations_deg[1]\" is 91, not a number from -90 to 90"},
      {R"({"pattern": "rotating", "elevations_deg": [], "azimuth_samples": 10, "firings_per_step": 1, "max_range": 100})",
       "\"elevations_deg\" is [], not a list"},
      {R"({"pattern": "rotating", "elevations_deg": [0], "azimuth_samples": 10, "max_range": 100})",
       "\"firings_per_step\" is missing"},
      {R"({"pattern": "rotating", "elevations": {"count": 1000, "first_deg": 0, "step_deg": 0.01},
           "azimuth_samples": 10, "firings_per_step": 1001, "max_range": 100})",
       "make 1001000 rays a step"},
      {R"({"pattern": "line", "samples": 1, "swath_deg": 90, "max_range": 50})",
       "\"samples\" is 1, not a whole number from 2 to 1000000"},
      {R"({"pattern": "line", "samples": 1000001, "swath_deg": 90, "max_range": 50})", "\"samples\" is 1000001"},
      {R"({"pattern": "line", "samples": 91, "swath_deg": 400, "max_range": 50})", "\"swath_deg\" is 400"},
      {R"({"pattern": "line", "samples": 91, "swath_deg": 90, "max_range": 0})", "\"max_range\" is 0"},
      {R"({"pattern": "line", "samples": 91, "swath_deg": 90, "max_range": -3})", "\"max_range\" is -3"},
      {R"({"pattern": "line", "samples": 91, "swath_deg": 90, "max_range": 50, "min_range": 50})",
       "\"min_range\" must be less than \"max_range\""},
      {R"({"pattern": "line", "samples": 91, "swath_deg": 90, "max_range": 1e400})", "not valid JSON"},
      {R"({"pattern": "line", "samples": 91, "swath_deg": 90, "max_range": 50, "azimuths": {}})",
       "\"azimuths\" is not a key of this pattern"},
  };
  // The pattern and error start fresh for each case, so no message carries over from an earlier
  // case.
  for (const auto& c : cases) {
    ScanPattern pattern;
    std::string error;
    EXPECT_FALSE(ParseScanPattern(c.json, &pattern, &error)) << c.json;
    // The check is a substring search, so the wording around the quoted part may vary.
    EXPECT_NE(error.find(c.says), std::string::npos) << c.json << "\n  says: " << error << "\n  wanted: " << c.says;
  }
}

// The file name is written with a misspelled key on purpose, to trigger a refusal that names the
// file.
TEST(ScanPatternTest, FilesAreNamedInTheirRefusalsAndUnknownNamesListTheBuiltIns) {
  TemporaryDirectory dir;
  const std::string file = (dir.path() / "mine.json").string();
  std::ofstream(file) << R"({"pattern": "line", "samples": 91, "swath_deg": 90, "max_rang": 50})";
  ScanPattern pattern;
  std::string error;
  EXPECT_FALSE(ReadScanPattern(file, &pattern, &error));
  // rfind at position 0 checks that the error begins with the path followed by the key's refusal.
  EXPECT_EQ(error.rfind(file + ": \"max_rang\" is not a key", 0), 0u) << error;
  // This name is neither a built-in nor an existing file. The message lists all three built-ins in
  // their order.
  EXPECT_FALSE(ReadScanPattern("rotating-32", &pattern, &error));
  EXPECT_EQ(error, "\"rotating-32\" is neither a built-in pattern (fan, rotating-16, line-90) nor a JSON file");
  // The same file is overwritten with a valid pattern, so the earlier refusal came from its
  // content and not from its path.
  std::ofstream(file, std::ios::trunc) << R"({"pattern": "line", "samples": 3, "swath_deg": 20, "max_range": 5})";
  ASSERT_TRUE(ReadScanPattern(file, &pattern, &error)) << error;
  EXPECT_EQ(pattern.samples, 3);
}

// Each built-in is written to JSON and parsed back. The rewritten text must equal the first, and
// the angle tables must match exactly.
TEST(ScanPatternTest, JsonOfAPatternReadsBackToTheSamePatternWithEveryFieldFilledIn) {
  for (const auto& built_in : kBuiltInScanPatterns) {
    const ScanPattern pattern = BuiltIn(built_in.name);
    const std::string json = ScanPatternJson(pattern);
    // min_range is written even when it is 0, so the JSON holds every field.
    EXPECT_NE(json.find("\"min_range\": 0"), std::string::npos) << json;
    const ScanPattern again = Parsed(json);
    EXPECT_EQ(ScanPatternJson(again), json);
    const ScanAngleTables a = MakeScanAngleTables(pattern), b = MakeScanAngleTables(again);
    EXPECT_EQ(a.azimuths, b.azimuths) << built_in.name;
    EXPECT_EQ(a.elevations, b.elevations) << built_in.name;
    EXPECT_EQ(again.max_range, pattern.max_range);
  }
  // The exact text for rotating-16: 16 channels from -15 to 15 degrees in steps of 2, with 1800
  // azimuth samples, 180 firings a step and range 100.
  EXPECT_EQ(ScanPatternJson(BuiltIn("rotating-16")),
            R"({"pattern": "rotating", "elevations_deg": [-15, -13, -11, -9, -7, -5, -3, -1, 1, 3, 5, 7, 9, 11, 13, 15], )"
            R"("azimuth_samples": 1800, "firings_per_step": 180, "max_range": 100, "min_range": 0})");
}

}  // namespace
