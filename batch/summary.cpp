#include "batch/summary.h"

#include "batch/csv.h"

namespace batch {

std::string SummaryCsv(const Plan& plan, const std::vector<RowOutcome>& outcomes, const std::map<int, std::string>& runtimes) {
  std::string csv =
      "name,status,zorvik_exit,export_exit,steps,returns_nothing,returns_terrain,returns_trunk,returns_canopy,returns_rock,"
      "wall_seconds\n";
  for (size_t r = 0; r < plan.rows.size(); ++r) {
    const RowOutcome& outcome = outcomes[r];
    csv += CsvField(plan.rows[r].name) + ",";
    if (!outcome.finished) {
      csv += "not run,,,,,,,,,";
    } else {
      csv += RowSucceeded(outcome) ? "ok," : "failed,";
      csv += std::to_string(*outcome.zorvik_exit) + ",";
      csv += (outcome.export_exit ? std::to_string(*outcome.export_exit) : "") + ",";
      csv += std::to_string(outcome.steps);
      for (const long long count : outcome.returns) csv += "," + std::to_string(count);
      csv += ",";
    }
    const auto runtime = runtimes.find(static_cast<int>(r) + 1);
    if (runtime != runtimes.end()) csv += runtime->second;
    csv += "\n";
  }
  return csv;
}

}  // namespace batch
