// The loop as a real program meets it: exit status, messages, and the ways a run ends. The
// probe exits with dsLoopStatus(), as a program's main should. Every child run has a frame
// ceiling, so a fault fails the test instead of hanging it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;

// The X11 and Wayland display variables, passed to RunChild by the runs that must find no display
// to connect to.
const std::vector<std::string> kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY"};

// Puts the probe's path first, so the list becomes a whole argv; for example {"-h"} becomes
// {DRAWSTUFF_LOOP_PROBE, "-h"}.
std::vector<std::string> Probe(std::vector<std::string> args) {
  args.insert(args.begin(), DRAWSTUFF_LOOP_PROBE);
  return args;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ScriptedRun, NographicsRunsExactlyNStepsWithNoDisplay) {
  const ChildResult r = RunChild(Probe({"-nographics", "-frames", "7", "-keys", "3:m"}), kNoDisplay);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  // The transcript the probe must print: one step line for each frame from 0 to 6, with "command
  // m" right after step 3, because the -keys entry "3:m" names frame 3.
  std::string expected = "start\n";
  for (int i = 0; i < 7; ++i) {
    expected += "step " + std::to_string(i) + " pause=0\n";
    if (i == 3) expected += "command m\n";
  }
  // The stop callback counts all 7 steps before the code after the loop prints the loop's status
  // of 0.
  expected += "stop steps=7\nafter loop status=0\n";
  EXPECT_EQ(r.output, expected);
}

struct SignalCase {
  int signal_number;
  bool graphics;
};

class SignalledProgram : public ::testing::TestWithParam<SignalCase> {};

// Once the child has drawn a few frames it gets the signal, and must still finish the frame,
// run its stop callback and the code after the loop, and exit with 128 + the signal number.
TEST_P(SignalledProgram, EndsTheLoopWithTheStopCallbackAndStatus128PlusTheSignal) {
  // The frame ceiling of 5000 only matters if the signal is lost; reaching it fails the last check
  // instead of hanging the test.
  std::vector<std::string> args = {"--sleep-ms", "2", "-frames", "5000"};
  if (!GetParam().graphics) args.push_back("-nographics");
  bool sent = false;
  // The callback sees each output line along with the child's pid. rfind(..., 0) == 0 tests for a
  // prefix, and the trailing space keeps "step 30" from matching, so the signal is sent once, at
  // frame 3.
  const ChildResult r = RunChild(Probe(args), {}, [&](const std::string& line, int pid) {
    if (!sent && line.rfind("step 3 ", 0) == 0) {
      kill(pid, GetParam().signal_number);
      sent = true;
    }
  });
  ASSERT_TRUE(sent) << r.output;
  EXPECT_TRUE(r.exited) << r.output;
  EXPECT_EQ(r.exit_code, 128 + GetParam().signal_number) << r.output;
  const size_t stop = r.output.find("\nstop steps=");
  // The status printed after the loop must already be 128 + the signal number, for example 128 +
  // 15 = 143 for SIGTERM.
  const size_t after = r.output.find("\nafter loop status=" + std::to_string(128 + GetParam().signal_number) + "\n");
  ASSERT_NE(stop, std::string::npos) << r.output;
  ASSERT_NE(after, std::string::npos) << r.output;
  EXPECT_LT(stop, after);
  // The last step line comes before the stop line, so no frame runs once the stop callback has
  // started.
  EXPECT_LT(r.output.rfind("step "), r.output.find("stop steps="));
  EXPECT_FALSE(Contains(r.output, "stop steps=5000")) << "ran to the frame ceiling";
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalledProgram,
                         ::testing::Values(SignalCase{SIGTERM, false}, SignalCase{SIGINT, false},
                                           SignalCase{SIGHUP, false}, SignalCase{SIGQUIT, false},
                                           SignalCase{SIGTERM, true}, SignalCase{SIGINT, true},
                                           SignalCase{SIGHUP, true}, SignalCase{SIGQUIT, true}),
                         [](const ::testing::TestParamInfo<SignalCase>& param) {
                           // sigabbrev_np gives the abbreviation without "SIG", so the names read
                           // like TERM_window or HUP_nographics.
                           return std::string(sigabbrev_np(param.param.signal_number)) +
                                  (param.param.graphics ? "_window" : "_nographics");
                         });

TEST(SecondStopSignal, EndsTheProcessAtOnceWhileTheFirstIsBeingHandled) {
  bool first = false;
  bool second = false;
  // --stop-sleep-ms keeps the stop callback busy for 20 s. SIGHUP at step 3 starts the stop, and
  // SIGTERM arrives as soon as "stop steps=" shows, while the callback is still sleeping.
  const ChildResult r = RunChild(Probe({"-nographics", "-frames", "5000", "--sleep-ms", "2", "--stop-sleep-ms", "20000"}),
                                 {}, [&](const std::string& line, int pid) {
                                   if (!first && line.rfind("step 3 ", 0) == 0) {
                                     kill(pid, SIGHUP);
                                     first = true;
                                   } else if (!second && line.rfind("stop steps=", 0) == 0) {
                                     kill(pid, SIGTERM);
                                     second = true;
                                   }
                                 });
  ASSERT_TRUE(second) << r.output;
  // The child must not exit normally: the second signal ends it before any code after the loop
  // runs.
  EXPECT_FALSE(r.exited) << r.output;
  EXPECT_FALSE(Contains(r.output, "after loop")) << r.output;
}

// The probe writes lines of 100 characters to a pipe that is never read; once the pipe is
// full its write blocks. SIGTERM must interrupt that write, so the probe sees EINTR, stops the
// loop and exits with 143, instead of sitting in the write for as long as the reader sleeps.
TEST(StalledReader, AStopSignalInterruptsABlockedConsoleWrite) {
  // The pid in the name keeps parallel runs apart. Standard error goes to this file because
  // standard output is the unread pipe.
  const fs::path err = fs::temp_directory_path() / ("drawstuff_stalled_" + std::to_string(getpid()) + ".txt");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, standard output becomes the pipe's write end. Both pipe descriptors are then
  // closed there, so the child holds only the duplicate as descriptor 1.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  std::vector<std::string> args = Probe({"-nographics", "-frames", "100000", "--lines", "100"});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The parent keeps the read end open but never reads from it. The probe's writes therefore block
  // when the pipe fills, instead of failing with EPIPE.
  close(fds[1]);
  // 64 KB of pipe hold about 650 lines: the probe blocks within its first frames.
  usleep(1500 * 1000);
  kill(pid, SIGTERM);
  int status = 0;
  bool ended = false;
  // This polls up to 1000 times at 10 ms intervals, about 10 s in all, which is the limit the
  // failure message names.
  for (int i = 0; i < 1000 && !ended; ++i) {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) usleep(10 * 1000);
  }
  // SIGKILL makes sure a child still stuck in its write cannot outlive the test.
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  // The read end is closed only after the child has ended, so nothing before then can turn the
  // blocked write into a broken pipe.
  close(fds[0]);
  std::stringstream text;
  text << std::ifstream(err).rdbuf();
  fs::remove(err);
  ASSERT_TRUE(ended) << "still blocked 10 s after SIGTERM\n" << text.str();
  EXPECT_TRUE(WIFEXITED(status)) << text.str();
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM) << text.str();
  EXPECT_TRUE(Contains(text.str(), "standard output failed: Interrupted system call")) << text.str();
  EXPECT_TRUE(Contains(text.str(), "\nstop steps=")) << text.str();
}

// `probe | head -n 1`: once head has gone, writes fail with EPIPE instead of SIGPIPE killing
// the probe, so it stops its loop and reports the failure in its exit status.
TEST(ClosedReader, AWriteToAClosedPipeFailsInsteadOfKillingTheProgram) {
  // head exits after the first line and closes the read end. PIPESTATUS[0] reports the probe's
  // status, not head's, and the echo puts it into the captured output.
  const std::string command = std::string(DRAWSTUFF_LOOP_PROBE) +
                              " -nographics -frames 100000 --lines 10 | head -n 1 >/dev/null; "
                              "echo \"status ${PIPESTATUS[0]}\"";
  const ChildResult r = RunChild({"/bin/bash", "-c", command});
  EXPECT_TRUE(Contains(r.output, "standard output failed: Broken pipe")) << r.output;
  EXPECT_TRUE(Contains(r.output, "\nstop steps=")) << r.output;
  // A failed write to standard output ends the run with status 1.
  EXPECT_TRUE(Contains(r.output, "status 1\n")) << r.output;
}

class MissingTexture : public ::testing::TestWithParam<bool> {};

TEST_P(MissingTexture, EndsTheRunWithStatus1AndAMessageNamingTheFile) {
  // An empty directory with the pid in its name, so the texture files cannot be found there.
  const fs::path dir = fs::temp_directory_path() / ("drawstuff_no_textures_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::vector<std::string> args = {"--textures", dir.string(), "-frames", "1"};
  // The parameter true keeps the window; false adds -nographics. Either way, "sky.ppm" must be
  // named and "start" must never be printed.
  if (!GetParam()) args.push_back("-nographics");
  const ChildResult r = RunChild(Probe(args));
  fs::remove_all(dir);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_TRUE(Contains(r.output, (dir / "sky.ppm").string())) << r.output;
  EXPECT_FALSE(Contains(r.output, "start")) << r.output;
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutGraphics, MissingTexture, ::testing::Bool());

TEST(NoDisplay, AWindowedRunSaysToUseNographicsOrAVirtualDisplay) {
  // Without -nographics and without a display, the run must fail with status 1, suggest
  // -nographics or xvfb-run, and never start the loop.
  const ChildResult r = RunChild(Probe({"-frames", "1"}), kNoDisplay);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_TRUE(Contains(r.output, "-nographics")) << r.output;
  EXPECT_TRUE(Contains(r.output, "xvfb-run")) << r.output;
  EXPECT_FALSE(Contains(r.output, "start")) << r.output;
}

struct RefusedCase {
  std::vector<std::string> args;
  const char* message;
};

// Lets gtest print each case as its arguments instead of as raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* out) {
  for (const std::string& a : c.args) *out << a << " ";
}

class RefusedProgram : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedProgram, EndsWithStatus2AMessageAndAUsageLineBeforeAnythingRuns) {
  const ChildResult r = RunChild(Probe(GetParam().args), kNoDisplay);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, 2) << r.output;
  // The whole output must match exactly: one message and one usage line, with nothing from the
  // loop.
  EXPECT_EQ(r.output, std::string("drawstuff: ") + GetParam().message +
                          "\nusage: drawstuff_loop_probe [options]; run \"drawstuff_loop_probe -h\" for all options\n");
}

// In the last case, entry 2 of "0:a,1;b,2:c" is "1;b", and its ';' is character 6 of the whole
// string, counting from 1.
INSTANTIATE_TEST_SUITE_P(
    Options, RefusedProgram,
    ::testing::Values(
        RefusedCase{{"-nographics", "-frames", "ten"}, "-frames needs a whole number of frames, 1 or more; got \"ten\""},
        RefusedCase{{"-nographics", "-frames", "3", "--frames", "10"}, "unknown option \"--frames\" (did you mean -frames?)"},
        RefusedCase{{"-nographics", "-frames", "3", "-frame", "10"}, "unknown option \"-frame\" (did you mean -frames?)"},
        RefusedCase{{"-nographics", "-frames", "3", "-key", "0:a"}, "unknown option \"-key\" (did you mean -keys?)"},
        RefusedCase{{"-nographics", "-frames", "3", "-sleep-ms", "3"}, "unknown option \"-sleep-ms\" (did you mean --sleep-ms?)"},
        RefusedCase{{"-nographics", "-frames", "3", "-keys", "0:a,1;b,2:c"},
                    "-keys: entry 2 \"1;b\" (character 6): expected ':' after the frame number"}));

TEST(Help, ListsTheProgramsOptionsThenTheLoops) {
  const ChildResult r = RunChild(Probe({"-h"}), kNoDisplay);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, 0);
  // The program's own options, such as --textures, must be listed before the loop's options, such
  // as -nographics, compared by position in the help text.
  EXPECT_LT(r.output.find("--textures"), r.output.find("  -nographics ")) << r.output;
  EXPECT_TRUE(Contains(r.output, "  -keys ENTRIES ")) << r.output;
}

}  // namespace
