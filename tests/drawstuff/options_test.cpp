// The loop's command-line options: what is accepted, what is refused and how the refusal
// reads, the limits of -keys, and the public check and help calls.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "drawstuff/drawstuff.h"
#include "loop_runner.h"
#include "options.h"

namespace drawstuff {
namespace {

namespace fs = std::filesystem;

// The program's own options, null-terminated: the parser accepts them beside its own and draws
// suggestions from them too, as -sede to -seed and -help to --help.
const char* const kProgramOptions[] = {"-seed", "-trees", "-rocks", "-range-noise", "-dropout", "-h", "--help", nullptr};

// Builds argc and argv with the program name first; pointers are taken after that insert, so no
// later change moves the buffers they point into.
struct Argv {
  explicit Argv(std::vector<std::string> args, const char* program = "zorvik") : strings(std::move(args)) {
    strings.insert(strings.begin(), program);
    for (std::string& a : strings) pointers.push_back(a.data());
    pointers.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(strings.size()); }
  char** argv() { return pointers.data(); }
  std::vector<std::string> strings;
  std::vector<char*> pointers;
};

// Parses as the program zorvik with its own options, so messages and suggestions match the
// refused-line cases below.
bool Parse(LoopOptions* options, std::string* error, std::vector<std::string> args) {
  Argv argv(std::move(args));
  return ParseLoopOptions(options, error, argv.argc(), argv.argv(), kProgramOptions);
}

// A folder of its own for each test, removed afterwards.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep concurrent runs and tests apart; anything left by an
    // earlier run is removed first.
    dir_ = fs::temp_directory_path() / ("drawstuff_options_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const char* name, const std::string& text) {
    // Binary mode keeps carriage returns exactly as given; the full path is returned for use after
    // @.
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return (dir_ / name).string();
  }
  fs::path dir_;
};

TEST(LoopOptions, ReadsEveryOption) {
  LoopOptions options;
  std::string error;
  ASSERT_TRUE(Parse(&options, &error,
                    {"-notex", "-noshadows", "-pause", "-frames", "12", "-keys", "0:.,3:m", "-screenshot", "shot.png"}))
      << error;
  EXPECT_FALSE(options.textures);
  EXPECT_FALSE(options.shadows);
  EXPECT_TRUE(options.paused);
  // Graphics stays on, which -screenshot needs: with -nographics it is refused.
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
  // A frame limit of -1 means no frame limit is set.
  EXPECT_EQ(options.frame_limit, -1);
  EXPECT_TRUE(options.keys.empty());
  EXPECT_TRUE(options.screenshot_path.empty());
}

TEST(LoopOptions, NoshadowAndNographicsAreRecognised) {
  LoopOptions options;
  std::string error;
  // -noshadow is the singular spelling of -noshadows.
  ASSERT_TRUE(Parse(&options, &error, {"-noshadow", "-nographics"})) << error;
  EXPECT_FALSE(options.shadows);
  EXPECT_FALSE(options.graphics);
}

TEST_F(TempDir, KeysComeFromAFileAndFromSeveralOptionsInFrameOrder) {
  const std::string path = Write("flight.keys", "0:.\n40:,\n41::\n");
  LoopOptions options;
  std::string error;
  // Keys from the file (frames 0, 40, 41) and from the second option (frame 1) merge and sort by
  // frame: 0. 1a 40, 41:.
  ASSERT_TRUE(Parse(&options, &error, {"-keys", "@" + path, "-keys", "1:a"})) << error;
  std::string typed;
  for (const ScriptedKey& k : options.keys) typed += std::to_string(k.frame) + static_cast<char>(k.key);
  EXPECT_EQ(typed, "0.1a40,41:");
}

struct BadCase {
  std::vector<std::string> args;
  const char* named;       // the message names this (the argument, the option, the file)
  const char* suggestion;  // "did you mean X?", or null when nothing is close
};

// Labels a parameter case by its arguments, each cut to 30 characters plus ... so a long script
// stays readable.
std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) text += (text.empty() ? "" : " ") + (a.size() > 30 ? a.substr(0, 30) + "..." : a);
  return text;
}

void PrintTo(const BadCase& c, std::ostream* out) { *out << Joined(c.args); }

class RefusedCommandLine : public ::testing::TestWithParam<BadCase> {};

// The message quotes the argument, and has a suggestion only when one is expected; a far-off word
// such as -wobble gets none.
TEST_P(RefusedCommandLine, NamesTheArgumentAndTheOptionItProbablyMeant) {
  LoopOptions options;
  std::string error;
  EXPECT_FALSE(Parse(&options, &error, GetParam().args));
  EXPECT_NE(error.find(GetParam().named), std::string::npos) << error;
  if (GetParam().suggestion) {
    EXPECT_NE(error.find("did you mean " + std::string(GetParam().suggestion) + "?"), std::string::npos) << error;
  } else {
    EXPECT_EQ(error.find("did you mean"), std::string::npos) << error;
  }
}

// Unknown words: a double dash, a missing or extra letter, a value joined with = and a near
// program option each get the closest option; a stray value or an empty argument is unexpected.
INSTANTIATE_TEST_SUITE_P(
    Unknown, RefusedCommandLine,
    ::testing::Values(BadCase{{"--frames", "10"}, "\"--frames\"", "-frames"},
                      BadCase{{"-nographics", "-frame", "10"}, "\"-frame\"", "-frames"},
                      BadCase{{"-key", "0:."}, "\"-key\"", "-keys"},
                      BadCase{{"-frames=10"}, "\"-frames=10\"", "-frames"},
                      BadCase{{"-nographic"}, "\"-nographic\"", "-nographics"},
                      BadCase{{"-noshadws"}, "\"-noshadws\"", "-noshadows"},
                      BadCase{{"-sede", "4"}, "\"-sede\"", "-seed"},
                      BadCase{{"-tree", "4"}, "\"-tree\"", "-trees"},
                      BadCase{{"-help"}, "\"-help\"", "--help"},
                      BadCase{{"-frames", "10", "10"}, "unexpected argument \"10\"", nullptr},
                      BadCase{{"-x"}, "unknown option \"-x\"", nullptr},
                      BadCase{{"-wobble"}, "\"-wobble\"", nullptr},
                      BadCase{{""}, "unexpected argument \"\"", nullptr}));

// -frames needs a whole number from 1 with nothing after it; -keys needs a script, or after @ a
// readable file of at most 64 MB; -screenshot needs a file in an existing folder and a window.
INSTANTIATE_TEST_SUITE_P(
    MalformedValue, RefusedCommandLine,
    ::testing::Values(BadCase{{"-frames"}, "-frames", nullptr}, BadCase{{"-frames", "abc"}, "-frames", nullptr},
                      BadCase{{"-frames", "0"}, "-frames", nullptr}, BadCase{{"-frames", "-3"}, "-frames", nullptr},
                      BadCase{{"-frames", "12x"}, "-frames", nullptr}, BadCase{{"-frames", ""}, "-frames", nullptr},
                      BadCase{{"-frames", "99999999999999999999999"}, "-frames", nullptr},
                      BadCase{{"-keys"}, "-keys", nullptr}, BadCase{{"-keys", ""}, "-keys", nullptr},
                      BadCase{{"-keys", "1"}, "-keys", nullptr}, BadCase{{"-keys", "@"}, "-keys", nullptr},
                      BadCase{{"-keys", "@/nonexistent/drawstuff/keys.txt"}, "/nonexistent/drawstuff/keys.txt", nullptr},
                      BadCase{{"-keys", "@/"}, "\"/\" is a directory", nullptr},
                      BadCase{{"-keys", "@/dev/zero"}, "\"/dev/zero\" is larger than 64 MB", nullptr},
                      BadCase{{"-screenshot"}, "-screenshot", nullptr},
                      BadCase{{"-screenshot", "/nonexistent/drawstuff/shot.png"}, "-screenshot", nullptr},
                      BadCase{{"-screenshot", "/tmp"}, "\"/tmp\" is a directory", nullptr},
                      BadCase{{"-nographics", "-screenshot", "shot.png"}, "-screenshot", nullptr}));

// Entry 10001 counts from 1, and the character is the 1-based place of the semicolon: find gives
// the 0-based start of 77;q and the semicolon is two further on.
TEST(KeysOption, AMalformedEntryInALongScriptIsQuotedAloneWithItsPlace) {
  std::string script;
  for (int i = 0; i < 10000; ++i) script += std::to_string(i) + ":m,";
  script += "77;q,10001:x";
  LoopOptions options;
  std::string error;
  ASSERT_FALSE(Parse(&options, &error, {"-keys", script}));
  EXPECT_NE(error.find("entry 10001 \"77;q\" (character " + std::to_string(script.find("77;q") + 3) + ")"),
            std::string::npos)
      << error;
  // Only the bad entry is quoted, never the whole script of ten thousand entries.
  EXPECT_LT(error.size(), 200u) << error;
}

TEST_F(TempDir, AMalformedEntryInAKeyFileIsNamedWithTheFileAndLine) {
  const std::string path = Write("bad.keys", "0:.\r\n5:m\n\n9:\x01\n");
  LoopOptions options;
  std::string error;
  ASSERT_FALSE(Parse(&options, &error, {"-keys", "@" + path}));
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_NE(error.find("entry 3 \"9:\\x01\" (line 4, character 3)"), std::string::npos) << error;
}

struct FrameCase {
  std::vector<std::string> args;
  const char* refused_frame;  // null: accepted
};

void PrintTo(const FrameCase& c, std::ostream* out) { *out << Joined(c.args); }

class KeysPerFrame : public ::testing::TestWithParam<FrameCase> {};

// Keys(3, 2) is "3:a,3:b": count keys for one frame, letters from a.
std::string Keys(long long frame, int count) {
  std::string script;
  for (int i = 0; i < count; ++i) script += (i ? "," : "") + std::to_string(frame) + ":" + static_cast<char>('a' + i);
  return script;
}

// The ring that carries a frame's keys to the command callback holds 15.
TEST_P(KeysPerFrame, AtMostFifteenInOneFrameOrTheScriptIsRefusedNamingTheFrame) {
  LoopOptions options;
  std::string error;
  const bool accepted = Parse(&options, &error, GetParam().args);
  // Accepted cases only need success; refused ones must name the frame, as in "frame 7 has".
  if (!GetParam().refused_frame) {
    EXPECT_TRUE(accepted) << error;
    return;
  }
  EXPECT_FALSE(accepted);
  EXPECT_NE(error.find(std::string("frame ") + GetParam().refused_frame + " has"), std::string::npos) << error;
}

// The limit is per frame and counts every -keys option: 15 and 17 in different frames are judged
// apart, while 10 and 6 in frame 4 from two options make 16.
INSTANTIATE_TEST_SUITE_P(
    Scripts, KeysPerFrame,
    ::testing::Values(FrameCase{{"-keys", Keys(3, 15)}, nullptr}, FrameCase{{"-keys", Keys(3, 16)}, "3"},
                      FrameCase{{"-keys", Keys(2, 15) + "," + Keys(7, 17)}, "7"},
                      FrameCase{{"-keys", Keys(4, 10), "-keys", Keys(4, 6)}, "4"},
                      FrameCase{{"-keys", Keys(4, 10), "-keys", Keys(5, 10)}, nullptr}));

// One byte over 64 MB, 64 << 20 = 67108864 bytes, is enough to be refused by name.
TEST_F(TempDir, AKeyFileLargerThan64MegabytesIsRefusedByName) {
  const std::string path = Write("huge.keys", "0:a\n");
  fs::resize_file(path, (64u << 20) + 1);  // sparse: costs no disk
  LoopOptions options;
  std::string error;
  ASSERT_FALSE(Parse(&options, &error, {"-keys", "@" + path}));
  EXPECT_NE(error.find("\"" + path + "\" is larger than 64 MB"), std::string::npos) << error;
}

TEST_F(TempDir, AKeyPipeThatEndsIsReadLikeAFile) {
  const std::string path = (dir_ / "keys.fifo").string();
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  // Opening the fifo for writing blocks until the parser opens it for reading; the read ends when
  // the writer closes, after two entries.
  std::thread writer([&path] { std::ofstream(path) << "0:a\n2:b\n"; });
  LoopOptions options;
  std::string error;
  const bool accepted = Parse(&options, &error, {"-keys", "@" + path});
  // Joined only after parsing, since the writer cannot finish until the parser has opened the
  // pipe.
  writer.join();
  ASSERT_TRUE(accepted) << error;
  EXPECT_EQ(options.keys.size(), 2u);
}

TEST(OptionHelp, ListsEveryOptionTheLoopAcceptsOnALineOfItsOwn) {
  char* text = nullptr;
  size_t size = 0;
  // open_memstream collects the help in memory; the text is complete once the stream is closed.
  FILE* out = open_memstream(&text, &size);
  dsPrintOptionHelp(out);
  std::fclose(out);
  // A leading newline lets every line, the first too, be found as a newline, two spaces and the
  // option.
  const std::string help = "\n" + std::string(text, size);
  std::free(text);
  for (const char* line : {"-nographics ", "-frames N ", "-keys ENTRIES ", "-keys @FILE ", "-screenshot FILE.png ",
                           "-notex ", "-noshadow, -noshadows ", "-pause "}) {
    EXPECT_NE(help.find("\n  " + std::string(line)), std::string::npos) << line << " in\n" << help;
  }
  // Nine newlines: the one added plus eight in the text, one per checked line, so no other line is
  // printed.
  EXPECT_EQ(std::count(help.begin(), help.end(), '\n'), 9) << help;
}

TEST(CheckOptions, AcceptsWhatTheLoopAcceptsAndRefusesWithAUsageLine) {
  Argv good({"-nographics", "-frames", "3"});
  // dsCheckOptions returns 1 to accept and 0 to refuse, printing the refusal and a usage line with
  // argv[0]'s name on standard error.
  EXPECT_EQ(dsCheckOptions(good.argc(), good.argv(), kProgramOptions), 1);
  Argv bad({"-nographics", "-trese", "3"});
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(dsCheckOptions(bad.argc(), bad.argv(), kProgramOptions), 0);
  const std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(message,
            "drawstuff: unknown option \"-trese\" (did you mean -trees?)\n"
            "usage: zorvik [options]; run \"zorvik -h\" for all options\n");
}

TEST(CheckOptions, TheLoopRefusesTheSameCommandLineWithTheSameMessageAndRunsNothing) {
  // The name RunLoop gives the program.
  Argv bad({"-nographics", "-frames", "2", "--frames", "3"}, "drawstuff_test");
  ::testing::internal::CaptureStderr();
  // Null program options: only the loop's own are known.
  EXPECT_EQ(dsCheckOptions(bad.argc(), bad.argv(), nullptr), 0);
  const std::string checked = ::testing::internal::GetCapturedStderr();
  bool called = false;
  LoopCallbacks callbacks;
  callbacks.start = [&called] { called = true; };
  callbacks.step = [&called](int, int) { called = true; };
  callbacks.stop = [&called] { called = true; };
  ::testing::internal::CaptureStderr();
  RunLoop({"-nographics", "-frames", "2", "--frames", "3"}, callbacks);
  const std::string looped = ::testing::internal::GetCapturedStderr();
  // The refused loop calls no callback, leaves status 2 and prints exactly what the check printed.
  EXPECT_FALSE(called);
  EXPECT_EQ(dsLoopStatus(), 2);
  EXPECT_EQ(looped, std::string("drawstuff: unknown option \"--frames\" (did you mean -frames?)\n") +
                        "usage: drawstuff_test [options]; run \"drawstuff_test -h\" for all options\n");
  EXPECT_EQ(checked, looped);
}

// What was checked is what runs: the key file is read once, by the check.
TEST_F(TempDir, TheLoopRunsWithTheKeysTheCheckRead) {
  const std::string path = Write("flight.keys", "0:a\n");
  std::vector<std::string> args = {"-nographics", "-frames", "2", "-keys", "@" + path};
  Argv checked(args, "drawstuff_test");
  ASSERT_EQ(dsCheckOptions(checked.argc(), checked.argv(), nullptr), 1);
  // The file is rewritten after the check; the first loop still types a, from what the check read.
  Write("flight.keys", "0:b\n");
  std::string typed;
  LoopCallbacks callbacks;
  callbacks.command = [&typed](int key) { typed += static_cast<char>(key); };
  RunLoop(args, callbacks);
  EXPECT_EQ(typed, "a");
  RunLoop(args, callbacks);  // not checked again: reads the file as it is now
  EXPECT_EQ(typed, "ab");
}

}  // namespace
}  // namespace drawstuff
