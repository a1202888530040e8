// What a batch leaves beside its rows: summary.csv and the contact sheet flights.png, written by
// the batch tool from the rows' folders and GNU parallel's job log, read back here.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch_constants.h"
#include "batch/job_log.h"
#include "batch/summary.h"
#include "tests/batch/shell_command.h"
#include "tests/batch/temporary_folder.h"
#include "tests/support/file_text.h"

namespace fs = std::filesystem;

namespace {

void WriteRow(const fs::path& folder, const std::string& statuses, int steps, const std::vector<int>& categories) {
  fs::create_directories(folder / "data");
  std::ofstream(folder / "exit-status.txt") << statuses;
  std::ofstream movements(folder / "data" / "movements.txt");
  for (int s = 0; s < steps; ++s) movements << s << "\t1.000000\t0.000000\t0.000000\t0.000000\t1.0\t2.0\t4.5\t0.0\n";
  std::ofstream casts(folder / "data" / "lasercasts.txt");
  for (const int category : categories) casts << "0\t0.000000\t0.000000\t3.000000\t" << category << "\t" << (category ? 7 : 0) << "\n";
}

void WritePicture(const fs::path& file, int width, int height, unsigned char r, unsigned char g, unsigned char b) {
  std::vector<unsigned char> pixels(static_cast<size_t>(width * height * 3));
  for (size_t i = 0; i < pixels.size(); i += 3) {
    pixels[i] = r;
    pixels[i + 1] = g;
    pixels[i + 2] = b;
  }
  ASSERT_NE(stbi_write_png(file.c_str(), width, height, 3, pixels.data(), width * 3), 0);
}

TEST(JobLogTest, EachRowKeepsItsLastRunsTime) {
  const std::string log =
      "Seq\tHost\tStarttime\tJobRuntime\tSend\tReceive\tExitval\tSignal\tCommand\n"
      "2\t:\t1797318313.821\t     0.422\t0\t0\t3\t0\trow b\n"
      "1\t:\t1797318313.779\t     0.322\t0\t0\t0\t0\trow a\n"
      "2\t:\t1797318399.000\t     0.500\t0\t0\t0\t0\trow b\n"
      // Flown again on a cluster that keeps no accounting: no time.
      "4\t:\t1797318313.900\t     1.000\t0\t0\t3\t0\trow d\n"
      "4\tnode1\t1797318400.000\t-\t0\t0\t0\t0\trow d\n"
      "3\t:\t17973";
  const auto runtimes = batch::JobRuntimes(log);
  ASSERT_EQ(runtimes.size(), 2u);
  EXPECT_EQ(runtimes.at(1), "0.322");
  EXPECT_EQ(runtimes.at(2), "0.500");
}

TEST(SummaryTest, EveryRowIsListedWithItsStatusStepsReturnsAndTime) {
  TemporaryFolder out;
  std::ofstream(out.path() / "plan.csv") << "name,seed,trees,rocks,frames,keys,range_noise,dropout\n"
                                         << "good,1,,,,,,\nexportfailed,2,,,,,,\nnever,3,,,,,,\ncrashed,4,,,,,,\n";
  WriteRow(out.path() / "good", "zorvik 0\nzorvik-export 0\n", 3, {0, 4, 4, 8, 16, 32, 32, 32});
  WriteRow(out.path() / "exportfailed", "zorvik 0\nzorvik-export 1\n", 1, {4});
  WriteRow(out.path() / "crashed", "zorvik 139\n", 0, {});
  // A row stopped midway leaves only its partial folder.
  fs::create_directories(out.path() / ".never.partial" / "data");
  std::ofstream(out.path() / "joblog.txt") << "Seq\tHost\tStarttime\tJobRuntime\tSend\tReceive\tExitval\tSignal\tCommand\n"
                                           << "1\t:\t100.0\t     1.250\t0\t0\t0\t0\tx good\n"
                                           << "2\t:\t100.0\t     0.750\t0\t0\t1\t0\tx exportfailed\n";

  const CommandResult result = RunCommand(ShellQuoted(ZORVIK_BATCH) + " summary " + ShellQuoted((out.path() / "plan.csv").string()) +
                                          " " + ShellQuoted(out.path().string()));
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_NE(result.output.find("1 of 4 flights succeeded"), std::string::npos) << result.output;
  EXPECT_EQ(ReadAll(out.path() / "summary.csv"),
            "name,status,zorvik_exit,export_exit,steps,returns_nothing,returns_terrain,returns_trunk,returns_canopy,returns_rock,"
            "wall_seconds\n"
            "good,ok,0,0,3,1,2,1,1,3,1.250\n"
            "exportfailed,failed,0,1,1,0,1,0,0,0,0.750\n"
            "never,not run,,,,,,,,,\n"
            "crashed,failed,139,,0,0,0,0,0,0,\n");
  // Without a picture there is no contact sheet.
  EXPECT_FALSE(fs::exists(out.path() / "flights.png"));
}

// The summary's count columns come from the table of object kinds: a kind added to it gets a
// column of its own, counted from its bit in the scan log, and every kind keeps its count.
TEST(SummaryTest, EveryKindOfObjectHasItsOwnCountColumn) {
  std::vector<ObjectKind> kinds(kGeneratedObjectKinds.begin(), kGeneratedObjectKinds.end());
  kinds.push_back({128, "shrub", 3, "shrub", {200, 120, 200}, {0.5f, 0.2f, 0.5f}, {0.5f, 0.2f, 0.5f}, 0.3,
                   "a shrub's identifier"});
  struct Case {
    const char* name;
    std::vector<ObjectKind> kinds;
    std::string header;
    std::string counts;  // of the row below, from its steps on
  };
  const Case cases[] = {
      {"the generated world's kinds", {kGeneratedObjectKinds.begin(), kGeneratedObjectKinds.end()},
       "returns_nothing,returns_terrain,returns_trunk,returns_canopy,returns_rock,wall_seconds", "2,1,1,0,3,"},
      {"a kind added", kinds, "returns_nothing,returns_terrain,returns_trunk,returns_canopy,returns_rock,returns_shrub,wall_seconds",
       "2,1,1,0,3,2,"},
  };
  TemporaryFolder out;
  // Category 128 is no kind of the generated world's: those lines count as nothing at all.
  WriteRow(out.path() / "row", "zorvik 0\n", 2, {0, 4, 8, 32, 32, 32, 128, 128, 0});
  batch::Plan plan;
  plan.rows.push_back({});
  plan.rows[0].name = "row";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const batch::RowOutcome outcome = batch::ReadRowOutcome(out.path() / "row", c.kinds);
    const std::string csv = batch::SummaryCsv(plan, {outcome}, {}, c.kinds);
    EXPECT_EQ(csv, "name,status,zorvik_exit,export_exit,steps," + c.header + "\nrow,ok,0,,2," + c.counts + "\n");
    batch::RowOutcome never;
    const std::string not_run = batch::SummaryCsv(plan, {never}, {}, c.kinds);
    const std::string line = not_run.substr(not_run.find('\n') + 1);
    // As many cells as the header has columns.
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), std::count(c.header.begin(), c.header.end(), ',') + 5);
  }
}

TEST(SummaryTest, ContactSheetShowsEveryRowsPictureInPlanOrder) {
  TemporaryFolder out;
  std::ofstream(out.path() / "plan.csv") << "name\nred\nmissing\nblue\n";
  WriteRow(out.path() / "red", "zorvik 0\nzorvik-export 0\n", 1, {4});
  WriteRow(out.path() / "missing", "zorvik 1\n", 0, {});
  WriteRow(out.path() / "blue", "zorvik 0\nzorvik-export 0\n", 1, {4});
  WritePicture(out.path() / "red" / "flight.png", 400, 200, 220, 20, 20);
  WritePicture(out.path() / "blue" / "flight.png", 100, 300, 20, 20, 220);

  const CommandResult result = RunCommand(ShellQuoted(ZORVIK_BATCH) + " summary " + ShellQuoted((out.path() / "plan.csv").string()) +
                                          " " + ShellQuoted(out.path().string()));
  EXPECT_EQ(result.status, 1) << result.output;
  int width = 0, height = 0, channels = 0;
  unsigned char* sheet = stbi_load((out.path() / "flights.png").c_str(), &width, &height, &channels, 3);
  ASSERT_NE(sheet, nullptr);
  // Three tiles: two columns, two rows of tiles.
  const int cell_width = batch::kTileSize + batch::kTileGap;
  const int cell_height = batch::kTileSize + batch::kLabelHeight + batch::kTileGap;
  EXPECT_EQ(width, 2 * cell_width + batch::kTileGap);
  EXPECT_EQ(height, 2 * cell_height + batch::kTileGap);
  const auto pixel = [&](int x, int y) {
    const unsigned char* p = &sheet[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
    return std::vector<int>{p[0], p[1], p[2]};
  };
  const int centre = batch::kTileGap + batch::kTileSize / 2;
  EXPECT_EQ(pixel(centre, centre), (std::vector<int>{220, 20, 20}));                       // first tile: red
  EXPECT_EQ(pixel(centre + cell_width, centre + 40), (std::vector<int>{110, 110, 110}));  // second: no picture
  EXPECT_EQ(pixel(centre, centre + cell_height), (std::vector<int>{20, 20, 220}));         // third, next line: blue
  // The wide red picture keeps its shape: the tile's top quarter is background.
  EXPECT_EQ(pixel(centre, batch::kTileGap + 10), (std::vector<int>{40, 40, 40}));
  stbi_image_free(sheet);
}

}  // namespace
