// The output folder of an export: made when missing (with the folders above it that are missing
// too), and locked for the whole export, so that two exports never write into one folder. The lock
// is an flock(2) on the folder itself, released when the process ends however it ends.
#pragma once

#include <filesystem>
#include <vector>

struct OutputFolder {
  std::filesystem::path path;
  int fd = -1;  // holds the lock
  std::vector<std::filesystem::path> made;  // folders this export made, outermost first
};

// Makes and locks `path`; ExportError when it cannot be made or another export holds it (naming
// that process when it can be found). The folders it makes are removed again by a terminating
// signal or by RemoveFoldersMade, in both cases only while they are empty.
OutputFolder OpenOutputFolder(const std::filesystem::path& path);
// Removes the folders the export made, innermost first, where they are empty.
void RemoveFoldersMade(OutputFolder* folder);
