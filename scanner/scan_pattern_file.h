// Scan patterns as users write them: a built-in name or a JSON file (angles in degrees, ranges
// in world units), and the JSON that run.json carries, every field filled in.
//
//   {"pattern": "fan", "azimuths": {"count": 72, "first_deg": 0, "step_deg": 5},
//    "elevations": {"count": 36, "first_deg": -90, "step_deg": 5}, "max_range": 16}
//   {"pattern": "rotating", "elevations_deg": [-15, -13, ...], "azimuth_samples": 1800,
//    "firings_per_step": 180, "max_range": 100}
//       ("elevations": {"count", "first_deg", "step_deg"} may stand in place of the list)
//   {"pattern": "line", "samples": 91, "swath_deg": 90, "max_range": 50}
//
// "min_range" (default 0) may appear in any of them. Refused: text that is not one JSON object,
// a key the pattern does not have, a key it needs that is missing, a value of the wrong type or
// out of range, and more than kMaxRaysPerStep rays a step. Every message names the key.
#pragma once

#include <string>
#include <string_view>

#include "scanner/scan_pattern.h"
#include "scanner/scanner_constants.h"

// A built-in pattern: the name -scanner takes and the JSON it stands for.
struct NamedScanPattern {
  const char* name;
  const char* json;
};
extern const NamedScanPattern kBuiltInScanPatterns[3];

// The built-in's pattern; false for a name that is not one.
bool BuiltInScanPattern(std::string_view name, ScanPattern* pattern);
// The pattern of a JSON text. On a refusal, false with *error saying which key and why
// ("\"azimuths.count\" is 0, not a whole number from 1 to 1000000").
bool ParseScanPattern(std::string_view text, ScanPattern* pattern, std::string* error);
// A built-in name, or else a JSON file. On a refusal, false with *error naming the file and
// the key, or saying that the name is neither.
bool ReadScanPattern(const std::string& name_or_file, ScanPattern* pattern, std::string* error);
// The pattern as one line of JSON with every field filled in; reads back to the same pattern.
std::string ScanPatternJson(const ScanPattern& pattern);
