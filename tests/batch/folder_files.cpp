/*
 * Reads files and folder trees for the batch tests: FolderFiles walks a tree into a map from
 * relative path to bytes, sorted by path, and ExpectSameFolder compares two such maps by names and
 * then by bytes.
 */
#include "tests/batch/folder_files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/file_text.h"

namespace fs = std::filesystem;

std::vector<std::string> Lines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::map<std::string, std::string> FolderFiles(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = ReadAll(entry.path());
  }
  return files;
}

void ExpectSameFolder(const fs::path& a, const fs::path& b) {
  const auto first = FolderFiles(a), second = FolderFiles(b);
  std::vector<std::string> names_a, names_b;
  for (const auto& [name, bytes] : first) names_a.push_back(name);
  for (const auto& [name, bytes] : second) names_b.push_back(name);
  // ASSERT_EQ returns from the function on a mismatch, so at() below only looks up names that both
  // folders hold.
  ASSERT_EQ(names_a, names_b) << a << " and " << b << " hold other files";
  for (const auto& [name, bytes] : first) EXPECT_TRUE(bytes == second.at(name)) << name << " differs between " << a << " and " << b;
}
