/*
 * Builds summary.csv from the plan, each row's outcome and the job log's wall times, and picks the
 * object kinds it counts. Every row has the same number of columns: a row that did not run writes
 * empty cells where a finished row writes its exits, steps and return counts.
 */
#include "batch/summary.h"

#include <algorithm>
#include <iterator>

#include "batch/batch_constants.h"
#include "batch/csv.h"

namespace batch {

std::string SummaryCsv(const Plan& plan, const std::vector<RowOutcome>& outcomes, const std::map<int, std::string>& runtimes,
                       ObjectKinds kinds) {
  std::string csv = "name,status,zorvik_exit,export_exit,steps,returns_" + std::string(kNothingHit.name);
  for (const ObjectKind& kind : kinds) csv += ",returns_" + std::string(kind.name);
  csv += ",wall_seconds\n";
  // A row that did not run: its status, then an empty cell for each column up to the wall time.
  const std::string not_run = "not run" + std::string(3 + 1 + kinds.size() + 1, ',');
  for (size_t r = 0; r < plan.rows.size(); ++r) {
    const RowOutcome& outcome = outcomes[r];
    csv += CsvField(plan.rows[r].name) + ",";
    if (!outcome.finished) {
      csv += not_run;
    } else {
      csv += RowSucceeded(outcome) ? "ok," : "failed,";
      csv += std::to_string(*outcome.zorvik_exit) + ",";
      csv += (outcome.export_exit ? std::to_string(*outcome.export_exit) : "") + ",";
      csv += std::to_string(outcome.steps);
      for (std::size_t k = 0; k <= kinds.size(); ++k)
        csv += "," + std::to_string(k < outcome.returns.size() ? outcome.returns[k] : 0);
      csv += ",";
    }
    // runtimes is keyed from 1, so row r looks up r+1.
    const auto runtime = runtimes.find(static_cast<int>(r) + 1);
    if (runtime != runtimes.end()) csv += runtime->second;
    csv += "\n";
  }
  return csv;
}

std::vector<ObjectKind> SummaryKinds(const Plan& plan, ObjectKinds kinds) {
  std::vector<ObjectKind> counted;
  const bool objects = NamesObjects(plan);
  std::copy_if(kinds.begin(), kinds.end(), std::back_inserter(counted),
               [&](const ObjectKind& kind) { return objects || (kind.category & ~kGeneratedWorldBits) == 0; });
  return counted;
}

}  // namespace batch
