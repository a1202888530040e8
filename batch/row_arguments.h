// The command line that flies one row of a plan.
#pragma once

#include <string>
#include <vector>

#include "batch/plan.h"

namespace batch {

// zorvik's options for the row, without the program's name: always headless; with a frame count
// and the keys file kRowKeysFile in the folder it flies in, or for a path the file kRowPathFile
// there (frames only where the row sets them), or the survey; seed, counts, noise, dropout, the
// scan pattern and the scene's terrain and objects files (by their full paths) only where the
// row sets them.
std::vector<std::string> ZorvikArguments(const PlanRow& row);

// What the row's keys file holds: the row's entries (read again, and checked again, from its
// keys file when it names one), the default flight's, or nothing for a row with a path or a
// survey. False, with the reason in `error`, when the keys file no longer reads or checks.
bool RowKeys(std::string* keys, std::string* error, const Plan& plan, const PlanRow& row);

}  // namespace batch
