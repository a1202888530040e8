// A plan: one flight of zorvik per row, read from a CSV file with the header
// name,seed,trees,rocks,frames,keys,range_noise,dropout (any order, any subset that has name).
//
// Empty cells take defaults: frames and keys those of scripts/run.sh's scripted flight, the
// others zorvik's own (the option is not passed). keys holds FRAME:KEY entries, or @FILE for a
// file of them, a relative FILE taken from the plan's folder; the file is read when the plan is
// checked, so a row carries its entries and not a path. path is a file of waypoints (relative to
// the plan's folder) or, in a cell that holds a line break, the waypoints themselves; survey is
// -survey's X0,Y0,X1,Y1,HEIGHT,SPACING. A row with either flies no keys and, with frames empty,
// until its path ends.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace batch {

struct PlanRow {
  int line = 0;  // where the row starts in the plan
  std::string name;
  // As checked; empty where the plan left the cell empty.
  std::string seed, trees, rocks, frames, range_noise, dropout;
  std::string keys;  // the entries themselves (a file's already read in); empty for the default
  std::string path;    // the waypoints themselves, one a line (a file's already read in); empty: none
  std::string survey;  // as checked; empty: none
};

struct Plan {
  std::vector<PlanRow> rows;
};

struct PlanError {
  int line = 0;
  int column = 0;
  std::string message;
};

// Reads and checks a whole plan. Returns false when anything is wrong, with every fault found
// in `errors` (a file that is not CSV stops at its first fault). `folder` is where relative
// keys files are looked up.
bool CheckPlan(Plan* plan, std::vector<PlanError>* errors, std::string_view text, const std::filesystem::path& folder);

// The plan as CSV with all eight columns (and path and survey when a row has one) and keys and
// path files read in: a plan that flies the same flights wherever it is copied to.
std::string PlanCsv(const Plan& plan);

// The row named `name`, or nullptr.
const PlanRow* FindRow(const Plan& plan, std::string_view name);

}  // namespace batch
