// The loop's command-line options.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "options.h"

namespace drawstuff {
namespace {

bool Parse(LoopOptions* options, std::string* error, std::vector<std::string> args) {
  args.insert(args.begin(), "program");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return ParseLoopOptions(options, error, static_cast<int>(args.size()), argv.data());
}

TEST(LoopOptions, ReadsItsOwnOptionsAndLeavesOthersAlone) {
  LoopOptions options;
  std::string error;
  ASSERT_TRUE(Parse(&options, &error,
                    {"-notex", "--world", "7", "-noshadows", "-pause", "-frames", "12", "-keys", "0:.,3:m",
                     "-screenshot", "shot.png", "-unknown"}))
      << error;
  EXPECT_FALSE(options.textures);
  EXPECT_FALSE(options.shadows);
  EXPECT_TRUE(options.paused);
  EXPECT_TRUE(options.graphics);
  EXPECT_EQ(options.frame_limit, 12);
  ASSERT_EQ(options.keys.size(), 2u);
  EXPECT_EQ(options.keys[1].frame, 3);
  EXPECT_EQ(options.keys[1].key, 'm');
  EXPECT_EQ(options.screenshot_path, "shot.png");
}

TEST(LoopOptions, DefaultsDrawEverythingWithoutEnd) {
  LoopOptions options;
  std::string error;
  ASSERT_TRUE(Parse(&options, &error, {}));
  EXPECT_TRUE(options.textures);
  EXPECT_TRUE(options.shadows);
  EXPECT_FALSE(options.paused);
  EXPECT_TRUE(options.graphics);
  EXPECT_EQ(options.frame_limit, -1);
  EXPECT_TRUE(options.keys.empty());
  EXPECT_TRUE(options.screenshot_path.empty());
}

TEST(LoopOptions, NoshadowAndNographicsAreRecognised) {
  LoopOptions options;
  std::string error;
  ASSERT_TRUE(Parse(&options, &error, {"-noshadow", "-nographics"})) << error;
  EXPECT_FALSE(options.shadows);
  EXPECT_FALSE(options.graphics);
}

TEST(LoopOptions, ReadsKeysFromAFile) {
  const auto path = std::filesystem::temp_directory_path() / ("drawstuff_keys_" + std::to_string(getpid()));
  FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs("0:.\n40:,\n41::\n", file);
  std::fclose(file);
  LoopOptions options;
  std::string error;
  const bool ok = Parse(&options, &error, {"-keys", "@" + path.string()});
  std::filesystem::remove(path);
  ASSERT_TRUE(ok) << error;
  ASSERT_EQ(options.keys.size(), 3u);
  EXPECT_EQ(options.keys[1].key, ',');
  EXPECT_EQ(options.keys[2].key, ':');
  EXPECT_EQ(options.keys[2].frame, 41);
}

struct BadCase {
  std::vector<std::string> args;
  const char* named;  // the option the message must name
};

class MalformedOption : public ::testing::TestWithParam<BadCase> {};

TEST_P(MalformedOption, IsRefusedWithAMessageNamingIt) {
  LoopOptions options;
  std::string error;
  EXPECT_FALSE(Parse(&options, &error, GetParam().args));
  EXPECT_NE(error.find(GetParam().named), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Options, MalformedOption,
    ::testing::Values(BadCase{{"-frames"}, "-frames"}, BadCase{{"-frames", "abc"}, "-frames"},
                      BadCase{{"-frames", "0"}, "-frames"}, BadCase{{"-frames", "-3"}, "-frames"},
                      BadCase{{"-frames", "12x"}, "-frames"}, BadCase{{"-frames", ""}, "-frames"},
                      BadCase{{"-frames", "99999999999999999999999"}, "-frames"}, BadCase{{"-keys"}, "-keys"},
                      BadCase{{"-keys", ""}, "-keys"}, BadCase{{"-keys", "1"}, "-keys"},
                      BadCase{{"-keys", "@"}, "-keys"},
                      BadCase{{"-keys", "@/nonexistent/drawstuff/keys.txt"}, "/nonexistent/drawstuff/keys.txt"},
                      BadCase{{"-keys", "@/"}, "-keys"}, BadCase{{"-screenshot"}, "-screenshot"},
                      BadCase{{"-screenshot", "/nonexistent/drawstuff/shot.png"}, "-screenshot"},
                      BadCase{{"-nographics", "-screenshot", "shot.png"}, "-screenshot"}));

}  // namespace
}  // namespace drawstuff
