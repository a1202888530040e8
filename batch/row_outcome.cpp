/*
 * Reads a row's folder into a RowOutcome: exit statuses from exit-status.txt, the step count from
 * the movements log, returns per object kind from the scan log, and whether flight.png exists. A
 * status file that cannot be opened returns at once, with finished false and every count zero.
 * RowSucceeded then judges the outcome.
 */
#include "batch/row_outcome.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <string>

namespace batch {
namespace {

long long CountLines(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  long long lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  return lines;
}

// The fifth tab-separated field of each line of the scan log is the category of what was hit.
void CountReturns(std::vector<long long>* returns, const std::filesystem::path& file, ObjectKinds kinds) {
  std::ifstream in(file, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    size_t start = 0;
    // Skips four tabs to reach the fifth field. A line with fewer tabs leaves start at npos and is
    // ignored.
    for (int tab = 0; tab < 4 && start != std::string::npos; ++tab) {
      start = line.find('\t', start);
      if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos) continue;
    int category = -1;
    // A field that does not parse as an integer leaves category at -1.
    std::from_chars(line.data() + start, line.data() + line.size(), category);
    if (category == static_cast<int>(kNothingHit.category)) {
      ++(*returns)[0];
      continue;
    }
    const ObjectKind* kind = category > 0 ? FindObjectKind(static_cast<unsigned>(category), kinds) : nullptr;
    // A kind's count sits after the nothing slot, at the kind's index in kinds plus one. For
    // example, the third kind (index 2) goes to returns[3].
    if (kind != nullptr) ++(*returns)[1 + static_cast<size_t>(kind - kinds.data())];
  }
}

}  // namespace

RowOutcome ReadRowOutcome(const std::filesystem::path& folder, ObjectKinds kinds) {
  RowOutcome outcome;
  outcome.returns.assign(1 + kinds.size(), 0);
  std::ifstream statuses(folder / "exit-status.txt");
  if (!statuses) return outcome;
  std::string program;
  int status = 0;
  while (statuses >> program >> status) {
    if (program == "zorvik") outcome.zorvik_exit = status;
    if (program == "zorvik-export") outcome.export_exit = status;
  }
  outcome.finished = outcome.zorvik_exit.has_value();
  outcome.steps = CountLines(folder / "data" / "movements.txt");
  CountReturns(&outcome.returns, folder / "data" / "lasercasts.txt", kinds);
  std::error_code ec;
  outcome.has_picture = std::filesystem::is_regular_file(folder / "flight.png", ec);
  return outcome;
}

bool RowSucceeded(const RowOutcome& outcome) {
  return outcome.finished && outcome.zorvik_exit == 0 && (!outcome.export_exit || *outcome.export_exit == 0);
}

}  // namespace batch
