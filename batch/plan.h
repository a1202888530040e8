// A plan: one flight of zorvik per row, read from a CSV file with the header
// name,seed,trees,rocks,frames,keys,range_noise,dropout,scanner (any order, any subset that has
// name).
//
// Empty cells take defaults: frames and keys those of scripts/run.sh's scripted flight, the
// others zorvik's own (the option is not passed). keys holds FRAME:KEY entries, or @FILE for a
// file of them, a relative FILE taken from the plan's folder. Every keys file is read and
// checked once when the plan is checked, however many rows name it, and only its path is kept.
// scanner holds a built-in pattern's name or a JSON file of a pattern, a relative one taken from
// the plan's folder; the file is checked as zorvik checks -scanner and the row carries its full path.
// path is a file of waypoints (relative to the plan's folder) or, in a cell that holds a line
// break, the waypoints themselves; survey is -survey's X0,Y0,X1,Y1,HEIGHT,SPACING. A row with
// either flies no keys and, with frames empty, until its path ends.
// terrain and objects name the row's own scene: a raster of heights and a JSON file placing
// meshes, each relative to the plan's folder. The batch tool reads neither format: it checks that
// each is a regular, readable file of bounded size and leaves the rest to zorvik, which refuses a
// row whose files it cannot use. A row with a terrain places trees and rocks on the raster's
// vertices, whose number zorvik alone knows, so its counts are checked by zorvik too.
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
  std::string scanner;  // a built-in name or a pattern file's full path; empty for the default fan
  std::string path;    // the waypoints themselves, one a line (a file's already read in); empty: none
  std::string survey;  // as checked; empty: none
  std::string terrain;  // the raster's full path; empty: the generated terrain
  std::string objects;  // the objects file's full path; empty: none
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

// The plan as CSV with all eight columns (and scanner, path and survey, terrain, objects when a
// row has one), each row whose keys are in a file naming that file's copy (CopiedKeysFileName)
// in the folder the plan is written to; path files are read in, and scanner, terrain and
// objects files stay where they are, named by their full paths.
std::string PlanCsv(const Plan& plan);

// The header of PlanCsv and one row of it with `keys` as its keys cell; the plan says which
// columns there are.
std::string PlanCsvHeader(const Plan& plan);
std::string PlanCsvRow(const Plan& plan, const PlanRow& row, std::string_view keys);

// True when a row of the plan names an objects file: only such a plan's flights can hold objects
// of kinds that a generated world has none of.
bool NamesObjects(const Plan& plan);

// The row named `name`, or nullptr.
const PlanRow* FindRow(const Plan& plan, std::string_view name);

}  // namespace batch
