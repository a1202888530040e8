// What one row's folder says about its flight, as the per-row runner leaves it:
// "exit-status.txt" (a line "zorvik N", then "zorvik-export N" when the flight was exported),
// the logs in data/, and "flight.png" when the flight was exported.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "world/object_kinds.h"

namespace batch {

struct RowOutcome {
  bool finished = false;  // the runner finished the row and recorded how its programs ended
  std::optional<int> zorvik_exit;
  std::optional<int> export_exit;
  long long steps = 0;  // lines of data/movements.txt
  // Returns counted by what they hit: nothing (dropped or out of range) first, then one count per
  // kind of object in the kinds' order (terrain, trunk, canopy, rock).
  std::vector<long long> returns;
  bool has_picture = false;
};

// Reads the row's folder; a folder that does not exist, or that the runner did not finish,
// gives an outcome with finished false. Returns are counted by the kinds of `kinds`.
RowOutcome ReadRowOutcome(const std::filesystem::path& folder, ObjectKinds kinds = kGeneratedObjectKinds);

// True when the row's programs ran and every one of them exited 0.
bool RowSucceeded(const RowOutcome& outcome);

}  // namespace batch
