// zorvik-batch: the parts of a batch of flights that shell does badly, for scripts/batch.sh
// and scripts/batch-row.sh.
//
//   zorvik-batch check PLAN         check the plan; print its row names, one a line
//   zorvik-batch normalize PLAN OUTDIR
//                                   write the checked plan into OUTDIR as plan.csv, each keys
//                                   file it names copied once beside it (keys-1.txt, ...) and
//                                   named there; exit status 3, writing nothing and saying so,
//                                   when OUTDIR already holds another plan
//   zorvik-batch normalize PLAN     print the checked plan with keys files read in
//   zorvik-batch args PLAN NAME     print zorvik's options for row NAME, each ended by a NUL
//   zorvik-batch keys PLAN NAME     print the keys of row NAME, for its keys file
//   zorvik-batch summary PLAN DIR   write DIR/summary.csv and, when any row has a picture,
//                                   DIR/flights.png
//
// A plan that fails its check is reported on standard error as PLAN:LINE:COLUMN: message, one
// line per fault, and the exit status is 2. Plans and keys files are read only as regular files
// of bounded size. summary exits 1 when a row did not succeed.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch_constants.h"
#include "batch/contact_sheet.h"
#include "batch/job_log.h"
#include "batch/outdir_plan.h"
#include "batch/picture_files.h"
#include "batch/plan.h"
#include "batch/row_arguments.h"
#include "batch/row_outcome.h"
#include "batch/summary.h"
#include "batch/whole_file.h"

namespace fs = std::filesystem;
using namespace batch;

namespace {

constexpr int kUsageError = 2;
constexpr int kOtherPlan = 3;

int Usage() {
  std::cerr << "usage: zorvik-batch check PLAN | normalize PLAN [OUTDIR] | args PLAN NAME | keys PLAN NAME | waypoints PLAN NAME | summary PLAN OUTDIR\n";
  return kUsageError;
}

bool ReadFile(std::string* text, const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  *text = all.str();
  return !in.bad();
}

bool LoadPlan(Plan* plan, const std::string& path) {
  std::string text, reason;
  if (!ReadBoundedFile(&text, &reason, path, kMaxPlanBytes)) {
    std::cerr << path << ": the plan " << reason << "\n";
    return false;
  }
  std::vector<PlanError> errors;
  fs::path folder = fs::path(path).parent_path();
  if (folder.empty()) folder = ".";
  if (!CheckPlan(plan, &errors, text, folder)) {
    for (const PlanError& e : errors) std::cerr << path << ":" << e.line << ":" << e.column << ": " << e.message << "\n";
    return false;
  }
  return true;
}

// The plan with each keys file's entries in its rows' cells, one row at a time.
int PrintPlanWithKeys(const Plan& plan, const std::string& path) {
  std::cout << PlanCsvHeader(plan);
  int held = -1;
  std::string entries, reason;
  for (const PlanRow& row : plan.rows) {
    if (row.keys_file >= 0 && row.keys_file != held) {
      if (!RowKeys(&entries, &reason, plan, row)) {
        std::cerr << path << ":" << row.line << ": keys: " << reason << "\n";
        return kUsageError;
      }
      held = row.keys_file;
    }
    std::cout << PlanCsvRow(plan, row, row.keys_file >= 0 ? std::string_view(entries) : std::string_view(row.keys));
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
}

int WritePlanInto(const Plan& plan, const std::string& path, const fs::path& outdir) {
  std::string error;
  switch (PlacePlan(&error, plan, outdir)) {
    case PlanPlacement::kWritten:
    case PlanPlacement::kSame:
      return 0;
    case PlanPlacement::kOtherPlan:
      std::cerr << outdir.string() << " holds the flights of another plan (" << (outdir / "plan.csv").string()
                << "); give a new OUTDIR or remove that one\n";
      return kOtherPlan;
    case PlanPlacement::kKeysRefused:
      std::cerr << path << ": keys: " << error << "\n";
      return kUsageError;
    case PlanPlacement::kNotWritten:
      break;
  }
  std::cerr << error << "\n";
  return 1;
}

int Summarise(const Plan& plan, const fs::path& outdir) {
  std::string log;
  ReadFile(&log, outdir / "joblog.txt");
  const auto runtimes = JobRuntimes(log);
  const std::vector<ObjectKind> kinds = SummaryKinds(plan);
  std::vector<RowOutcome> outcomes;
  std::vector<SheetTile> tiles;
  bool any_picture = false;
  int succeeded = 0;
  for (const PlanRow& row : plan.rows) {
    const fs::path folder = outdir / row.name;
    outcomes.push_back(ReadRowOutcome(folder, kinds));
    const RowOutcome& outcome = outcomes.back();
    succeeded += RowSucceeded(outcome) ? 1 : 0;
    SheetTile tile;
    tile.label = row.name;
    tile.succeeded = RowSucceeded(outcome);
    if (outcome.has_picture) tile.picture = ReadPicture(folder / "flight.png");
    any_picture = any_picture || tile.picture.width > 0;
    tiles.push_back(std::move(tile));
  }
  if (!WriteFileWhole(outdir / "summary.csv", SummaryCsv(plan, outcomes, runtimes, kinds))) {
    std::cerr << "cannot write " << (outdir / "summary.csv").string() << "\n";
    return 1;
  }
  if (any_picture) {
    const fs::path sheet = outdir / "flights.png";
    const fs::path partial = outdir / "flights.png.partial";
    std::error_code ec;
    if (!WritePng(ComposeContactSheet(tiles), partial) || (fs::rename(partial, sheet, ec), ec)) {
      std::cerr << "cannot write " << sheet.string() << "\n";
      return 1;
    }
  }
  const int total = static_cast<int>(plan.rows.size());
  std::cout << succeeded << " of " << total << " flights succeeded; summary in " << (outdir / "summary.csv").string()
            << (any_picture ? ", pictures in " + (outdir / "flights.png").string() : std::string()) << "\n";
  return succeeded == total ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 2) return Usage();
  const std::string& command = args[0];
  Plan plan;
  if (command == "check" && args.size() == 2) {
    if (!LoadPlan(&plan, args[1])) return kUsageError;
    for (const PlanRow& row : plan.rows) std::cout << row.name << "\n";
    return 0;
  }
  if (command == "normalize" && (args.size() == 2 || args.size() == 3)) {
    if (!LoadPlan(&plan, args[1])) return kUsageError;
    return args.size() == 2 ? PrintPlanWithKeys(plan, args[1]) : WritePlanInto(plan, args[1], args[2]);
  }
  if ((command == "args" || command == "keys" || command == "waypoints") && args.size() == 3) {
    if (!LoadPlan(&plan, args[1])) return kUsageError;
    const PlanRow* row = FindRow(plan, args[2]);
    if (!row) {
      std::cerr << args[1] << ": no row named \"" << args[2] << "\"\n";
      return kUsageError;
    }
    if (command == "keys") {
      std::string keys, reason;
      if (!RowKeys(&keys, &reason, plan, *row)) {
        std::cerr << args[1] << ":" << row->line << ": keys: " << reason << "\n";
        return kUsageError;
      }
      std::cout << keys;
      std::cout.flush();
      return std::cout ? 0 : 1;
    } else if (command == "waypoints") {
      std::cout << row->path;
    } else {
      for (const std::string& arg : ZorvikArguments(*row)) std::cout << arg << '\0';
    }
    return 0;
  }
  if (command == "summary" && args.size() == 3) {
    if (!LoadPlan(&plan, args[1])) return kUsageError;
    return Summarise(plan, args[2]);
  }
  return Usage();
}
