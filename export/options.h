// zorvik-export's command line.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "export/points.h"

struct Outputs {
  bool las = true, ply = true, trajectory = true, world = true, picture = true;
};

struct Options {
  std::filesystem::path run_dir;
  std::filesystem::path out_dir;
  Outputs outputs;
  Selection selection;
  bool help = false;
};

// Parses argv; an unusable command line is an ExportError whose text says what was wrong.
Options ParseOptions(const std::vector<std::string>& args);
// The text of --help.
std::string UsageText();
