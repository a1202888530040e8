// How a zorvik run ends, as users meet it: closed streams, files that cannot be written, a
// console nobody reads, signals, a second run in the same folder and a mistyped command line.
// Whatever the way, the logs hold whole steps only, both end at the same time, and the exit
// status says what happened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/file_text.h"
#include "tests/support/world_fixture.h"

namespace fs = std::filesystem;

namespace {

size_t LineCount(const fs::path& file) {
  const std::string text = ReadAll(file);
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// How the child is started: where its standard output and error go, and its file size limit.
struct Launch {
  int out = -1;         // descriptor for standard output; -1 leaves it closed
  fs::path err_file;     // standard error goes here
  rlim_t fsize_limit = RLIM_INFINITY;
};

// A zorvik process in `dir` (which gets a `data` folder).
pid_t StartZorvik(const fs::path& dir, const std::vector<std::string>& args, const Launch& launch) {
  std::vector<std::string> strings = {ZORVIK_PROGRAM};
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  const std::string err_file = launch.err_file.string();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // The child: only calls that are safe after fork.
  if (chdir(dir.c_str()) != 0) _exit(125);
  const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (err < 0 || dup2(err, 2) < 0) _exit(125);
  if (launch.out >= 0) {
    if (dup2(launch.out, 1) < 0) _exit(125);
  } else {
    close(1);
  }
  if (launch.fsize_limit != RLIM_INFINITY) {
    const rlimit limit = {launch.fsize_limit, launch.fsize_limit};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // As a shell starts a job in the foreground: the stop signals at their defaults, none blocked,
  // even when the tests run with SIGINT and SIGQUIT ignored (as in a background job).
  for (int stop : {SIGINT, SIGQUIT, SIGHUP, SIGTERM}) signal(stop, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Descriptors of the test process other than 0-2 stay out of the child.
  for (int fd = 3; fd < 256; ++fd) close(fd);
  execv(argv[0], argv.data());
  _exit(127);
}

// The child's wait status, or -1 after killing it when it has not ended within `seconds`.
int WaitFor(pid_t pid, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status;
}

int ExitCode(int status) { return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Waits until the movement log holds at least `steps` lines (false after 60 seconds).
bool WaitForSteps(const fs::path& dir, size_t steps) {
  for (int tries = 0; tries < 6000; ++tries) {
    if (LineCount(dir / "data/movements.txt") >= steps) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Both logs hold whole steps only and end at the same time; returns the number of steps.
size_t ExpectWholeStepsInStep(const fs::path& dir) {
  const std::string movements = ReadAll(dir / "data/movements.txt");
  const std::string scans = ReadAll(dir / "data/lasercasts.txt");
  EXPECT_TRUE(movements.empty() || movements.back() == '\n') << "the movement log ends mid-line";
  EXPECT_TRUE(scans.empty() || scans.back() == '\n') << "the scan log ends mid-line";
  const size_t steps = static_cast<size_t>(std::count(movements.begin(), movements.end(), '\n'));
  EXPECT_EQ(static_cast<size_t>(std::count(scans.begin(), scans.end(), '\n')), steps * 2592)
      << "the logs are out of step";
  std::istringstream lines(movements);
  size_t time = 0;
  for (std::string line; std::getline(lines, line); ++time) {
    EXPECT_EQ(line.substr(0, line.find('\t')), std::to_string(time)) << "movement line " << time + 1;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 8) << line;
  }
  if (steps > 0) {
    const std::string last_scan = scans.substr(scans.rfind('\n', scans.size() - 2) + 1);
    EXPECT_EQ(last_scan.substr(0, last_scan.find('\t')), std::to_string(steps - 1)) << "the logs end at other times";
  }
  return steps;
}

// A working folder with `data`, and the child's standard error in a file beside it.
struct RunFolder {
  RunFolder() { fs::create_directory(dir.path() / "data"); }
  fs::path Dir() const { return dir.path(); }
  std::string Errors() const { return ReadAll(err_file.path() / "stderr.txt"); }
  Launch To(int out) const {
    Launch launch;
    launch.out = out;
    launch.err_file = err_file.path() / "stderr.txt";
    return launch;
  }
  // Runs to the end (at most two minutes) with standard output to a file; returns the status.
  int Run(const std::vector<std::string>& args, Launch launch) {
    const int out = open((err_file.path() / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    launch.out = out;
    const pid_t pid = StartZorvik(Dir(), args, launch);
    close(out);
    return WaitFor(pid, 120);
  }
  std::string Console() const { return ReadAll(err_file.path() / "stdout.txt"); }
  TemporaryDirectory dir, err_file;
};

// Climbing never collides: every step is logged.
const std::vector<std::string> kClimb = {"-nographics", "-frames", "300", "-keys", "0:c"};
const std::vector<std::string> kLongClimb = {"-nographics", "-frames", "100000", "-keys", "0:c"};

TEST(EndingTest, ClosedStandardOutputNeverBecomesALog) {
  RunFolder run;
  // Long enough for the console report to fill stdio's buffer more than once.
  const std::vector<std::string> args = {"-nographics", "-frames", "60", "-keys", "0:c"};
  const pid_t pid = StartZorvik(run.Dir(), args, run.To(-1));
  const int status = WaitFor(pid, 120);
  EXPECT_EQ(ExitCode(status), 0) << run.Errors();
  EXPECT_EQ(ReadAll(run.Dir() / "data/movements.txt").find("time = "), std::string::npos)
      << "the console report went into the movement log";
  EXPECT_EQ(ExpectWholeStepsInStep(run.Dir()), 60u);
}

// A tmpfs of 600 KiB on a run's data folder, when this process may mount one; unmounted with
// the object.
struct SmallFilesystem {
  explicit SmallFilesystem(const fs::path& data) : at(data) {
    mounted = mount("zorvik-test", data.c_str(), "tmpfs", 0, "size=600k") == 0;
    if (!mounted) why = std::string("cannot mount a 600 KiB tmpfs here (") + std::strerror(errno) + "): needs root";
  }
  ~SmallFilesystem() {
    if (mounted) umount2(at.c_str(), MNT_DETACH);
  }
  fs::path at;
  bool mounted = false;
  std::string why;
};

TEST(EndingTest, FirstFailedLogWriteEndsTheRunWithWholeLogsAndAFailure) {
  struct Case {
    const char* what;
    const char* reason;
  };
  for (const Case& c : {Case{"file size limit", "File too large"}, Case{"/dev/full", "No space left on device"},
                        Case{"full filesystem", "No space left on device"}}) {
    SCOPED_TRACE(c.what);
    RunFolder run;
    Launch launch = run.To(-1);
    const std::string what = c.what;
    std::unique_ptr<SmallFilesystem> small;
    if (what == "file size limit") {
      launch.fsize_limit = 2 << 20;  // the world files fit; the scan log fills it after ~20 steps
    } else if (what == "/dev/full") {
      for (const char* name : {"data/movements.txt", "data/lasercasts.txt"})
        fs::create_symlink("/dev/full", run.Dir() / name);
    } else {
      small = std::make_unique<SmallFilesystem>(run.Dir() / "data");
      if (!small->mounted) {
        std::printf("[  SKIPPED ] the full filesystem case: %s\n", small->why.c_str());
        continue;
      }
    }
    const int status = run.Run(kClimb, launch);
    EXPECT_EQ(ExitCode(status), 1) << run.Errors();
    EXPECT_NE(run.Errors().find(std::string("cannot write log data/")), std::string::npos) << run.Errors();
    EXPECT_NE(run.Errors().find(c.reason), std::string::npos) << run.Errors();
    // The run ends with the step that failed: no step is reported after it.
    const std::string console = run.Console();
    size_t reported = 0;
    for (size_t at = console.find("time = "); at != std::string::npos; at = console.find("time = ", at + 1)) ++reported;
    const size_t steps = what == "/dev/full" ? 0 : ExpectWholeStepsInStep(run.Dir());
    if (what != "/dev/full") {
      EXPECT_GT(steps, 0u);
    }
    EXPECT_EQ(reported, steps + 1) << "the run went on after the failure";
  }
}

TEST(EndingTest, WorldFileThatCannotBeWrittenFailsTheRunThatStillFlies) {
  RunFolder run;
  fs::create_directory(run.Dir() / "terrain.txt");
  const int status = run.Run({"-nographics", "-frames", "5", "-keys", "0:c"}, run.To(-1));
  EXPECT_EQ(ExitCode(status), 1);
  EXPECT_NE(run.Errors().find("terrain.txt: Is a directory"), std::string::npos) << run.Errors();
  EXPECT_EQ(ExpectWholeStepsInStep(run.Dir()), 5u) << "the run goes on without the file";
  EXPECT_FALSE(ReadAll(run.Dir() / "trees.txt").empty());
}

TEST(EndingTest, ReaderThatGoesAwayEndsTheRunAsAFailureWithWholeLogs) {
  // zorvik ... | head -1
  RunFolder run;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t pid = StartZorvik(run.Dir(), {"-nographics", "-frames", "3000", "-keys", "0:c"}, run.To(fds[1]));
  close(fds[1]);
  FILE* reader = fdopen(fds[0], "r");
  char first[64] = {};
  ASSERT_NE(std::fgets(first, sizeof first, reader), nullptr);
  EXPECT_STREQ(first, "creating 3DWorld\n");
  std::fclose(reader);
  const int status = WaitFor(pid, 120);
  EXPECT_EQ(ExitCode(status), 1) << run.Errors();
  EXPECT_NE(run.Errors().find("cannot write to standard output: Broken pipe"), std::string::npos) << run.Errors();
  EXPECT_LT(ExpectWholeStepsInStep(run.Dir()), 3000u) << "the run flew on without its console";
}

TEST(EndingTest, StopSignalEndsARunBlockedOnAReaderThatStoppedReading) {
  RunFolder run;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t pid = StartZorvik(run.Dir(), kLongClimb, run.To(fds[1]));
  close(fds[1]);
  // Nobody reads: the pipe fills and zorvik waits in a console write. Wait until the logs stop
  // growing.
  ASSERT_TRUE(WaitForSteps(run.Dir(), 1));
  size_t steps = 0;
  for (int tries = 0; tries < 600; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const size_t now = LineCount(run.Dir() / "data/movements.txt");
    if (now == steps) break;
    steps = now;
  }
  kill(pid, SIGTERM);
  const int status = WaitFor(pid, 30);
  close(fds[0]);
  EXPECT_EQ(ExitCode(status), 128 + SIGTERM) << "still blocked, or not ended as a signal ends a run";
  // A step may have ended between the last look and the signal, and one more may be under way.
  EXPECT_LE(ExpectWholeStepsInStep(run.Dir()), steps + 2) << "the run went on after the signal";
}

TEST(EndingTest, StopSignalsEndTheRunWithTheirOwnStatusAndWholeLogs) {
  for (int signal : {SIGINT, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    RunFolder run;
    const int out = open("/dev/null", O_WRONLY);
    const pid_t pid = StartZorvik(run.Dir(), kLongClimb, run.To(out));
    close(out);
    ASSERT_TRUE(WaitForSteps(run.Dir(), 5));
    kill(pid, signal);
    const int status = WaitFor(pid, 30);
    EXPECT_EQ(ExitCode(status), 128 + signal);
    EXPECT_GE(ExpectWholeStepsInStep(run.Dir()), 5u);
  }
}

TEST(EndingTest, SecondRunInTheSameFolderIsRefusedAndChangesNothing) {
  RunFolder run;
  const int out = open("/dev/null", O_WRONLY);
  const pid_t first = StartZorvik(run.Dir(), kLongClimb, run.To(out));
  close(out);
  ASSERT_TRUE(WaitForSteps(run.Dir(), 3));
  std::vector<std::string> world_files;
  std::vector<fs::file_time_type> written;
  for (const char* name : {"terrain.txt", "trees.txt", "rocks.txt"}) {
    world_files.push_back(ReadAll(run.Dir() / name));
    written.push_back(fs::last_write_time(run.Dir() / name));
  }

  RunFolder second;  // only for its standard error and output files
  const std::string folder = fs::canonical(run.Dir() / "data").string();
  Launch launch = second.To(-1);
  const int out2 = open("/dev/null", O_WRONLY);
  launch.out = out2;
  const pid_t refused = StartZorvik(run.Dir(), {"-nographics", "-frames", "5", "-keys", "0:c"}, launch);
  close(out2);
  const int status = WaitFor(refused, 60);
  EXPECT_EQ(ExitCode(status), 1);
  EXPECT_NE(second.Errors().find(folder), std::string::npos) << second.Errors();
  EXPECT_NE(second.Errors().find("process " + std::to_string(first)), std::string::npos) << second.Errors();
  const char* names[] = {"terrain.txt", "trees.txt", "rocks.txt"};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(fs::last_write_time(run.Dir() / names[k]), written[k]) << names[k] << " was written again";
    EXPECT_TRUE(ReadAll(run.Dir() / names[k]) == world_files[k]) << names[k];
  }

  kill(first, SIGTERM);
  EXPECT_EQ(ExitCode(WaitFor(first, 30)), 128 + SIGTERM);
  EXPECT_GE(ExpectWholeStepsInStep(run.Dir()), 3u) << "the first run's logs, from its time 0 on";
}

TEST(EndingTest, MistypedOptionsAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    std::vector<std::string> args;
    const char* named;  // in the message
  };
  // Each has a frame ceiling of its own, so a run that ignores the mistake still ends.
  const Case cases[] = {
      {{"-nographics", "-frames", "3", "--frames", "10"}, "\"--frames\" (did you mean -frames?)"},
      {{"-nographics", "-frames", "3", "-frame", "10"}, "\"-frame\""},
      {{"-nographics", "-frames", "3", "-key", "0:."}, "\"-key\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[3]);
    RunFolder run;
    const int status = run.Run(c.args, run.To(-1));
    EXPECT_EQ(ExitCode(status), 2);
    EXPECT_NE(run.Errors().find(c.named), std::string::npos) << run.Errors();
    EXPECT_NE(run.Errors().find("usage: zorvik"), std::string::npos) << run.Errors();
    EXPECT_EQ(run.Console(), "");
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(run.Dir())) left.push_back(entry.path().string());
    EXPECT_EQ(left, std::vector<std::string>{(run.Dir() / "data").string()}) << "written before the refusal";
  }
}

TEST(EndingTest, HelpListsTheProgramsOptionsThenTheWindowsAndWritesNothing) {
  for (const char* ask : {"-h", "--help"}) {
    RunFolder run;
    const int status = run.Run({ask}, run.To(-1));
    EXPECT_EQ(ExitCode(status), 0);
    const std::string help = run.Console();
    EXPECT_EQ(help.rfind("usage: zorvik", 0), 0u) << help;
    const size_t own = help.find("  -seed"), window = help.find("  -nographics");
    EXPECT_NE(own, std::string::npos) << help;
    EXPECT_NE(window, std::string::npos) << help;
    EXPECT_LT(own, window) << "zorvik's own options come first";
    for (const char* option : {"-frames", "-keys", "-screenshot", "-trees", "-rocks", "-range-noise", "-dropout"})
      EXPECT_NE(help.find(std::string("  ") + option), std::string::npos) << option;
    EXPECT_FALSE(fs::exists(run.Dir() / "terrain.txt"));
    EXPECT_FALSE(fs::exists(run.Dir() / "data/movements.txt"));
  }
}

}  // namespace
