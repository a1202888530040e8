// A plan: one flight of zorvik per row, read from a CSV file with the header
// name,seed,trees,rocks,frames,keys,range_noise,dropout (any order, any subset that has name).
//
// Empty cells take defaults: frames and keys those of scripts/run.sh's scripted flight, the
// others zorvik's own (the option is not passed). keys holds FRAME:KEY entries, or @FILE for a
// file of them, a relative FILE taken from the plan's folder. Every keys file is read and
// checked once when the plan is checked, however many rows name it, and only its path is kept.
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
  std::string keys;   // the entries written in the cell; empty for a keys file or the default
  int keys_file = -1;  // the row's keys file in Plan::keys_files, or -1
};

struct Plan {
  std::vector<PlanRow> rows;
  std::vector<std::filesystem::path> keys_files;  // each file the rows name, once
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

// The name of the plan's keys file `index` as copied into OUTDIR: keys-1.txt for the first.
std::string CopiedKeysFileName(int index);

// The plan as CSV with all eight columns, each row whose keys are in a file naming that file's
// copy (CopiedKeysFileName) in the folder the plan is written to.
std::string PlanCsv(const Plan& plan);

// The header of PlanCsv and one row of it with `keys` as its keys cell.
std::string PlanCsvHeader();
std::string PlanCsvRow(const PlanRow& row, std::string_view keys);

// The row named `name`, or nullptr.
const PlanRow* FindRow(const Plan& plan, std::string_view name);

}  // namespace batch
