/*
 * Places a checked plan into OUTDIR, or confirms that OUTDIR already holds it. Whether plan.csv is
 * present decides which. If it is, plan.csv and each keys file's copy must match, byte for byte,
 * what this plan would write. If it is not, the copies are written first and plan.csv after them.
 * In both cases each keys file is read again from its original path and checked, so a file that
 * changed or vanished since the plan was checked is caught.
 */
#include "batch/outdir_plan.h"

#include "batch/batch_constants.h"
#include "batch/key_entries.h"
#include "batch/whole_file.h"
#include "drawstuff/drawstuff_constants.h"

namespace batch {

PlanPlacement PlacePlan(std::string* error, const Plan& plan, const std::filesystem::path& outdir) {
  const std::string csv = PlanCsv(plan);
  const std::filesystem::path target = outdir / "plan.csv";
  std::error_code ec;
  // symlink_status looks at plan.csv itself, so a link there counts as present even when it points
  // nowhere.
  const bool resumed = std::filesystem::exists(std::filesystem::symlink_status(target, ec));
  std::string reason;
  if (resumed) {
    std::string existing;
    if (!ReadBoundedFile(&existing, &reason, target, kMaxPlanBytes) || existing != csv) return PlanPlacement::kOtherPlan;
  }
  for (size_t k = 0; k < plan.keys_files.size(); ++k) {
    std::string entries;
    if (!ReadKeysFile(&entries, error, plan.keys_files[k])) return PlanPlacement::kKeysRefused;
    const std::filesystem::path copy = outdir / CopiedKeysFileName(static_cast<int>(k));
    if (resumed) {
      std::string copied;
      if (!ReadBoundedFile(&copied, &reason, copy, drawstuff::kMaxKeyFileBytes) || copied != entries) return PlanPlacement::kOtherPlan;
    } else if (!WriteFileWhole(copy, entries)) {
      *error = "cannot write " + copy.string();
      return PlanPlacement::kNotWritten;
    }
  }
  if (resumed) return PlanPlacement::kSame;
  if (!WriteFileWhole(target, csv)) {
    *error = "cannot write " + target.string();
    return PlanPlacement::kNotWritten;
  }
  return PlanPlacement::kWritten;
}

}  // namespace batch
