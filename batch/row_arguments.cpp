/*
 * Turns a checked plan row into zorvik's options and into what the row's keys file holds. Both
 * split rows the same way: a row with a path or a survey is flown by the autopilot with no keys,
 * and any other row by keys and a frame count.
 */
#include "batch/row_arguments.h"

#include "batch/batch_constants.h"
#include "batch/key_entries.h"

namespace batch {

std::vector<std::string> ZorvikArguments(const PlanRow& row) {
  std::vector<std::string> args = {"-nographics"};
  // An empty value drops the option entirely, so zorvik keeps its own default for a cell the plan
  // left empty.
  const auto add = [&](const char* option, const std::string& value) {
    if (value.empty()) return;
    args.push_back(option);
    args.push_back(value);
  };
  if (!row.path.empty() || !row.survey.empty()) {
    // The autopilot flies until the path ends, unless the row sets frames.
    add("-frames", row.frames);
    if (!row.path.empty()) add("-path", std::string(kRowPathFile));
    add("-survey", row.survey);
  } else {
    add("-frames", row.frames.empty() ? std::to_string(kDefaultFrames) : row.frames);
    add("-keys", "@" + std::string(kRowKeysFile));
  }
  add("-seed", row.seed);
  add("-trees", row.trees);
  add("-rocks", row.rocks);
  add("-range-noise", row.range_noise);
  add("-dropout", row.dropout);
  add("-scanner", row.scanner);
  add("-terrain", row.terrain);
  add("-objects", row.objects);
  return args;
}

bool RowKeys(std::string* keys, std::string* error, const Plan& plan, const PlanRow& row) {
  if (!row.path.empty() || !row.survey.empty()) {
    keys->clear();
    return true;
  }
  // Checking keeps only the keys file's path, so the file is read and checked again here.
  if (row.keys_file >= 0) return ReadKeysFile(keys, error, plan.keys_files[static_cast<size_t>(row.keys_file)]);
  *keys = row.keys.empty() ? std::string(kDefaultKeys) : row.keys;
  return true;
}

}  // namespace batch
