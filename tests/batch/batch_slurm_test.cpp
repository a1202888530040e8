// scripts/batch-slurm.sh on a real Slurm cluster: a private one-node cluster of the test's own
// (tests/batch/slurm_cluster.sh), started for each test and stopped, its folder removed, when
// the test ends however it ends. Rows are compared with the same row flown alone by the per-row
// runner, and OUTDIRs are taken over from batch.sh and handed to it.
//
// zorvik is reached through the batch tests' stand-in (fake_zorvik.sh), which notes every
// flight and fails the row FAIL_ROW; the jobs get the submitter's environment, as sbatch gives
// it by default.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/batch/folder_files.h"
#include "tests/batch/shell_command.h"
#include "tests/batch/temporary_folder.h"
#include "tests/support/file_text.h"

namespace fs = std::filesystem;
using std::chrono::seconds;

namespace {

const fs::path kSource = ZORVIK_SOURCE_DIR;
const fs::path kBuild = ZORVIK_BUILD_DIR;
const fs::path kCluster = kSource / "tests" / "batch" / "slurm_cluster.sh";
// The cluster script's exit status when one of its ports is taken.
constexpr int kPortTaken = 3;

// Checks a TCP port by binding a fresh socket to it on all addresses and closing it at once. It
// returns false if even the socket cannot be made, so the result holds only for that moment.
bool PortIsFree(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  const bool free = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return free;
}

// A one-node cluster in `folder`; its clients find it through Environment().
class LocalSlurmCluster {
 public:
  // The constructor sets at most one of why_not_ (the test is skipped) and failure_ (the test
  // fails). running_ becomes true only when the start command exits 0, and only then does the
  // destructor stop the cluster.
  explicit LocalSlurmCluster(const fs::path& folder) : folder_(folder) {
    if (geteuid() != 0) {
      why_not_ = "needs root to start a private Slurm cluster";
      return;
    }
    for (const char* program : {"/usr/sbin/munged", "/usr/sbin/slurmctld", "/usr/sbin/slurmd", "/usr/bin/sbatch"}) {
      if (!fs::exists(program)) {
        why_not_ = std::string("needs ") + program + " (Debian packages slurmctld slurmd slurm-client munge)";
        return;
      }
    }
    // Two ports of its own (the controller's and the node's), away from Slurm's usual 6817 and
    // 6818 and below the kernel's ephemeral ports, different for each test process.
    for (int attempt = 0; attempt < 20; ++attempt) {
      // Even port numbers from 12000 up to 29998, with the next odd port also needed; pid 1000
      // gives 12000 + 2000 = 14000 on the first attempt and 14262 on the second.
      const int port = 12000 + static_cast<int>((getpid() * 2 + attempt * 262) % 18000);
      if (!PortIsFree(port) || !PortIsFree(port + 1)) continue;
      // The pid is passed too, along with the folder and the first port; the script is given 60
      // seconds to bring the cluster up.
      const CommandResult started = RunCommand(ShellQuoted(kCluster.string()) + " start " + ShellQuoted(folder_.string()) + " " +
                                                   std::to_string(port) + " " + std::to_string(getpid()),
                                               seconds(60));
      if (started.status == 0) {
        running_ = true;
        return;
      }
      // Any exit status other than 0 or kPortTaken ends the attempts; the script's output is kept
      // for the assertion message.
      if (started.status != kPortTaken) {
        failure_ = "the cluster did not start:\n" + started.output;
        return;
      }
    }
    // Reached after 20 attempts that each found a port in use or got kPortTaken back.
    failure_ = "found no two free ports for the cluster";
  }
  ~LocalSlurmCluster() {
    if (running_) RunCommand(ShellQuoted(kCluster.string()) + " stop " + ShellQuoted(folder_.string()), seconds(60));
  }
  LocalSlurmCluster(const LocalSlurmCluster&) = delete;
  LocalSlurmCluster& operator=(const LocalSlurmCluster&) = delete;

  bool running() const { return running_; }
  // Why the test cannot run here (it is skipped), or why the cluster failed (it fails).
  const std::string& why_not() const { return why_not_; }
  const std::string& failure() const { return failure_; }
  // A shell assignment prefix with a trailing space, meant to be put in front of sbatch, squeue,
  // scontrol or scancel so they use this cluster's slurm.conf.
  std::string Environment() const { return "SLURM_CONF=" + ShellQuoted((folder_ / "slurm.conf").string()) + " "; }

 private:
  fs::path folder_;
  bool running_ = false;
  std::string why_not_;
  std::string failure_;
};

// Counts the lines exactly equal to `value`, for example how many flights a row name got in the
// flights log.
long Count(const std::vector<std::string>& lines, const std::string& value) { return std::count(lines.begin(), lines.end(), value); }

// Each test gets its own folder, cluster, build folder and plan path; the plan file and OUTDIR are
// filled in by the test itself.
class SlurmBatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP in SetUp skips the test body, so runs without root or the Slurm programs pass as
    // skipped rather than failing.
    if (!cluster.why_not().empty()) GTEST_SKIP() << cluster.why_not();
    ASSERT_TRUE(cluster.running()) << cluster.failure();
    fs::create_directories(build);
    // The build folder holds symlinks to the real zorvik-batch and, if it was built,
    // zorvik-export, plus a copy of fake_zorvik.sh named zorvik, which is what ZORVIK_BUILD makes
    // the scripts fly.
    fs::create_symlink(kBuild / "zorvik-batch", build / "zorvik-batch");
    if (fs::exists(kBuild / "zorvik-export")) fs::create_symlink(kBuild / "zorvik-export", build / "zorvik-export");
    fs::copy_file(kSource / "tests" / "batch" / "fake_zorvik.sh", build / "zorvik");
    fs::create_directories(plan.parent_path());
  }

  // The temporary stream is closed at the end of the statement, so the plan is written in full and
  // any earlier plan replaced before the next script runs.
  void WritePlan(const std::string& text) { std::ofstream(plan) << text; }

  std::string Environment(const std::string& extra) const {
    // `extra` comes last, after FLIGHTS_LOG and the cluster's SLURM_CONF; the whole string ends in
    // a space so a command can follow directly.
    return cluster.Environment() + "ZORVIK_BUILD=" + ShellQuoted(build.string()) + " REAL_ZORVIK=" + ShellQuoted((kBuild / "zorvik").string()) +
           " FLIGHTS_LOG=" + ShellQuoted(flights.string()) + " " + extra + " ";
  }

  // Options are appended unquoted, so several words such as "--wait" or "--array=1-5" pass
  // through; the script gets 150 seconds.
  CommandResult Slurm(const std::string& options, const std::string& extra_environment = "") const {
    return RunCommand(Environment(extra_environment) + ShellQuoted((kSource / "scripts" / "batch-slurm.sh").string()) + " " +
                          ShellQuoted(plan.string()) + " " + ShellQuoted(out.string()) + " " + options,
                      seconds(150));
  }

  // Runs batch.sh on the same plan and OUTDIR as Slurm(), so both routes share one output folder.
  CommandResult Parallel(const std::string& options, const std::string& extra_environment = "") const {
    return RunCommand(Environment(extra_environment) + ShellQuoted((kSource / "scripts" / "batch.sh").string()) + " " +
                          ShellQuoted(plan.string()) + " " + ShellQuoted(out.string()) + " " + options,
                      seconds(150));
  }

  // Flies the rows alone with the runner and the real zorvik, into `alone`, and compares.
  void ExpectRowsAsFlownAlone(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      // Uses the real build folder, not the test's, so these reference flights are not written to
      // the flights log and do not change Flights() counts.
      const CommandResult result = RunCommand("ZORVIK_BUILD=" + ShellQuoted(kBuild.string()) + " " +
                                              ShellQuoted((kSource / "scripts" / "batch-row.sh").string()) + " " + ShellQuoted(plan.string()) +
                                              " " + ShellQuoted(alone.string()) + " " + name);
      // ASSERT_EQ here returns only from this helper; the test goes on after a failed row.
      ASSERT_EQ(result.status, 0) << result.output;
      ExpectSameFolder(out / name, alone / name);
    }
  }

  // One line per flight in the order flown, each holding the row name.
  std::vector<std::string> Flights() const { return Lines(flights); }

  // What squeue lists: the jobs the cluster still holds.
  std::string Queue() const { return RunCommand(cluster.Environment() + "squeue -h -o '%i %T'", seconds(30)).output; }

  // Declared before cluster, so the folder exists when the cluster is constructed and is removed
  // only after the cluster's destructor has stopped it.
  TemporaryFolder work;
  LocalSlurmCluster cluster{work.path() / "cluster"};
  const fs::path build = work.path() / "build";
  const fs::path plan = work.path() / "plans" / "plan.csv";
  const fs::path out = work.path() / "out dir";  // a blank in the path, as people have
  const fs::path alone = work.path() / "alone";
  const fs::path flights = work.path() / "flights.log";
};

TEST_F(SlurmBatchTest, FliesEveryRowAsTheRowRunnerDoesAndWaitsForTheSummary) {
  fs::create_directories(plan.parent_path() / "keys");
  // Referenced from the plan as @keys/turns.txt, a path taken relative to the plan's own folder.
  std::ofstream(plan.parent_path() / "keys" / "turns.txt") << "0:.\n8:m\n12:.\n";
  // The rows cover defaults, a key file, quoted keys holding commas, and a row with no seed.
  WritePlan(
      "name,seed,trees,rocks,frames,keys,range_noise,dropout\n"
      "first,1,,,20,,,\n"
      "other-world,7,20,30,20,@keys/turns.txt,,\n"
      "noisy,7,,,20,\"0:/,3:v,5:,,9:m\",0.05,0.1\n"
      "today,,,,16,,,\n");
  const CommandResult result = Slurm("--wait");
  EXPECT_EQ(result.status, 0) << result.output;
  // Without multiline mode ^ matches only at the start of the output, so the array line must be
  // the very first line printed.
  EXPECT_TRUE(std::regex_search(result.output, std::regex("^job array [0-9]+: 4 of 4 rows \\(tasks 1-4\\)\n"))) << result.output;
  EXPECT_TRUE(std::regex_search(result.output, std::regex("\njob [0-9]+: the summary, once the array has ended\n"))) << result.output;
  EXPECT_NE(result.output.find("4 of 4 flights succeeded"), std::string::npos) << result.output;
  for (const char* name : {"first", "other-world", "noisy", "today"}) EXPECT_EQ(Count(Flights(), name), 1) << name;
  ExpectRowsAsFlownAlone({"first", "other-world", "noisy", "today"});

  // This cluster keeps no accounting: no times.
  const std::vector<std::string> summary = Lines(out / "summary.csv");
  // The header plus one line per row.
  ASSERT_EQ(summary.size(), 5u);
  for (size_t row = 1; row < summary.size(); ++row) {
    EXPECT_NE(summary[row].find(",ok,0,"), std::string::npos) << summary[row];
    // The last column, the time, is empty because no sacct answers on this cluster.
    EXPECT_EQ(summary[row].back(), ',') << summary[row];
  }
  if (fs::exists(kBuild / "zorvik-export")) {
    EXPECT_TRUE(fs::exists(out / "flights.png"));
  }
  EXPECT_EQ(Lines(out / "rows.txt"), (std::vector<std::string>{"first", "other-world", "noisy", "today"}));

  // Done is done, by either route.
  const CommandResult parallel = Parallel("-j 2");
  // Both routes must find the finished OUTDIR complete: the flights log stays at four and no jobs
  // are left queued.
  EXPECT_EQ(parallel.status, 0) << parallel.output;
  const CommandResult again = Slurm("--wait");
  EXPECT_EQ(again.status, 0) << again.output;
  EXPECT_NE(again.output.find("nothing to submit"), std::string::npos) << again.output;
  EXPECT_EQ(Flights().size(), 4u);
  EXPECT_EQ(Queue(), "");
}

TEST_F(SlurmBatchTest, FailedRowIsSubmittedAgainAloneWhenResumed) {
  WritePlan("name,frames\none,20\ntwo,20\nthree,20\n");
  // Row two is made to fail; its exit status file below records the code 3.
  const CommandResult failed = Slurm("--wait", "FAIL_ROW=two");
  EXPECT_EQ(failed.status, 1) << failed.output;
  EXPECT_NE(failed.output.find("2 of 3 flights succeeded"), std::string::npos) << failed.output;
  EXPECT_EQ(ReadAll(out / "two" / "exit-status.txt"), "zorvik 3\n");
  std::vector<std::string> summary = Lines(out / "summary.csv");
  ASSERT_EQ(summary.size(), 4u);
  // rfind with position 0 tests that the line starts with the given prefix.
  EXPECT_EQ(summary[1].rfind("one,ok,0,", 0), 0u) << summary[1];
  EXPECT_EQ(summary[2].rfind("two,failed,3,", 0), 0u) << summary[2];
  EXPECT_EQ(summary[3].rfind("three,ok,0,", 0), 0u) << summary[3];

  // Mended, it flies only the failed row. Where the scheduler keeps accounting (here an sacct
  // that answers 7 seconds), the row's time is the task's.
  fs::create_directories(work.path() / "bin");
  // A script that prints 7 whatever it is asked; put first on PATH, it makes the resubmitted
  // task's time 7.
  std::ofstream(work.path() / "bin" / "sacct") << "#!/bin/sh\necho 7\n";
  // owner_all gives the owner read, write and execute; the tests run as root.
  fs::permissions(work.path() / "bin" / "sacct", fs::perms::owner_all);
  // The inner "$PATH" is quoted and left for the shell running the command to expand, so the
  // normal programs stay reachable after the new folder.
  const CommandResult resumed = Slurm("--wait", "PATH=" + ShellQuoted((work.path() / "bin").string()) + ":\"$PATH\"");
  EXPECT_EQ(resumed.status, 0) << resumed.output;
  EXPECT_TRUE(std::regex_search(resumed.output, std::regex("^job array [0-9]+: 1 of 3 rows \\(tasks 2\\)\n"))) << resumed.output;
  EXPECT_NE(resumed.output.find("3 of 3 flights succeeded"), std::string::npos) << resumed.output;
  const std::vector<std::string> flown = Flights();
  // Three first flights plus the one retry of two, which must be the last one flown.
  EXPECT_EQ(flown.size(), 4u);
  EXPECT_EQ(Count(flown, "two"), 2);
  EXPECT_EQ(flown.back(), "two");
  summary = Lines(out / "summary.csv");
  ASSERT_EQ(summary.size(), 4u);
  // Row one keeps its empty time: the sacct answer only applies to the task flown on the resumed
  // call.
  EXPECT_EQ(summary[1].substr(summary[1].size() - 1), ",") << summary[1];
  EXPECT_EQ(summary[2].rfind("two,ok,0,", 0), 0u) << summary[2];
  EXPECT_EQ(summary[2].substr(summary[2].size() - 2), ",7") << summary[2];
  ExpectRowsAsFlownAlone({"one", "two", "three"});
}

TEST_F(SlurmBatchTest, OutdirIsTakenOverFromBatchShAndFinishedThere) {
  WritePlan("name,frames\none,20\ntwo,20\nthree,20\n");
  // batch.sh leaves one and three done and two failed; the Slurm call must then submit only task
  // 2.
  const CommandResult failed = Parallel("-j 2", "FAIL_ROW=two");
  EXPECT_EQ(failed.status, 1) << failed.output;
  const CommandResult finished = Slurm("--wait");
  EXPECT_EQ(finished.status, 0) << finished.output;
  EXPECT_TRUE(std::regex_search(finished.output, std::regex("^job array [0-9]+: 1 of 3 rows \\(tasks 2\\)\n"))) << finished.output;
  EXPECT_EQ(Flights().size(), 4u);
  EXPECT_EQ(Flights().back(), "two");
  // The rows batch.sh flew keep their times from GNU parallel's job log.
  const std::vector<std::string> summary = Lines(out / "summary.csv");
  ASSERT_EQ(summary.size(), 4u);
  EXPECT_TRUE(std::regex_match(summary[1], std::regex("one,ok,0,.*,[0-9]+\\.[0-9]+"))) << summary[1];
  // Row two, flown by the Slurm task without sacct, has an empty time.
  EXPECT_TRUE(std::regex_match(summary[2], std::regex("two,ok,0,.*,"))) << summary[2];
  ExpectRowsAsFlownAlone({"one", "two", "three"});
}

// batch.sh flies into an OUTDIR whose jobs are still queued: the tasks, once they run, find
// their rows finished and leave them as they are.
TEST_F(SlurmBatchTest, QueuedTaskSkipsTheRowBatchShFinishedMeanwhile) {
  WritePlan("name,frames\none,20\ntwo,20\n");
  // --hold submits the jobs held, so batch.sh can fly both rows before any task runs.
  const CommandResult held = Slurm("--hold");
  ASSERT_EQ(held.status, 0) << held.output;
  const CommandResult parallel = Parallel("-j 2");
  EXPECT_EQ(parallel.status, 0) << parallel.output;
  // Two ids: the job array first, then the summary job, which is how the output files below are
  // named.
  const std::vector<std::string> ids = Lines(out / "slurm.jobs" / "ids.txt");
  ASSERT_EQ(ids.size(), 2u);
  const CommandResult released = RunCommand(cluster.Environment() + "scontrol release " + ids[0] + "," + ids[1], seconds(30));
  ASSERT_EQ(released.status, 0) << released.output;
  const auto deadline = std::chrono::steady_clock::now() + seconds(60);
  while (!Queue().empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_EQ(Queue(), "");

  // Only batch.sh's two flights: both released tasks flew nothing.
  EXPECT_EQ(Flights().size(), 2u);
  EXPECT_EQ(Lines(out / "joblog.txt").size(), 3u);  // the header and batch.sh's two rows
  for (const char* task : {"_1.txt", "_2.txt"}) {
    // Each array task writes its output to <array id>_<task>.txt in slurm.jobs.
    const std::string output = ReadAll(out / "slurm.jobs" / (ids[0] + task));
    EXPECT_NE(output.find("finished already"), std::string::npos) << output;
  }
  EXPECT_NE(ReadAll(out / "slurm.jobs" / (ids[1] + ".txt")).find("2 of 2 flights succeeded"), std::string::npos);
  // at throws if the summary has fewer than three lines, which gtest reports as a failure.
  EXPECT_TRUE(std::regex_match(Lines(out / "summary.csv").at(2), std::regex("two,ok,0,.*,[0-9]+\\.[0-9]+")));
}

// scancel, as a user or the time limit ends a task: the row stays unfinished, and the next call
// flies it alone.
TEST_F(SlurmBatchTest, CancelledTaskLeavesItsRowToTheNextCall) {
  WritePlan("name,frames\none,20\ntwo,20\nthree,20\n");
  const fs::path hold = work.path() / "hold";
  fs::create_directories(hold);
  // Row two gets HOLD_ROW and HOLD_DIR; the test then waits for a "started" file in that folder
  // before cancelling.
  const std::string holding = "HOLD_ROW=two HOLD_DIR=" + ShellQuoted(hold.string());
  // Submitted without --wait, so the call returns once the jobs are queued.
  const CommandResult submitted = Slurm("", holding);
  ASSERT_EQ(submitted.status, 0) << submitted.output;
  const std::vector<std::string> ids = Lines(out / "slurm.jobs" / "ids.txt");
  ASSERT_EQ(ids.size(), 2u);
  auto deadline = std::chrono::steady_clock::now() + seconds(60);
  while (!fs::exists(hold / "started") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(fs::exists(hold / "started"));
  // Cancels only task 2 of the array, the one flying row two.
  ASSERT_EQ(RunCommand(cluster.Environment() + "scancel " + ids[0] + "_2", seconds(30)).status, 0);
  deadline = std::chrono::steady_clock::now() + seconds(90);
  while (!Queue().empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_EQ(Queue(), "");
  // The cancelled row leaves no row folder behind, and the summary lists it as not run.
  EXPECT_FALSE(fs::exists(out / "two"));
  std::vector<std::string> summary = Lines(out / "summary.csv");
  ASSERT_EQ(summary.size(), 4u);
  EXPECT_EQ(summary[2].rfind("two,not run,", 0), 0u) << summary[2];

  // Created before resuming so the second flight of row two is not held up the same way.
  fs::create_directory(hold / "go");
  const CommandResult resumed = Slurm("--wait", holding);
  EXPECT_EQ(resumed.status, 0) << resumed.output;
  EXPECT_TRUE(std::regex_search(resumed.output, std::regex("^job array [0-9]+: 1 of 3 rows \\(tasks 2\\)\n"))) << resumed.output;
  EXPECT_EQ(Count(Flights(), "two"), 2);
  // No partial folder for the row may remain after it is flown again.
  EXPECT_FALSE(fs::exists(out / ".two.partial"));
  ExpectRowsAsFlownAlone({"two"});
}

TEST_F(SlurmBatchTest, RefusalsSubmitNothing) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"name,seed,frames\na,1,20\nb,99999999999,20\n", "plan.csv:3:3: seed: \"99999999999\""},
      {"name,frames,wind\na,20,3\n", "plan.csv:1:13: unknown column \"wind\""},
  };
  for (const auto& [text, message] : cases) {
    WritePlan(text);
    const CommandResult result = Slurm("--wait");
    EXPECT_EQ(result.status, 2) << text << result.output;
    EXPECT_NE(result.output.find(message), std::string::npos) << result.output;
    // A refused plan must not even create OUTDIR.
    EXPECT_FALSE(fs::exists(out)) << text;
  }
  WritePlan("name,frames\none,20\n");
  // The job array's range is the script's own, so a user's --array is refused with status 2 and
  // nothing reaches the queue.
  const CommandResult array = Slurm("--array=1-5");
  EXPECT_EQ(array.status, 2) << array.output;
  EXPECT_NE(array.output.find("are this script's to set"), std::string::npos) << array.output;
  EXPECT_EQ(Queue(), "");

  // Held in the queue, the jobs of one call keep a second from submitting.
  const CommandResult held = Slurm("--hold");
  ASSERT_EQ(held.status, 0) << held.output;
  const std::vector<std::string> ids = Lines(out / "slurm.jobs" / "ids.txt");
  ASSERT_EQ(ids.size(), 2u);
  // The held jobs stay in the queue until the cluster is stopped at teardown, so both later calls
  // see them.
  const CommandResult queued = Slurm("--wait");
  EXPECT_EQ(queued.status, 2) << queued.output;
  EXPECT_NE(queued.output.find("still queued or running (Slurm jobs " + ids[0] + " " + ids[1] + ")"), std::string::npos) << queued.output;
  // Changing frames makes it a different plan, which this OUTDIR refuses on its own message.
  WritePlan("name,frames\none,21\n");
  const CommandResult other = Slurm("--wait");
  EXPECT_EQ(other.status, 2) << other.output;
  EXPECT_NE(other.output.find("holds the flights of another plan"), std::string::npos) << other.output;
  EXPECT_EQ(Lines(out / "slurm.jobs" / "ids.txt").size(), 2u);
  // Nothing was ever flown in this test, since every job submitted stayed held.
  EXPECT_TRUE(Flights().empty());
}

}  // namespace
