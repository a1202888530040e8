// The whole of a file as the tests compare it: bytes as they are on disk, empty when the file
// cannot be read (a test that needs the file checks that it exists).
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

inline std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}
