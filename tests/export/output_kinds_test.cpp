// The exporter's outputs are one table: every row is reachable by --only under its name and its
// file name, listed by --help, and named in --only's message; no two rows share a name or file.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "export/input_error.h"
#include "export/options.h"
#include "export/output_kinds.h"

namespace {

TEST(OutputKindsTest, EveryRowIsChosenListedAndNamedFromTheTableAlone) {
  const std::string usage = UsageText();
  std::set<std::string> names, files;
  for (std::size_t k = 0; k < kOutputKinds.size(); ++k) {
    const OutputKind& kind = kOutputKinds[k];
    EXPECT_TRUE(names.insert(kind.name).second) << kind.name;
    EXPECT_TRUE(files.insert(kind.file).second) << kind.file;
    EXPECT_NE(kind.write, nullptr) << kind.name;
    EXPECT_NE(usage.find("\n  " + std::string(kind.file) + " "), std::string::npos) << kind.file;
    for (const char* given : {kind.name, kind.file}) {
      const Options options = ParseOptions({"--only", given, "run", "out"});
      OutputChoice only(kOutputKinds.size(), false);
      only[k] = true;
      EXPECT_EQ(options.outputs, only) << given;
    }
  }
  try {
    ParseOptions({"--only", "pdf", "run", "out"});
    ADD_FAILURE() << "--only pdf was taken";
  } catch (const ExportError& e) {
    for (const OutputKind& kind : kOutputKinds) EXPECT_NE(std::string(e.what()).find(kind.name), std::string::npos);
  }
  EXPECT_EQ(ParseOptions({"run", "out"}).outputs, OutputChoice(kOutputKinds.size(), true));
}

}  // namespace
