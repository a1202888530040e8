// Putting an export's outputs in place, on real files in a temporary folder: all of them or none.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "export/input_error.h"
#include "export/output_file.h"
#include "tests/support/file_text.h"

namespace fs = std::filesystem;

namespace {

void WriteText(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

// Creates the outputs a, b and c with new contents, in a folder where a and b hold old ones.
struct Outputs {
  Outputs() {
    dir = fs::temp_directory_path() / ("zorvik-output-file-test-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    WriteText(dir / "a", "old a");
    WriteText(dir / "b", "old b");
    for (const char* name : {"a", "b", "c"}) {
      files.push_back(CreateOutput(dir, name));
      Append(&files.back(), std::string("new ") + name);
      FinishOutput(&files.back());
    }
  }
  ~Outputs() {
    DiscardOutputs(&files);
    fs::remove_all(dir);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir;
  std::vector<OutputFile> files;
};

TEST(OutputFileTest, AllOutputsReplaceTheOldOnesTogether) {
  Outputs outputs;
  CommitOutputs(&outputs.files);
  EXPECT_EQ(ReadAll(outputs.dir / "a"), "new a");
  EXPECT_EQ(ReadAll(outputs.dir / "b"), "new b");
  EXPECT_EQ(ReadAll(outputs.dir / "c"), "new c");
  EXPECT_EQ(outputs.Names(), (std::vector<std::string>{"a", "b", "c"}));
}

// The last output cannot be renamed (its temporary file is gone): the two renamed before it are
// taken back, the old files restored, and nothing of the new export stays.
TEST(OutputFileTest, ARenameThatFailsTakesBackEveryOutputRenamedBeforeIt) {
  Outputs outputs;
  ASSERT_EQ(unlink(outputs.files[2].temporary_path.c_str()), 0);
  try {
    CommitOutputs(&outputs.files);
    ADD_FAILURE() << "the commit succeeded";
  } catch (const ExportError& e) {
    EXPECT_NE(std::string(e.what()).find("/c: cannot rename into place: No such file or directory"),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(ReadAll(outputs.dir / "a"), "old a");
  EXPECT_EQ(ReadAll(outputs.dir / "b"), "old b");
  EXPECT_FALSE(fs::exists(outputs.dir / "c"));
  DiscardOutputs(&outputs.files);
  EXPECT_EQ(outputs.Names(), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
