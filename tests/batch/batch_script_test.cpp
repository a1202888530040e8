// scripts/batch.sh and scripts/batch-row.sh as users run them: real plans, the real zorvik
// through GNU parallel, batches stopped and resumed, rows compared with the same row flown alone.
//
// zorvik is reached through a stand-in (fake_zorvik.sh) that notes every flight and can hold
// one row back or fail one, then runs the real program with the same options.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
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

// Paths fixed at build time: the scripts and fake_zorvik.sh come from the source tree, the real
// programs from the build tree.
const fs::path kSource = ZORVIK_SOURCE_DIR;
const fs::path kBuild = ZORVIK_BUILD_DIR;

// Lines exactly equal to `value`. A row's flights are counted this way, since the flights log
// holds one row name per line.
long Count(const std::vector<std::string>& lines, const std::string& value) { return std::count(lines.begin(), lines.end(), value); }

// Each test gets a fresh folder whose build folder holds fake_zorvik.sh as zorvik, with links to
// the real batch tools. batch.sh is pointed at it through ZORVIK_BUILD.
class BatchScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(build);
    fs::create_symlink(kBuild / "zorvik-batch", build / "zorvik-batch");
    // zorvik-export is linked only when it was built; the tests look for its pictures only in that
    // case.
    if (fs::exists(kBuild / "zorvik-export")) fs::create_symlink(kBuild / "zorvik-export", build / "zorvik-export");
    fs::copy_file(kSource / "tests" / "batch" / "fake_zorvik.sh", build / "zorvik");
    // The held row announces itself by creating hold/started and runs on only once the test
    // creates hold/go.
    fs::create_directories(hold);
  }

  // std::ofstream does not create folders, which is why each test first creates the plan's folder.
  void WritePlan(const std::string& text) { std::ofstream(plan) << text; }

  // The environment the stand-in reads, and where the build is.
  std::string Environment(const std::string& extra = "") const {
    // Paths are shell-quoted because OUTDIR contains a blank. `extra` goes in unquoted, so callers
    // pass whole assignments such as HOLD_ROW=noisy.
    return "ZORVIK_BUILD=" + ShellQuoted(build.string()) + " REAL_ZORVIK=" + ShellQuoted((kBuild / "zorvik").string()) +
           " FLIGHTS_LOG=" + ShellQuoted(flights.string()) + " HOLD_DIR=" + ShellQuoted(hold.string()) + " " + extra + " ";
  }

  std::string BatchCommand(const std::string& parallel_options, const std::string& extra_environment = "") const {
    // The options that follow OUTDIR reach GNU parallel, for example -j 2 or --sshloginfile; an
    // empty string adds none.
    return Environment(extra_environment) + ShellQuoted((kSource / "scripts" / "batch.sh").string()) + " " + ShellQuoted(plan.string()) + " " +
           ShellQuoted(out.string()) + " " + parallel_options;
  }

  // Flies every row of the plan alone with the runner and the real zorvik, into `alone`.
  void FlyRowsAlone(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      // ZORVIK_BUILD is the real build here, not the fixture's, so these reference folders come
      // from the real zorvik alone.
      const CommandResult result = RunCommand("ZORVIK_BUILD=" + ShellQuoted(kBuild.string()) + " " +
                                              ShellQuoted((kSource / "scripts" / "batch-row.sh").string()) + " " + ShellQuoted(plan.string()) +
                                              " " + ShellQuoted(alone.string()) + " " + name);
      // An ASSERT in a helper returns only from the helper; the test that called it goes on.
      ASSERT_EQ(result.status, 0) << result.output;
    }
  }

  std::vector<std::string> Flights() const { return Lines(flights); }

  // Must stay first: the path members below are initialised from it, in declaration order.
  TemporaryFolder work;
  const fs::path build = work.path() / "build";
  const fs::path plan = work.path() / "plans" / "plan.csv";
  const fs::path out = work.path() / "out dir";  // a blank in the path, as people have
  const fs::path alone = work.path() / "alone";
  const fs::path flights = work.path() / "flights.log";
  const fs::path hold = work.path() / "hold";
};

// Each bad plan must give status 2 and a plan.csv:line:column message before OUTDIR exists or any
// row flies. For example, in "b,99999999999" the seed cell begins at column 3, after "b" and the
// comma.
TEST_F(BatchScriptTest, RefusedPlanRunsNothing) {
  fs::create_directories(plan.parent_path());
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"name,seed,frames\na,1,20\nb,99999999999,20\n", "plan.csv:3:3: seed: \"99999999999\""},
      {"name,frames\na,20\na,30\n", "plan.csv:3:1: name: \"a\" is already the name of the row on line 2"},
      {"name,frames,wind\na,20,3\n", "plan.csv:1:13: unknown column \"wind\""},
      {"name,frames\na,20\nb,\"20\n", "plan.csv:3:3: the double quote that opens this cell is never closed"},
  };
  // The cases share `out` and the flights log, so each case relies on the ones before it leaving
  // both absent or empty.
  for (const auto& [text, message] : cases) {
    WritePlan(text);
    const CommandResult result = RunCommand(BatchCommand("-j 2"), seconds(120));
    EXPECT_EQ(result.status, 2) << text << result.output;
    EXPECT_NE(result.output.find(message), std::string::npos) << result.output;
    EXPECT_FALSE(fs::exists(out)) << text;
    EXPECT_TRUE(Flights().empty()) << text;
  }
}

// SIGINT to the batch's process group, as Ctrl-C sends it; SIGTERM, as `kill %1` sends it;
// SIGKILL, as when the machine's memory runs out: parallel then leaves its running rows behind,
// flying on with no one waiting.
class StoppedBatchTest : public BatchScriptTest, public ::testing::WithParamInterface<int> {};

TEST_P(StoppedBatchTest, ResumesOnlyUnfinishedRowsAndEveryRowMatchesItsRowFlownAlone) {
  const int signal = GetParam();
  fs::create_directories(plan.parent_path() / "keys");
  std::ofstream(plan.parent_path() / "keys" / "turns.txt") << "0:.\n8:m\n12:.\n";
  // Row noisy's keys cell is quoted because it contains commas; other-world's keys come from
  // keys/turns.txt, named relative to the plan's folder.
  WritePlan(
      "name,seed,trees,rocks,frames,keys,range_noise,dropout\n"
      "first,1,,,24,,,\n"
      "other-world,7,20,30,20,@keys/turns.txt,,\n"
      "noisy,7,,,30,\"0:/,3:v,5:,,9:m\",0.05,0.1\n"
      "today,,,,16,,,\n");

  // Two at a time; "noisy" is held back until the others are done, then the batch is stopped.
  const fs::path log = work.path() / "batch.txt";
  const pid_t batch = StartCommand(BatchCommand("-j 2", "HOLD_ROW=noisy"), log);
  const auto deadline = std::chrono::steady_clock::now() + seconds(180);
  // Waits for the held row to start and for the job log to reach four lines: parallel's header
  // plus the three rows let through, hence 5 - 1 below.
  while (!(fs::exists(hold / "started") && Lines(out / "joblog.txt").size() == 4) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(fs::exists(hold / "started")) << ReadAll(log);
  ASSERT_EQ(Lines(out / "joblog.txt").size(), 5u - 1u) << ReadAll(log);
  // A negative pid sends the signal to the whole process group, so parallel and the rows receive
  // it as well as batch.sh.
  kill(-batch, signal);
  // The expected status is 128 + signal, as a shell reports a process ended by a signal.
  EXPECT_EQ(WaitCommand(batch, seconds(60)), 128 + signal) << ReadAll(log);
  EXPECT_FALSE(fs::exists(out / "noisy"));
  // SIGKILL allows no summary to be written. With the other two signals, the fourth line (header,
  // then rows in plan order) shows noisy as not run.
  if (signal != SIGKILL) {
    const std::vector<std::string> stopped = Lines(out / "summary.csv");
    ASSERT_EQ(stopped.size(), 5u);
    EXPECT_EQ(stopped[3].rfind("noisy,not run,", 0), 0u) << stopped[3];
  }

  // Called again, it flies only the row it did not finish (after the one left behind, if any:
  // two runners of a row take turns).
  fs::create_directory(hold / "go");
  const CommandResult resumed = RunCommand(BatchCommand("-j 2", "HOLD_ROW=noisy"));
  EXPECT_EQ(resumed.status, 0) << resumed.output;
  EXPECT_NE(resumed.output.find("4 of 4 flights succeeded"), std::string::npos) << resumed.output;
  const std::vector<std::string> flown = Flights();
  EXPECT_EQ(Count(flown, "first"), 1);
  EXPECT_EQ(Count(flown, "other-world"), 1);
  EXPECT_EQ(Count(flown, "today"), 1);
  // Twice: once when stopped while held, once when resumed. Every finished row flew exactly once,
  // so the resume skipped them all.
  EXPECT_EQ(Count(flown, "noisy"), 2);
  EXPECT_FALSE(fs::exists(out / ".noisy.partial"));

  const std::vector<std::string> summary = Lines(out / "summary.csv");
  ASSERT_EQ(summary.size(), 5u);
  // Each row line must show ok with exit status 0.
  for (size_t row = 1; row < summary.size(); ++row) EXPECT_NE(summary[row].find(",ok,0,"), std::string::npos) << summary[row];
  if (fs::exists(kBuild / "zorvik-export")) {
    EXPECT_TRUE(fs::exists(out / "flights.png"));
    EXPECT_TRUE(fs::exists(out / "first" / "flight.png"));
  }

  // A third call has nothing left to fly.
  const CommandResult again = RunCommand(BatchCommand("-j 2"));
  EXPECT_EQ(again.status, 0) << again.output;
  EXPECT_EQ(Flights().size(), flown.size());

  FlyRowsAlone({"first", "other-world", "noisy", "today"});
  // Flying under parallel, stopped and resumed must leave each row's folder the same as flying it
  // alone.
  for (const char* name : {"first", "other-world", "noisy", "today"}) ExpectSameFolder(out / name, alone / name);
  EXPECT_NE(ReadAll(out / "first" / "data" / "movements.txt"), ReadAll(out / "today" / "data" / "movements.txt"));
  // The cells reached zorvik: counts, seeds, noise and the keys file's entries.
  EXPECT_EQ(Lines(out / "other-world" / "trees.txt").size(), 20u);
  EXPECT_EQ(Lines(out / "other-world" / "rocks.txt").size(), 30u);
  EXPECT_NE(ReadAll(out / "other-world" / "terrain.txt"), ReadAll(out / "first" / "terrain.txt"));
  const std::string run = ReadAll(out / "noisy" / "run.json");
  EXPECT_NE(run.find("\"seed\": 7"), std::string::npos) << run;
  EXPECT_NE(run.find("\"range_noise\": 0.05"), std::string::npos) << run;
  EXPECT_NE(run.find("\"dropout\": 0.1"), std::string::npos) << run;
  // The keys file's text appears in run.json as a JSON string; "\\n" in the C++ literal is JSON's
  // \n.
  EXPECT_NE(ReadAll(out / "other-world" / "run.json").find("\"keys\": \"0:.\\n8:m\\n12:.\\n\""), std::string::npos)
      << ReadAll(out / "other-world" / "run.json");
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedBatchTest, ::testing::Values(SIGINT, SIGTERM, SIGKILL),
                         [](const ::testing::TestParamInfo<int>& signal_info) {
                           // Suffixes the test names with Int, Term and Kill, because gtest takes
                           // no other characters there.
                           return signal_info.param == SIGINT ? "Int" : signal_info.param == SIGTERM ? "Term" : "Kill";
                         });

// kill -KILL of batch.sh alone, as a user or a job scheduler ends it: GNU parallel and the row
// under way live on. No row may start after the kill, and a batch called again on the same
// OUTDIR must not fly into it while that row still does (it waits, or refuses).
TEST_F(BatchScriptTest, BatchKilledOutrightStartsNoMoreRowsAndIsNotResumedUnderItsRows) {
  fs::create_directories(plan.parent_path());
  WritePlan("name,frames\none,12\ntwo,12\nthree,12\n");
  const fs::path log = work.path() / "batch.txt";
  // exec: the process started is batch.sh itself, and only it is killed.
  const pid_t batch = StartCommand("exec env " + BatchCommand("-j 1", "HOLD_ROW=one"), log);
  const auto deadline = std::chrono::steady_clock::now() + seconds(120);
  while (!fs::exists(hold / "started") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(fs::exists(hold / "started")) << ReadAll(log);
  // No minus sign: only batch.sh dies, and GNU parallel and held row one live on.
  kill(batch, SIGKILL);
  EXPECT_EQ(WaitCommand(batch, seconds(60)), 128 + SIGKILL);

  const fs::path resumed_log = work.path() / "resumed.txt";
  const pid_t resumed = StartCommand(BatchCommand("-j 1"), resumed_log);
  // For three seconds the new batch must fly nothing while row one is still flying into OUTDIR.
  std::this_thread::sleep_for(seconds(3));
  EXPECT_EQ(Flights(), std::vector<std::string>{"one"}) << ReadAll(resumed_log);

  // Row "one" ends; the killed batch starts nothing after it.
  fs::create_directory(hold / "go");
  int status = WaitCommand(resumed, seconds(180));
  // Two outcomes are accepted. Status 2 means the new batch refused and named OUTDIR; the test
  // then waits for the orphaned parallel to log row one, checks that nothing else started, and
  // calls again. Otherwise the new batch waited and flew the rest itself.
  if (status == 2) {
    EXPECT_NE(ReadAll(resumed_log).find(out.string()), std::string::npos) << ReadAll(resumed_log);
    while (Lines(out / "joblog.txt").size() < 2 && std::chrono::steady_clock::now() < deadline + seconds(60)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(seconds(2));
    EXPECT_EQ(Flights(), std::vector<std::string>{"one"});
    status = RunCommand(BatchCommand("-j 1")).status;
  } else {
    EXPECT_NE(ReadAll(resumed_log).find("waiting for the rows still flying into"), std::string::npos) << ReadAll(resumed_log);
  }
  EXPECT_EQ(status, 0) << ReadAll(resumed_log);
  // Either way each row flies once, in plan order.
  EXPECT_EQ(Flights(), (std::vector<std::string>{"one", "two", "three"})) << ReadAll(log) << ReadAll(resumed_log);
  const std::vector<std::string> job_log = Lines(out / "joblog.txt");
  // A header and three rows, with no blank line left by the killed run.
  EXPECT_EQ(job_log.size(), 4u) << ReadAll(out / "joblog.txt");
  EXPECT_EQ(Count(job_log, ""), 0) << ReadAll(out / "joblog.txt");
  const std::vector<std::string> summary = Lines(out / "summary.csv");
  ASSERT_EQ(summary.size(), 4u);
  for (size_t row = 1; row < summary.size(); ++row) EXPECT_NE(summary[row].find(",ok,0,"), std::string::npos) << summary[row];
}

// A row flown by hand (or by a scheduler) into OUTDIR: a batch started meanwhile waits for it
// before it puts its plan there or starts a row.
TEST_F(BatchScriptTest, BatchWaitsForARowRunByHandIntoItsOutdir) {
  fs::create_directories(plan.parent_path());
  WritePlan("name,frames\none,12\ntwo,12\n");
  const fs::path row_log = work.path() / "row.txt";
  // batch-row.sh is started directly with HOLD_ROW=one, so this row holds at the same point a
  // batch's row would.
  const pid_t row = StartCommand(Environment("HOLD_ROW=one") + ShellQuoted((kSource / "scripts" / "batch-row.sh").string()) + " " +
                                     ShellQuoted(plan.string()) + " " + ShellQuoted(out.string()) + " one",
                                 row_log);
  const auto deadline = std::chrono::steady_clock::now() + seconds(120);
  while (!fs::exists(hold / "started") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(fs::exists(hold / "started")) << ReadAll(row_log);

  const fs::path log = work.path() / "batch.txt";
  const pid_t batch = StartCommand(BatchCommand("-j 1"), log);
  // Uses the same deadline as the wait for the row to start.
  while (ReadAll(log).find("waiting for the rows still flying into") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_NE(ReadAll(log).find("waiting for the rows still flying into"), std::string::npos) << ReadAll(log);
  // OUTDIR has no plan.csv yet: the batch waits before writing its plan there.
  EXPECT_FALSE(fs::exists(out / "plan.csv"));
  EXPECT_EQ(Flights(), std::vector<std::string>{"one"});

  fs::create_directory(hold / "go");
  EXPECT_EQ(WaitCommand(row, seconds(120)), 0) << ReadAll(row_log);
  EXPECT_EQ(WaitCommand(batch, seconds(120)), 0) << ReadAll(log);
  // The row flown by hand is not in the job log, so the batch flies it too, after it.
  EXPECT_EQ(Flights(), (std::vector<std::string>{"one", "one", "two"}));
}

// Plans that are not regular files: refused at once, before anything is read or written.
TEST_F(BatchScriptTest, PlanThatIsNotARegularFileIsRefusedAtOnce) {
  fs::create_directories(plan.parent_path());
  // A named pipe at the plan's path: reading it would block, so only a refusal before any read
  // ends within 20 seconds.
  ASSERT_EQ(mkfifo(plan.c_str(), 0600), 0);
  const std::vector<std::pair<fs::path, std::string>> cases = {
      {"/dev/zero", "/dev/zero: the plan is not a regular file"},
      {plan, "plan.csv: the plan is not a regular file"},
      {plan.parent_path(), "plans: the plan is a directory"},
  };
  for (const auto& [path, message] : cases) {
    const CommandResult check = RunCommand(ShellQuoted(ZORVIK_BATCH) + " check " + ShellQuoted(path.string()), seconds(20));
    EXPECT_EQ(check.status, 2) << path << check.output;
    EXPECT_NE(check.output.find(message), std::string::npos) << check.output;
  }
  const CommandResult batch = RunCommand(BatchCommand("-j 1"), seconds(60));
  EXPECT_EQ(batch.status, 2) << batch.output;
  // batch.sh refuses the pipe the same way, with status 2 and no OUTDIR.
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(BatchScriptTest, HangupFinishesTheRowsUnderWayAndStartsNoMore) {
  fs::create_directories(plan.parent_path());
  WritePlan("name,frames\none,12\ntwo,12\nthree,12\n");
  const fs::path log = work.path() / "batch.txt";
  const pid_t batch = StartCommand(BatchCommand("-j 1", "HOLD_ROW=one"), log);
  const auto deadline = std::chrono::steady_clock::now() + seconds(120);
  while (!fs::exists(hold / "started") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(fs::exists(hold / "started")) << ReadAll(log);
  // SIGHUP goes to batch.sh alone, not to its process group.
  kill(batch, SIGHUP);
  // Waits for GNU parallel's notice that it stops starting rows, and only then releases row one.
  while (ReadAll(log).find("No new jobs will be started") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  fs::create_directory(hold / "go");
  // Status 1, not 128 + SIGHUP: the batch ends normally once row one is done, with rows left
  // unrun.
  EXPECT_EQ(WaitCommand(batch, seconds(120)), 1) << ReadAll(log);
  const std::vector<std::string> summary = Lines(out / "summary.csv");
  ASSERT_EQ(summary.size(), 4u);
  EXPECT_EQ(summary[1].rfind("one,ok,0,", 0), 0u) << summary[1];
  // Rows left by the hangup are listed as not run, which a resumed batch flies.
  EXPECT_EQ(summary[2].rfind("two,not run,", 0), 0u) << summary[2];
  EXPECT_EQ(Flights(), std::vector<std::string>{"one"});

  const CommandResult resumed = RunCommand(BatchCommand("-j 1"));
  EXPECT_EQ(resumed.status, 0) << resumed.output;
  EXPECT_EQ(Flights(), (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(BatchScriptTest, FailingRowDoesNotStopTheOthersAndIsFlownAgainWhenResumed) {
  fs::create_directories(plan.parent_path());
  WritePlan("name,frames\none,12\ntwo,12\nthree,12\n");
  // FAIL_ROW makes row two fail; the expectations below show exit status 3 and "failing on
  // purpose" on its error output.
  const CommandResult failed = RunCommand(BatchCommand("-j 1", "FAIL_ROW=two"));
  // One failed row gives status 1, but rows one and three still fly.
  EXPECT_EQ(failed.status, 1) << failed.output;
  EXPECT_EQ(ReadAll(out / "two" / "exit-status.txt"), "zorvik 3\n");
  EXPECT_EQ(ReadAll(out / "two" / "errors.txt"), "failing on purpose\n");
  const std::vector<std::string> summary = Lines(out / "summary.csv");
  ASSERT_EQ(summary.size(), 4u);
  EXPECT_EQ(summary[1].rfind("one,ok,0,", 0), 0u) << summary[1];
  EXPECT_EQ(summary[2].rfind("two,failed,3,", 0), 0u) << summary[2];
  EXPECT_EQ(summary[3].rfind("three,ok,0,", 0), 0u) << summary[3];

  // Resumed, only the failed row flies again; once it succeeds, the batch does.
  const CommandResult resumed = RunCommand(BatchCommand("-j 1"));
  EXPECT_EQ(resumed.status, 0) << resumed.output;
  EXPECT_EQ(Flights(), (std::vector<std::string>{"one", "two", "three", "two"}));
  // rfind(prefix, 0) == 0 tests that the text starts with the prefix.
  EXPECT_EQ(ReadAll(out / "two" / "exit-status.txt").rfind("zorvik 0\n", 0), 0u);
}

TEST_F(BatchScriptTest, OutdirOfAnotherPlanOrOfABatchUnderWayIsRefused) {
  fs::create_directories(plan.parent_path());
  WritePlan("name,frames\none,12\n");
  ASSERT_EQ(RunCommand(BatchCommand("")).status, 0);
  // Changing frames from 12 to 13 makes it a different plan, so the OUTDIR filled by the first
  // call refuses it with status 2.
  WritePlan("name,frames\none,13\n");
  const CommandResult changed = RunCommand(BatchCommand(""));
  EXPECT_EQ(changed.status, 2);
  EXPECT_NE(changed.output.find("holds the flights of another plan"), std::string::npos) << changed.output;

  WritePlan("name,frames\none,12\n");
  // flock holds OUTDIR's .batch.lock while the batch runs under it, so the batch finds the lock
  // taken, as if another batch were running.
  const CommandResult busy =
      RunCommand("flock " + ShellQuoted((out / ".batch.lock").string()) + " bash -c " + ShellQuoted(BatchCommand("")));
  EXPECT_EQ(busy.status, 2);
  EXPECT_NE(busy.output.find("another batch is flying into"), std::string::npos) << busy.output;
  // Only the first call flew anything.
  EXPECT_EQ(Flights().size(), 1u);
}

TEST_F(BatchScriptTest, RunnerFliesOnlyRowsOfTheCheckedPlan) {
  fs::create_directories(plan.parent_path());
  WritePlan("name,frames\none,12\n");
  // A row missing from the plan, a name that climbs out of OUTDIR, and an empty name: each is
  // refused with status 2 before anything is written.
  for (const char* name : {"two", "../one", ""}) {
    const CommandResult result = RunCommand(Environment() + ShellQuoted((kSource / "scripts" / "batch-row.sh").string()) + " " +
                                            ShellQuoted(plan.string()) + " " + ShellQuoted(out.string()) + " " + ShellQuoted(name));
    EXPECT_EQ(result.status, 2) << name;
    EXPECT_NE(result.output.find("no row named"), std::string::npos) << result.output;
  }
  EXPECT_FALSE(fs::exists(out));
  EXPECT_TRUE(Flights().empty());
}

TEST_F(BatchScriptTest, RowsWithAPathOrASurveyFlyThemWithTheRealZorvik) {
  fs::create_directories(plan.parent_path());
  std::ofstream(plan.parent_path() / "hop.txt") << "6 0 4.5\n6 6 5\n";
  // hop's path is a file named relative to the plan; lawn's survey cell is quoted because it holds
  // commas.
  WritePlan("name,path,survey\nhop,hop.txt,\nlawn,,\"-6,-6,6,6,6,6\"\n");
  FlyRowsAlone({"hop", "lawn"});
  const fs::path hop = alone / "hop", lawn = alone / "lawn";
  // The first 9 characters are "zorvik 0" and its newline.
  EXPECT_EQ(ReadAll(hop / "exit-status.txt").substr(0, 9), "zorvik 0\n");
  EXPECT_EQ(ReadAll(hop / "waypoints.txt"), "6 0 4.5\n6 6 5\n");
  // Rows that fly a path or a survey get no keys file.
  EXPECT_FALSE(fs::exists(hop / "keys.txt"));
  EXPECT_NE(ReadAll(hop / "errors.txt").find("zorvik: waypoint 2 of 2 (6, 6, 5) reached"), std::string::npos)
      << ReadAll(hop / "errors.txt");
  EXPECT_NE(ReadAll(hop / "run.json").find("\"path\": [[6, 0, 4.5], [6, 6, 5]],"), std::string::npos);
  EXPECT_EQ(ReadAll(lawn / "exit-status.txt").substr(0, 9), "zorvik 0\n");
  EXPECT_FALSE(fs::exists(lawn / "waypoints.txt"));
  EXPECT_FALSE(fs::exists(lawn / "keys.txt"));
  // The expected lawn path goes back and forth along x at y = -6, 0 and 6, with 6 as its third
  // coordinate throughout.
  EXPECT_EQ(ReadAll(lawn / "path.txt"), "# -survey -6,-6,6,6,6,6\n-6 -6 6\n6 -6 6\n6 0 6\n-6 0 6\n-6 6 6\n6 6 6\n");
}

// The scene's files reach zorvik by their full paths from OUTDIR's plan, however the batch is
// called; zorvik here is a stand-in that notes its options, so that this holds for any zorvik.
TEST_F(BatchScriptTest, RowsWithTheirOwnSceneNameItsFilesByTheirFullPaths) {
  const fs::path site = plan.parent_path() / "site files";  // a blank in the path, as people have
  fs::create_directories(site);
  std::ofstream(site / "dem.tif") << "a raster";
  std::ofstream(site / "objects.json") << R"({"objects": []})";
  const fs::path recorder = work.path() / "record-options.sh";
  // Writes its arguments one per line into options.txt in its working directory. The test finds
  // that file in each row's folder, so each row runs in its own folder.
  std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > options.txt\n";
  fs::permissions(recorder, fs::perms::owner_all);
  fs::remove(build / "zorvik-export");
  WritePlan("name,terrain,objects,trees\nboth,site files/dem.tif,site files/objects.json,1500\nobjects,,site files/objects.json,\nneither,,,\n");
  // This REAL_ZORVIK comes after the fixture's in the command line, and the later assignment wins.
  const CommandResult result = RunCommand(BatchCommand("-j 2", "REAL_ZORVIK=" + ShellQuoted(recorder.string())), seconds(120));
  EXPECT_EQ(result.status, 0) << result.output;
  const std::string dem = fs::absolute(site / "dem.tif").lexically_normal().string();
  const std::string objects = fs::absolute(site / "objects.json").lexically_normal().string();
  // Every row gets 120 frames and the keys file from its folder when its cells leave them empty.
  const std::vector<std::string> base = {"-nographics", "-frames", "120", "-keys", "@keys.txt"};
  const auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> options = base;
    options.insert(options.end(), more.begin(), more.end());
    return options;
  };
  // Trees come before terrain and objects, with both file paths made absolute and normalised.
  EXPECT_EQ(Lines(out / "both" / "options.txt"), with({"-trees", "1500", "-terrain", dem, "-objects", objects}));
  EXPECT_EQ(Lines(out / "objects" / "options.txt"), with({"-objects", objects}));
  EXPECT_EQ(Lines(out / "neither" / "options.txt"), base);
  const std::vector<std::string> written = Lines(out / "plan.csv");
  ASSERT_EQ(written.size(), 4u);
  // The plan.csv written into OUTDIR lists every column in a fixed order and carries the absolute
  // paths, so rows find the files from OUTDIR.
  EXPECT_EQ(written[0], "name,seed,trees,rocks,frames,keys,range_noise,dropout,terrain,objects");
  EXPECT_EQ(written[1], "both,,1500,,,,,," + dem + "," + objects);
}

// An sshd of the test's own on 127.0.0.1, with a throw-away host key and login key.
class LocalSshd {
 public:
  explicit LocalSshd(const fs::path& folder) : folder_(folder) {
    // Without root or sshd, the object is left not running and the test that uses it is skipped.
    if (geteuid() != 0 || !fs::exists("/usr/sbin/sshd")) {
      why_not_ = "needs root and /usr/sbin/sshd";
      return;
    }
    // Keys without a passphrase, with the login key's public half as the only authorised key;
    // /run/sshd must exist for sshd to start.
    const std::string keys = "ssh-keygen -q -t ed25519 -N '' -f " + ShellQuoted((folder / "host_key").string()) +
                             " && ssh-keygen -q -t ed25519 -N '' -f " + ShellQuoted((folder / "login_key").string()) + " && cp " +
                             ShellQuoted((folder / "login_key.pub").string()) + " " + ShellQuoted((folder / "authorized_keys").string()) +
                             " && mkdir -p /run/sshd";
    if (RunCommand(keys, seconds(30)).status != 0) {
      why_not_ = "cannot make keys";
      return;
    }
    // A port of its own for each test process, away from the usual ones.
    for (int attempt = 0; attempt < 5 && pid_ <= 0; ++attempt) {
      // For example, process 1000 tries 22000 + 7000 = 29000 first, then 29131; ports stay between
      // 22000 and 41999.
      port_ = 22000 + static_cast<int>((getpid() * 7 + attempt * 131) % 20000);
      // With "-f /dev/null", no configuration file is read and every setting comes from -o
      // options. exec makes the started pid sshd itself, logging into sshd.txt.
      pid_ = StartCommand("exec /usr/sbin/sshd -D -e -f /dev/null -p " + std::to_string(port_) +
                              " -o ListenAddress=127.0.0.1 -h " + ShellQuoted((folder / "host_key").string()) +
                              " -o AuthorizedKeysFile=" + ShellQuoted((folder / "authorized_keys").string()) +
                              " -o StrictModes=no -o PermitRootLogin=prohibit-password -o PasswordAuthentication=no"
                              " -o KbdInteractiveAuthentication=no -o UsePAM=no -o PidFile=none",
                          folder / "sshd.txt");
      // Up to 100 tries 100 ms apart, each an actual login.
      for (int wait = 0; wait < 100; ++wait) {
        if (RunCommand(Login() + " true", seconds(10)).status == 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      // No login on this port: stop this sshd and try the next port.
      Stop();
    }
    why_not_ = "sshd did not accept a login: " + ReadAll(folder / "sshd.txt");
  }
  ~LocalSshd() { Stop(); }
  LocalSshd(const LocalSshd&) = delete;
  LocalSshd& operator=(const LocalSshd&) = delete;

  bool running() const { return pid_ > 0; }
  const std::string& why_not() const { return why_not_; }
  // The ssh command line, as GNU parallel's sshlogin takes it.
  std::string Login() const {
    return "ssh -p " + std::to_string(port_) + " -i " + ShellQuoted((folder_ / "login_key").string()) +
           " -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o BatchMode=yes -o LogLevel=ERROR root@127.0.0.1";
  }

 private:
  void Stop() {
    if (pid_ <= 0) return;
    // Signals sshd's whole group and reaps it; pid_ of -1 marks that no sshd is running.
    kill(-pid_, SIGTERM);
    WaitCommand(pid_, seconds(10));
    pid_ = -1;
  }
  fs::path folder_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::string why_not_;
};

TEST_F(BatchScriptTest, RowFliesOnAnotherMachineThroughSshLoginFile) {
  LocalSshd sshd(work.path());
  if (!sshd.running()) GTEST_SKIP() << "no sshd on 127.0.0.1: " << sshd.why_not();
  fs::create_directories(plan.parent_path());
  WritePlan("name,frames,keys\nremote,20,\"0:m,6:.\"\n");
  // Lines starting with # are comments in parallel's login file; "1/" limits that login to one row
  // at a time.
  std::ofstream(work.path() / "machines.txt") << "# the machine is this one, reached through ssh\n1/" << sshd.Login() << "\n";
  // The other machine finds the build, the scripts and OUTDIR at the same paths: a shared folder.
  const CommandResult result = RunCommand("ZORVIK_BUILD=" + ShellQuoted(kBuild.string()) + " " +
                                          ShellQuoted((kSource / "scripts" / "batch.sh").string()) + " " + ShellQuoted(plan.string()) + " " +
                                          ShellQuoted(out.string()) + " --sshloginfile " +
                                          ShellQuoted((work.path() / "machines.txt").string()));
  EXPECT_EQ(result.status, 0) << result.output;
  const std::vector<std::string> log = Lines(out / "joblog.txt");
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[1].find("root@127.0.0.1"), std::string::npos) << log[1];
  FlyRowsAlone({"remote"});
  // A row flown through ssh into the shared OUTDIR must match the same row flown alone.
  ExpectSameFolder(out / "remote", alone / "remote");
}

}  // namespace
