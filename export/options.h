// zorvik-export's command line.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "export/output_kinds.h"
#include "export/points.h"

struct Options {
  std::filesystem::path run_dir;
  std::filesystem::path out_dir;
  OutputChoice outputs = OutputChoice(kOutputKinds.size(), true);
  Selection selection;
  bool help = false;
};

// Parses argv; an unusable command line is an ExportError whose text says what was wrong.
Options ParseOptions(const std::vector<std::string>& args);
// The text of --help.
std::string UsageText();
