// The default world, pinned: the first and last lines of each world file as an independent
// reimplementation of the generator computes them. The values were produced by a short Python
// program written from the generator's description (terrain subdivision, then trees, then rocks),
// drawing from glibc's own rand through ctypes after srand(1), with Python's math functions and
// "%f" formatting; it reproduced all three files byte for byte. A mistake in the order of the
// draws or in a formula changes these lines even where every range check still passes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/world_fixture.h"

namespace {

std::vector<std::string> ReadLines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

using KnownWorldTest = WorldTest;

TEST_F(KnownWorldTest, FirstAndLastLinesOfTheWorldFilesMatchTheIndependentGenerator) {
  const struct {
    const char* file;
    size_t lines;
    const char* first;
    const char* last;
  } known[] = {
      {"terrain.txt", 1089, "-50.000000 -50.000000 1.757366", "50.000000 50.000000 2.324397"},
      {"trees.txt", 100, "21.000000 6.000000 1.524802 0.299100 2", "-32.000000 -19.000000 1.227425 0.441200 200"},
      {"rocks.txt", 150, "-10.000000 -7.000000 2.743153 2.172000 2.272000 2.883982 0.128491 202",
       "-7.000000 -32.000000 3.000000 1.574000 2.053000 1.033584 0.209544 351"},
  };
  for (const auto& k : known) {
    const auto lines = ReadLines(dir_.path() / k.file);
    ASSERT_EQ(lines.size(), k.lines) << k.file;
    EXPECT_EQ(lines.front(), k.first) << k.file;
    EXPECT_EQ(lines.back(), k.last) << k.file;
  }
}

}  // namespace
