// OUTDIR/summary.csv: one line per row of the plan, in the plan's order, with how it ended,
// what it logged and how long it took. The only file of a batch that holds a time.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "batch/plan.h"
#include "batch/row_outcome.h"

namespace batch {

// `outcomes` has one entry per row of `plan`; `runtimes` are the job log's, by row (from 1).
// status is "ok", "failed" or "not run"; a row that did not run leaves its counts empty, and a
// row without a job log line (run by hand or by another scheduler) its wall time.
// One count column per kind of `kinds`: "returns_" and the kind's name, after "returns_nothing".
std::string SummaryCsv(const Plan& plan, const std::vector<RowOutcome>& outcomes, const std::map<int, std::string>& runtimes,
                       ObjectKinds kinds = kGeneratedObjectKinds);

// The kinds of `kinds` that the summary of `plan` counts, in the table's order: those a generated
// world is made of (kGeneratedWorldBits), and all the others as well when a row of the plan names
// an objects file.
std::vector<ObjectKind> SummaryKinds(const Plan& plan, ObjectKinds kinds = kObjectKinds);

}  // namespace batch
