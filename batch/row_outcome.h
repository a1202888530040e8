// What one row's folder says about its flight, as the per-row runner leaves it:
// "exit-status.txt" (a line "zorvik N", then "zorvik-export N" when the flight was exported),
// the logs in data/, and "flight.png" when the flight was exported.
#pragma once

#include <array>
#include <filesystem>
#include <optional>

namespace batch {

// Returns counted by what they hit: nothing (dropped or out of range), terrain, trunk, canopy,
// rock, in that order.
inline constexpr std::array<int, 5> kReturnCategories = {0, 4, 8, 16, 32};

struct RowOutcome {
  bool finished = false;  // the runner finished the row and recorded how its programs ended
  std::optional<int> zorvik_exit;
  std::optional<int> export_exit;
  long long steps = 0;  // lines of data/movements.txt
  std::array<long long, kReturnCategories.size()> returns{};
  bool has_picture = false;
};

// Reads the row's folder; a folder that does not exist, or that the runner did not finish,
// gives an outcome with finished false.
RowOutcome ReadRowOutcome(const std::filesystem::path& folder);

// True when the row's programs ran and every one of them exited 0.
bool RowSucceeded(const RowOutcome& outcome);

}  // namespace batch
