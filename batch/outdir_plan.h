// The plan a batch keeps in its OUTDIR: plan.csv (PlanCsv) and beside it one copy of each keys
// file the plan names (CopiedKeysFileName), which plan.csv names instead of the original. The
// rows are flown from these, so a resumed batch flies what it began with, and other machines
// and schedulers need only OUTDIR.
#pragma once

#include <filesystem>
#include <string>

#include "batch/plan.h"

namespace batch {

enum class PlanPlacement {
  kWritten,      // OUTDIR held no plan; it holds this one
  kSame,         // OUTDIR already held this plan with the same keys; nothing was written
  kOtherPlan,    // OUTDIR holds another plan, or other keys; nothing was written
  kKeysRefused,  // a keys file no longer reads or checks; nothing was written
  kNotWritten,   // a file could not be written
};

// Puts `plan` into `outdir`, one keys file at a time: the keys files first, plan.csv last, each
// written whole, so a plan.csv in OUTDIR always has its keys files. `error` says what failed.
PlanPlacement PlacePlan(std::string* error, const Plan& plan, const std::filesystem::path& outdir);

}  // namespace batch
