// The screenshot file in each way its writing can go: written and readable, refused at start
// (a directory, a file we may not write), or failing at the end (a full device, a file size
// limit that cuts it short), where the failure is reported and the status says so. Needs a
// display (Xvfb).
#include <gtest/gtest.h>

#include <stb_image.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "drawstuff/drawstuff.h"
#include "loop_runner.h"

namespace {

namespace fs = std::filesystem;

enum class Place { kNewFile, kDirectory, kReadOnlyFile, kDevFull, kFileSizeLimit };

struct ShotCase {
  const char* name;
  Place place;
  int status;
  const char* message;  // part of what standard error says; empty: nothing
};

void PrintTo(const ShotCase& c, std::ostream* out) { *out << c.name; }

class ScreenshotFile : public ::testing::TestWithParam<ShotCase> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("drawstuff_shotfile_" + std::to_string(getpid()) + "_" + GetParam().name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::permissions(dir_, fs::perms::owner_all);
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_P(ScreenshotFile, IsWrittenWholeOrReportedWithTheReasonAndTheStatus) {
  const ShotCase& c = GetParam();
  fs::path path = dir_ / "shot.png";
  if (c.place == Place::kDirectory) fs::create_directory(path);
  if (c.place == Place::kReadOnlyFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
    std::ofstream(path) << "old";
    fs::permissions(path, fs::perms::owner_read);
  }
  if (c.place == Place::kDevFull) path = "/dev/full";
  LoopCallbacks callbacks;
  rlimit unlimited = {};
  getrlimit(RLIMIT_FSIZE, &unlimited);
  if (c.place == Place::kFileSizeLimit) {
    // Set in the last step, where the loop ignores SIGXFSZ, so the PNG write fails with EFBIG.
    callbacks.step = [&unlimited](int, int) {
      rlimit small = unlimited;
      small.rlim_cur = 1024;
      setrlimit(RLIMIT_FSIZE, &small);
    };
    callbacks.stop = [&unlimited] { setrlimit(RLIMIT_FSIZE, &unlimited); };
  }
  ::testing::internal::CaptureStderr();
  RunLoop({"-frames", "1", "-screenshot", path.string()}, callbacks);
  const std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(dsLoopStatus(), c.status) << message;
  if (*c.message) {
    EXPECT_NE(message.find("\"" + path.string() + "\""), std::string::npos) << message;
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  } else {
    EXPECT_EQ(message, "");
  }
  if (c.place == Place::kNewFile) {
    int width = 0;
    int height = 0;
    int channels = 0;
    EXPECT_EQ(stbi_info(path.c_str(), &width, &height, &channels), 1);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
  }
  if (c.place == Place::kFileSizeLimit) {
    EXPECT_FALSE(fs::exists(path)) << "a cut-short PNG was left behind";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Places, ScreenshotFile,
    ::testing::Values(ShotCase{"new_file", Place::kNewFile, 0, ""},
                      ShotCase{"directory", Place::kDirectory, 2, "is a directory"},
                      ShotCase{"read_only_file", Place::kReadOnlyFile, 2, "Permission denied"},
                      ShotCase{"dev_full", Place::kDevFull, 1, "cannot write the screenshot \"/dev/full\": No space left on device"},
                      ShotCase{"file_size_limit", Place::kFileSizeLimit, 1, "File too large (the incomplete file was removed)"}),
    [](const ::testing::TestParamInfo<ShotCase>& param) { return std::string(param.param.name); });

}  // namespace
