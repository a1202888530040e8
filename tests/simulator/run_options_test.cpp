// zorvik's own options taken off the command line: what is taken, what is left for the window
// layer, and every refusal naming the option and the value.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "simulator/run_options.h"
#include "tests/support/world_fixture.h"

namespace {

struct Parsed {
  bool ok;
  RunOptions options;
  std::string error;
  std::vector<std::string> rest;  // argv after the call, program name included
};

Parsed Take(std::vector<std::string> args) {
  args.insert(args.begin(), "zorvik");
  std::vector<char*> argv;
  // These pointers point into the strings held by args, so args must not grow after this point;
  // the program name is inserted before the loop for that reason.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(args.size());
  Parsed parsed;
  // argc goes in by address so the call can report how many entries are left; only those first
  // argc entries are copied into rest.
  parsed.ok = TakeRunOptions(&parsed.options, &parsed.error, &argc, argv.data());
  for (int i = 0; i < argc; ++i) parsed.rest.push_back(argv[i]);
  // TakeRunOptions drops the options it takes from argv and lowers argc, so the shortened list
  // must still end with a null pointer at its new length.
  EXPECT_EQ(argv[argc], nullptr);
  return parsed;
}

TEST(RunOptionsTest, TakesItsOwnOptionsAndLeavesTheWindowLayersInOrder) {
  // 4294967295 is the largest value -seed accepts, and 1089 is the tree limit when -rocks is 0.
  // -frames and -keys are read into options but still stay in argv.
  const Parsed p = Take({"-nographics", "-seed", "4294967295", "-frames", "60", "-trees", "1089", "-rocks", "0",
                         "-keys", "0:.", "-range-noise", ".5", "-dropout", "0.25", "-keys", "3:m"});
  ASSERT_TRUE(p.ok) << p.error;
  // Only -seed, -trees, -rocks, -range-noise and -dropout are removed here. The remaining entries
  // keep their original order, including both -keys.
  EXPECT_EQ(p.rest, (std::vector<std::string>{"zorvik", "-nographics", "-frames", "60", "-keys", "0:.", "-keys", "3:m"}));
  EXPECT_EQ(p.options.seed, 4294967295u);
  EXPECT_EQ(p.options.trees, 1089);
  EXPECT_EQ(p.options.rocks, 0);
  EXPECT_EQ(p.options.range_noise, 0.5);
  EXPECT_EQ(p.options.dropout, 0.25);
  EXPECT_EQ(p.options.frames, 60);
  // A repeated -keys is not refused: the two values are joined with a newline, in the order they
  // were given.
  EXPECT_EQ(p.options.keys, "0:.\n3:m");
}

TEST(RunOptionsTest, WithoutOptionsEverythingIsTheDefaultAndArgvIsUntouched) {
  const Parsed p = Take({"-nographics", "-pause", "-screenshot", "-seed"});
  ASSERT_TRUE(p.ok) << p.error;
  // "-seed" here is the screenshot's file name, not an option.
  EXPECT_EQ(p.rest, (std::vector<std::string>{"zorvik", "-nographics", "-pause", "-screenshot", "-seed"}));
  EXPECT_FALSE(p.options.seed.has_value());
  // Unset counts fall back to 100 trees and 150 rocks, while seed, frames and keys are left unset.
  EXPECT_EQ(p.options.trees, 100);
  EXPECT_EQ(p.options.rocks, 150);
  EXPECT_EQ(p.options.range_noise, 0);
  EXPECT_EQ(p.options.dropout, 0);
  EXPECT_FALSE(p.options.frames.has_value());
  EXPECT_FALSE(p.options.keys.has_value());
}

TEST(RunOptionsTest, KeysFromAFileAreItsContents) {
  TemporaryDirectory dir;
  const std::string path = (dir.path() / "keys.txt").string();
  std::ofstream(path) << "0:/\n5:\"\n";
  // A value starting with "@" names a file, and keys takes that file's text unchanged, trailing
  // newline included.
  const Parsed p = Take({"-keys", "@" + path});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_EQ(p.options.keys, "0:/\n5:\"\n");
  EXPECT_EQ(p.rest, (std::vector<std::string>{"zorvik", "-keys", "@" + path}));
}

// Each case checks that its text appears somewhere in the error, so a short message only pins down
// the start of the full refusal.
TEST(RunOptionsTest, RefusesBadValuesNamingTheOptionAndTheValue) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"-seed"}, "-seed needs a value"},
      {{"-seed", "-1"}, "-seed: \"-1\" is not a whole number from 0 to 4294967295"},
      {{"-seed", "4294967296"}, "-seed: \"4294967296\" is not a whole number"},
      {{"-seed", "99999999999999999999999"}, "-seed: \"99999999999999999999999\""},
      {{"-seed", "1.5"}, "-seed: \"1.5\""},
      {{"-seed", "0x10"}, "-seed: \"0x10\""},
      {{"-seed", " 7"}, "-seed: \" 7\""},
      {{"-seed", "+7"}, "-seed: \"+7\""},
      {{"-seed", ""}, "-seed: \"\""},
      {{"-seed", "1", "-seed", "2"}, "-seed is given twice"},
      {{"-trees", "-3"}, "-trees: \"-3\" is not a whole number from 0 to 1089"},
      {{"-trees", "1090"}, "-trees: \"1090\""},
      {{"-rocks", "ten"}, "-rocks: \"ten\""},
      {{"-rocks"}, "-rocks needs a value"},
      {{"-trees", "1000", "-rocks", "90"}, "1000 trees and 90 rocks do not fit on the 1089 terrain vertices"},
      {{"-trees", "1000"}, "1000 trees and 150 rocks do not fit"},
      {{"-range-noise", "-0.1"}, "-range-noise: \"-0.1\" is not a finite number, 0 or more"},
      {{"-range-noise", "inf"}, "-range-noise: \"inf\""},
      {{"-range-noise", "nan"}, "-range-noise: \"nan\""},
      {{"-range-noise", "1e999"}, "-range-noise: \"1e999\""},
      {{"-range-noise", "0.1m"}, "-range-noise: \"0.1m\""},
      {{"-range-noise", "."}, "-range-noise: \".\""},
      {{"-dropout", "1"}, "-dropout: \"1\" is not a probability from 0 up to, but not including, 1"},
      {{"-dropout", "1.5"}, "-dropout: \"1.5\""},
      {{"-dropout", "-0"}, "-dropout: \"-0\""},
      {{"-dropout", "0.1.2"}, "-dropout: \"0.1.2\""},
      {{"-dropout"}, "-dropout needs a value"},
  };
  for (const auto& c : cases) {
    std::string line;
    // Each argument is wrapped in brackets so that empty or space-padded values can be seen in the
    // trace.
    for (const std::string& arg : c.args) line += " [" + arg + "]";
    SCOPED_TRACE(line);
    const Parsed p = Take(c.args);
    EXPECT_FALSE(p.ok);
    EXPECT_NE(p.error.find(c.message), std::string::npos) << p.error;
  }
}

TEST(RunOptionsTest, AcceptsTheEdgesOfEveryRange) {
  const Parsed low = Take({"-seed", "0", "-trees", "0", "-rocks", "0", "-range-noise", "0", "-dropout", "0"});
  ASSERT_TRUE(low.ok) << low.error;
  EXPECT_EQ(low.options.seed, 0u);
  // 589 + 500 is exactly 1089, the number of terrain vertices. Leading zeros ("007" reads as 7)
  // and exponent notation (16e3 reads as 16000) are both accepted.
  const Parsed high = Take({"-seed", "007", "-trees", "589", "-rocks", "500", "-range-noise", "16e3", "-dropout", "0.999999"});
  ASSERT_TRUE(high.ok) << high.error;
  EXPECT_EQ(high.options.seed, 7u);
  EXPECT_EQ(high.options.trees + high.options.rocks, 1089);
  EXPECT_EQ(high.options.range_noise, 16000);
}

TEST(RunOptionsTest, HelpListsEveryOptionName) {
  char* text = nullptr;
  size_t size = 0;
  // The help text is written into memory; fclose sets text and size before they are read, and text
  // is then released with free.
  FILE* out = open_memstream(&text, &size);
  PrintRunOptionHelp(out);
  std::fclose(out);
  const std::string help(text, size);
  std::free(text);
  // kRunOptionNames ends with a null pointer. Each name must appear with two spaces before it and
  // one after it, as a help entry would.
  for (const char* const* name = kRunOptionNames; *name != nullptr; ++name)
    EXPECT_NE(help.find(std::string("  ") + *name + " "), std::string::npos) << *name;
}

}  // namespace
