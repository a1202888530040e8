#include "scanner/logs.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "geometry/matrices.h"
#include "scanner/laser_fan.h"
#include "scanner/scan_pattern_file.h"
#include "tests/support/world_fixture.h"

namespace fs = std::filesystem;

namespace {

// The default fan, as its logs have always been: 72 x 36 rays of length 16.
constexpr int kAzimuthCount = 72;
constexpr int kElevationCount = 36;
constexpr double kRayLength = 16.0;

std::vector<std::string> ReadLines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Logs in the world's temporary directory, and a fan cast straight down from above the middle.
class LogsTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    fs::create_directory(dir_.path() / "data");
    ScopedWorkingDirectory cwd(dir_.path());
    ASSERT_TRUE(OpenLogs(&logs_));
    ASSERT_TRUE(EmptyLogs(&logs_));
    double T[16] = {};
    T[15] = 1;
    dRFromAxisAndAngle(T, 0, 0, 1, 0.01);
    const double origin[3] = {0, 0, 4.5};
    SetMatrix4Translation(T, origin);
    CastLaserFan(fan_.get(), DefaultScanPattern(), 0, world().space, origin, T);
  }
  void TearDown() override {
    CloseLogs(&logs_);
    DestroyLaserRays(fan_.get());
    WorldTest::TearDown();
  }
  bool Log(int time) { return LogStep(&logs_, Movement{time, {1, 0, 0, 0.3}, {1.5, -2, 4.5}, 0.31}, DefaultScanPattern(), *fan_, world()); }

  Logs logs_;
  std::unique_ptr<LaserFan> fan_ = std::make_unique<LaserFan>();
};

TEST_F(LogsTest, LinesCarryTheMovementAndEachRecordWithItsHitNamedInTheWorld) {
  LaserRay& down = fan_->records[0];
  down.range = 3.25;
  down.category = 32;
  down.hit_geom = world().rocks[0].geom;
  Log(7);
  CloseLogs(&logs_);
  const auto movements = ReadLines(dir_.path() / "data/movements.txt");
  ASSERT_EQ(movements.size(), 1u);
  EXPECT_EQ(movements[0], "7\t1.000000\t0.000000\t0.000000\t0.300000\t1.500000\t-2.000000\t4.500000\t0.310000");
  const auto scans = ReadLines(dir_.path() / "data/lasercasts.txt");
  ASSERT_EQ(scans.size(), 2592u);
  EXPECT_EQ(scans[0], "7\t0.000000\t-1.570796\t3.250000\t32\t202");
  EXPECT_EQ(scans[1], "7\t0.000000\t-1.483530\t16.000000\t0\t0");
  EXPECT_EQ(scans[2591], "7\t6.195919\t1.483530\t16.000000\t0\t0");
}

TEST_F(LogsTest, EmptyingOpenLogsMidRunKeepsOnlyTheLaterSteps) {
  // Logs open for appending: emptying them in place is what keeps a long run of steps bounded.
  for (int time = 0; time < 3; ++time) Log(time);
  ASSERT_TRUE(EmptyLogs(&logs_));
  Log(3);
  CloseLogs(&logs_);
  const auto movements = ReadLines(dir_.path() / "data/movements.txt");
  ASSERT_EQ(movements.size(), 1u);
  EXPECT_EQ(movements[0].substr(0, 2), "3\t");
  const auto scans = ReadLines(dir_.path() / "data/lasercasts.txt");
  ASSERT_EQ(scans.size(), 2592u);
  EXPECT_EQ(scans.front().substr(0, 2), "3\t");
  EXPECT_EQ(scans.back().substr(0, 2), "3\t");
}

// Both files as they are on disk while the logs are still open.
std::vector<std::string> LinesNow(const fs::path& dir, const char* name) { return ReadLines(dir / "data" / name); }

TEST_F(LogsTest, EveryLoggedStepIsWholeInBothFilesWhenLogStepReturns) {
  // Read while open, as a reader does after an abrupt end: nothing may wait in a buffer.
  for (int time = 0; time < 3; ++time) {
    ASSERT_TRUE(Log(time));
    const auto movements = LinesNow(dir_.path(), "movements.txt");
    const auto scans = LinesNow(dir_.path(), "lasercasts.txt");
    ASSERT_EQ(movements.size(), static_cast<size_t>(time + 1)) << "the movement log trails the scan log";
    ASSERT_EQ(scans.size(), 2592u * (time + 1));
    EXPECT_EQ(movements.back().substr(0, 2), std::to_string(time) + "\t");
    EXPECT_EQ(scans.back().substr(0, 2), std::to_string(time) + "\t");
  }
}

// A file size limit that the scan block of the next step overruns midway: the write fails
// partway, as on a full disk.
class SizeLimit {
 public:
  explicit SizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~SizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_;
  sighandler_t previous_;
};

TEST_F(LogsTest, AFailedWriteCutsBothLogsBackToTheLastWholeStepAndEndsTheLogging) {
  ASSERT_TRUE(Log(0));
  ASSERT_TRUE(Log(1));
  const auto scans_before = LinesNow(dir_.path(), "lasercasts.txt");
  const auto size = fs::file_size(dir_.path() / "data/lasercasts.txt");
  testing::internal::CaptureStderr();
  {
    SizeLimit limit(size + size / 4);  // the movement line fits, the next scan block does not
    EXPECT_FALSE(Log(2));
    EXPECT_FALSE(Log(3)) << "nothing is written after the first failure";
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot write log data/lasercasts.txt: File too large\n");
  EXPECT_TRUE(logs_.failed);
  EXPECT_EQ(LinesNow(dir_.path(), "movements.txt").size(), 2u);
  EXPECT_EQ(LinesNow(dir_.path(), "lasercasts.txt"), scans_before);
  EXPECT_EQ(fs::file_size(dir_.path() / "data/lasercasts.txt"), size);
  EXPECT_FALSE(CloseLogs(&logs_)) << "closing reports the failed run";
}

TEST_F(LogsTest, LogsOnADeviceThatIsFullFailAtTheFirstStep) {
  CloseLogs(&logs_);
  ScopedWorkingDirectory cwd(dir_.path());
  for (const char* name : {"data/movements.txt", "data/lasercasts.txt"}) {
    fs::remove(name);
    fs::create_symlink("/dev/full", name);
  }
  ASSERT_TRUE(OpenLogs(&logs_));
  ASSERT_TRUE(EmptyLogs(&logs_)) << "a device has nothing to empty";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Log(0));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot write log data/movements.txt: No space left on device\n");
  EXPECT_FALSE(CloseLogs(&logs_));
}

TEST_F(LogsTest, ASecondOpeningOfTheSameFolderIsRefusedWithTheHoldersProcess) {
  ScopedWorkingDirectory cwd(dir_.path());
  const auto before = LinesNow(dir_.path(), "movements.txt");
  Logs second;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(OpenLogs(&second));
  const std::string message = testing::internal::GetCapturedStderr();
  // The lock belongs to this process's open file, so /proc/locks names this very process.
  EXPECT_EQ(message, "another run (process " + std::to_string(getpid()) + ") is writing its logs in " +
                         fs::canonical(dir_.path() / "data").string() + ": nothing was changed\n");
  EXPECT_EQ(second.movements_fd, -1);
  EXPECT_EQ(second.lasercasts_fd, -1);
  ASSERT_TRUE(Log(0)) << "the first holder logs on";
  CloseLogs(&logs_);
  EXPECT_TRUE(OpenLogs(&second)) << "closing the logs releases the folder";
  CloseLogs(&second);
}

TEST(OpenLogsTest, MissingDataDirectoryIsReportedAndNothingIsOpened) {
  TemporaryDirectory dir;
  ScopedWorkingDirectory cwd(dir.path());
  Logs logs;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(OpenLogs(&logs));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "cannot open log data/movements.txt: No such file or directory\n");
  EXPECT_EQ(logs.movements_fd, -1);
  EXPECT_EQ(logs.lasercasts_fd, -1);
  EXPECT_FALSE(EmptyLogs(&logs));  // nothing open: nothing emptied
  CloseLogs(&logs);                // closing logs that never opened is harmless
  EXPECT_FALSE(fs::exists(dir.path() / "data"));
}

TEST(OpenLogsTest, EarlierLogsSurviveWhenTheSecondLogCannotBeOpened) {
  TemporaryDirectory dir;
  ScopedWorkingDirectory cwd(dir.path());
  fs::create_directories("data/lasercasts.txt");  // a directory where the scan log should be
  std::ofstream("data/movements.txt") << "earlier run\n";
  Logs logs;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(OpenLogs(&logs));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "cannot open log data/lasercasts.txt: Is a directory\n");
  EXPECT_EQ(logs.movements_fd, -1);
  std::ifstream in("data/movements.txt");
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "earlier run");
}

// Logs in a folder given instead of the working directory: the folder's lock, and messages that
// name the folder's paths on the stream given, none on standard error.
TEST_F(LogsTest, LogsInAGivenFolderShareItsLockAndReportOnTheGivenStream) {
  char* text = nullptr;
  size_t size = 0;
  FILE* messages = open_memstream(&text, &size);
  ASSERT_NE(messages, nullptr);
  const std::string folder = dir_.path().string();
  Logs second;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(OpenLogs(&second, folder, messages)) << "the working-directory logs hold this folder";
  CloseLogs(&logs_);
  ASSERT_TRUE(OpenLogs(&second, folder, messages));
  ASSERT_TRUE(EmptyLogs(&second));
  EXPECT_EQ(second.movements_name, folder + "/data/movements.txt");
  EXPECT_TRUE(CloseLogs(&second));
  // From another working directory, a log that cannot be opened is named by the folder's path.
  ScopedWorkingDirectory elsewhere(fs::temp_directory_path());
  fs::remove(dir_.path() / "data" / "lasercasts.txt");
  fs::create_directory(dir_.path() / "data" / "lasercasts.txt");
  Logs third;
  EXPECT_FALSE(OpenLogs(&third, folder, messages));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  std::fclose(messages);
  const std::string said(text, size);
  std::free(text);
  EXPECT_EQ(said, "another run (process " + std::to_string(getpid()) + ") is writing its logs in " +
                      fs::canonical(dir_.path() / "data").string() + ": nothing was changed\n" +
                      "cannot open log " + folder + "/data/lasercasts.txt: Is a directory\n");
}

}  // namespace

namespace {

// Lends LogStep `count` threads: job(0) on the caller, the others on threads started for the call.
LogThreads StartedThreads(int count) {
  LogThreads threads;
  threads.count = count;
  threads.run = [count](const std::function<void(int)>& job) {
    std::vector<std::thread> started;
    for (int t = 1; t < count; ++t) started.emplace_back(job, t);
    job(0);
    for (std::thread& thread : started) thread.join();
  };
  return threads;
}

std::string FileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Steps logged on one thread and on several, each in a folder of its own, with returns that
// differ from ray to ray and step to step; with a rotating pattern the angles of a slot change
// from step to step, so the shared angle texts go stale. Then a write on threads that fails.
TEST_F(LogsTest, ScanLinesFormattedOnThreadsAreTheSameBytesAndFailTheSameWay) {
  CloseLogs(&logs_);
  ScanPattern rotating, line;
  ASSERT_TRUE(BuiltInScanPattern("rotating-16", &rotating));
  ASSERT_TRUE(BuiltInScanPattern("line-90", &line));
  // The fan and rotating-16 in many stretches of rays, line-90's 91 rays in fewer than one.
  const struct {
    const char* name;
    ScanPattern pattern;
    int threads;
  } cases[] = {{"fan", DefaultScanPattern(), 2}, {"fan", DefaultScanPattern(), 3}, {"rotating-16", rotating, 2},
               {"rotating-16", rotating, 5},     {"line-90", line, 2}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(c.threads) + " threads");
    const fs::path folders[2] = {dir_.path() / ("one" + std::to_string(n)), dir_.path() / ("many" + std::to_string(n))};
    ++n;
    Logs logs[2];
    for (int w = 0; w < 2; ++w) {
      fs::create_directories(folders[w] / "data");
      ASSERT_TRUE(OpenLogs(&logs[w], folders[w].string()));
      ASSERT_TRUE(EmptyLogs(&logs[w]));
    }
    LaserFan fan;
    auto cast = [&](int time) {
      double T[16] = {};
      T[15] = 1;
      dRFromAxisAndAngle(T, 0, 0, 1, 0.3 * time);
      const double origin[3] = {0.5 * time, -1, 4.5};
      SetMatrix4Translation(T, origin);
      CastLaserFan(&fan, c.pattern, time, world().space, origin, T);
      for (std::size_t k = 0; k < fan.records.size(); ++k) {
        if ((k + time) % 5 != 0) continue;
        fan.records[k].range = 0.001 * static_cast<double>(k) + time;
        fan.records[k].category = 32;
        fan.records[k].hit_geom = world().rocks[(k / 5) % world().rocks.size()].geom;
      }
      return Movement{time, {1, 0, 0, 0.3}, {1.5, -2, 4.5 + time}, 0.31};
    };
    const LogThreads threads = StartedThreads(c.threads);
    for (int time = 0; time < 4; ++time) {
      const Movement movement = cast(time);
      ASSERT_TRUE(LogStep(&logs[0], movement, c.pattern, fan, world()));
      ASSERT_TRUE(LogStep(&logs[1], movement, c.pattern, fan, world(), threads));
      DestroyLaserRays(&fan);
    }
    for (const char* name : {"data/movements.txt", "data/lasercasts.txt"}) {
      const std::string one = FileText(folders[0] / name);
      EXPECT_FALSE(one.empty());
      EXPECT_TRUE(one == FileText(folders[1] / name)) << name << " differs";
    }
    // The next scan block overruns a size limit midway: both logs are cut back to the last whole step.
    const auto size = fs::file_size(folders[1] / "data/lasercasts.txt");
    const auto movements_size = fs::file_size(folders[1] / "data/movements.txt");
    const Movement movement = cast(4);
    testing::internal::CaptureStderr();
    {
      SizeLimit limit(size + size / 8);  // a step's block is a quarter of four steps
      EXPECT_FALSE(LogStep(&logs[1], movement, c.pattern, fan, world(), threads));
    }
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("cannot write log"), std::string::npos) << message;
    EXPECT_EQ(fs::file_size(folders[1] / "data/lasercasts.txt"), size);
    EXPECT_EQ(fs::file_size(folders[1] / "data/movements.txt"), movements_size);
    DestroyLaserRays(&fan);
    CloseLogs(&logs[0]);
    EXPECT_FALSE(CloseLogs(&logs[1]));
  }
}

}  // namespace
