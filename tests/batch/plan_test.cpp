// Plans as people write them: checked whole, faults reported where they are, rows turned into
// zorvik's options.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch_constants.h"
#include "batch/csv.h"
#include "batch/outdir_plan.h"
#include "batch/plan.h"
#include "batch/row_arguments.h"
#include "drawstuff/drawstuff_constants.h"
#include "tests/batch/temporary_folder.h"
#include "tests/support/file_text.h"

namespace fs = std::filesystem;
using namespace batch;

namespace {

// The eight columns in the order PlanCsv writes them; tests append rows to it, so each row needs
// eight cells.
const std::string kHeader = "name,seed,trees,rocks,frames,keys,range_noise,dropout\n";

// What the row's keys file would hold, or the reason it cannot.
std::string KeysOf(const Plan& plan, const PlanRow& row) {
  std::string keys, error;
  // The prefix keeps a refusal from matching any expected keys and shows the reason in a failed
  // EXPECT_EQ.
  return RowKeys(&keys, &error, plan, row) ? keys : "refused: " + error;
}

// `count` entries for one frame.
std::string SameFrame(int frame, int count) {
  std::string entries;
  // No comma comes before the first entry: SameFrame(5, 3) gives "5:m,5:m,5:m".
  for (int i = 0; i < count; ++i) entries += (i ? "," : "") + std::to_string(frame) + ":m";
  return entries;
}

// One plan the check must refuse: its text, and where its first error must point, with line and
// column counted from 1.
struct BadPlan {
  const char* what;
  std::string text;
  int line;
  int column;
  std::string message;  // a part of the message
};

class PlanTest : public ::testing::Test {
 protected:
  // Gives each test files for the cases to name: weave.txt mixes LF, CRLF and an empty line and
  // ends with a comma as a key; typo.txt has a second entry without ':'; empty.txt holds only a
  // line end; bad.json has the key max_rang, which the check refuses; spin.json is a rotating
  // pattern.
  void SetUp() override {
    fs::create_directories(folder.path() / "keys");
    std::ofstream(folder.path() / "keys" / "weave.txt") << "0:/\n3:v\r\n\n5:,\n";
    std::ofstream(folder.path() / "keys" / "typo.txt") << "0:/\n3v\n";
    std::ofstream(folder.path() / "keys" / "empty.txt") << "\n";
    // A named pipe, which the check is expected to refuse as not a regular file; opening one for
    // reading with no writer would block.
    mkfifo((folder.path() / "keys" / "fifo").c_str(), 0600);
    fs::create_directories(folder.path() / "patterns");
    std::ofstream(folder.path() / "patterns" / "bad.json") << R"({"pattern": "line", "samples": 9, "swath_deg": 9, "max_rang": 5})";
    std::ofstream(folder.path() / "patterns" / "spin.json")
        << R"({"pattern": "rotating", "elevations_deg": [0], "azimuth_samples": 8, "firings_per_step": 2, "max_range": 9})";
  }
  // Relative file names in the plan, such as @keys/weave.txt, resolve against the fixture's
  // folder.
  bool Check(Plan* plan, std::vector<PlanError>* errors, const std::string& text) {
    return CheckPlan(plan, errors, text, folder.path());
  }
  TemporaryFolder folder;
};

TEST_F(PlanTest, BadPlansAreRefusedWithTheirLineAndColumn) {
  // Columns count characters within the line: in "a,1000,100" rocks starts at column 8. When rocks
  // is empty, its default of 150 counts against trees, so the fault sits on the trees cell at
  // column 3. Only the first error of each case is checked.
  const std::vector<BadPlan> cases = {
      {"empty file", "", 1, 1, "the plan is empty"},
      {"header only", kHeader, 1, 1, "no rows"},
      {"unknown column", "name,seed,wind\na,1,2\n", 1, 11, "unknown column \"wind\""},
      {"column twice", "name,seed,seed\na,1,2\n", 1, 11, "column \"seed\" appears twice"},
      {"no name column", "seed,frames\n1,2\n", 1, 1, "no name column"},
      {"too many cells", "name,seed\na,1,2\n", 2, 5, "the row has 3 cells; the header has 2"},
      {"too few cells", "name,seed,frames\na,1\n", 2, 3, "the row has 2 cells; the header has 3"},
      {"empty line between rows", "name,seed\na,1\n\nb,2\n", 3, 1, "empty line"},
      {"quote never closed", "name,keys\na,0:.\nb,\"0:.,\n5:m\n", 3, 3, "never closed"},
      {"quote inside a bare cell", "name,keys\nab\"c,0:.\n", 2, 3, "a double quote inside a cell"},
      {"text after the closing quote", "name,keys\n\"a\"b,0:.\n", 2, 4, "after the closing double quote"},
      {"carriage return alone", "name,seed\ra,1\n", 1, 10, "carriage return"},
      {"empty name", "name,seed\n,1\n", 2, 1, "name: empty"},
      {"name that climbs out of OUTDIR", "name,seed\n../up,1\n", 2, 1, "not a safe folder name"},
      {"name with a dot", "name,seed\nsummary.csv,1\n", 2, 1, "not a safe folder name"},
      {"name with a blank", "name,seed\n\"a b\",1\n", 2, 1, "not a safe folder name"},
      {"name that looks like an option", "name,seed\n-j,1\n", 2, 1, "not a safe folder name"},
      {"name too long", "name\n" + std::string(kMaxNameLength + 1, 'a') + "\n", 2, 1, "longer than"},
      {"same name twice", "name,seed\na,1\nb,2\na,3\n", 4, 1, "already the name of the row on line 2"},
      {"names that differ in case only", "name,seed\nRow,1\nrow,2\n", 3, 1, "already the name of the row on line 2"},
      {"seed past 32 bits", "name,seed\na,4294967296\n", 2, 3, "seed: \"4294967296\" is not a whole number from 0 to 4294967295"},
      {"negative seed", "name,seed\na,-1\n", 2, 3, "seed: \"-1\""},
      {"seed with a fraction", "name,seed\na,1.5\n", 2, 3, "seed: \"1.5\""},
      {"seed with a blank", "name,seed\na, 1\n", 2, 3, "seed: \" 1\""},
      {"more trees than vertices", "name,trees\na,1090\n", 2, 3, "trees: \"1090\" is not a whole number from 0 to 1089"},
      {"trees and rocks that do not fit", "name,trees,rocks\na,1000,100\n", 2, 8, "rocks: 1000 trees and 100 rocks need 1100 terrain vertices"},
      {"trees that do not fit beside the default rocks", "name,trees,rocks\na,1000,\n", 2, 3, "trees: 1000 trees and 150 rocks need 1150"},
      {"no frames", "name,frames\na,0\n", 2, 3, "frames: \"0\" is not a whole number of frames, 1 or more"},
      {"frames not a number", "name,frames\na,ten\n", 2, 3, "frames: \"ten\""},
      {"keys file missing", "name,keys\na,@keys/gone.txt\n", 2, 3, "keys: the keys file"},
      {"keys with no file after @", "name,keys\na,@\n", 2, 3, "no file named after '@'"},
      {"malformed inline keys", "name,seed,keys\na,1,\"0:.,5\"\n", 2, 5, "keys: entry 2 \"5\" (character 6): expected ':'"},
      {"malformed keys file", "name,keys\na,@keys/typo.txt\n", 2, 3, "typo.txt\": entry 2 \"3v\" (line 2, character 2): expected ':'"},
      {"keys file that is a folder", "name,keys\na,@keys\n", 2, 3, "is a directory"},
      {"keys file that is a device", "name,keys\na,@/dev/zero\n", 2, 3, "\"/dev/zero\" is not a regular file"},
      {"keys file that is a FIFO", "name,keys\na,@keys/fifo\n", 2, 3, "fifo\" is not a regular file"},
      {"keys file without entries", "name,keys\na,@keys/empty.txt\n", 2, 3, "no FRAME:KEY entries"},
      {"key that is not printable", "name,keys\na,\"0:\t\"\n", 2, 3, "printable character"},
      {"more keys in one frame than zorvik types", "name,keys\na,\"0:.," + SameFrame(5, 16) + "\"\n", 2, 3, "frame 5 has 16 keys"},
      {"negative noise", "name,range_noise\na,-0.1\n", 2, 3, "range_noise: \"-0.1\" is not a decimal number, 0 or more"},
      {"noise as not-a-number", "name,range_noise\na,nan\n", 2, 3, "range_noise: \"nan\""},
      {"noise with an exponent", "name,range_noise\na,1e-3\n", 2, 3, "range_noise: \"1e-3\""},
      {"dropout of one", "name,dropout\na,1\n", 2, 3, "dropout: \"1\" is not a probability"},
      {"dropout above one", "name,dropout\na,1.5\n", 2, 3, "dropout: \"1.5\""},
      {"dropout a bare point", "name,dropout\na,.\n", 2, 3, "dropout: \".\""},
      {"unknown scanner", "name,scanner\na,rotating-64\n", 2, 3,
       "scanner: \"rotating-64\" is neither a built-in pattern (fan, rotating-16, line-90) nor a JSON file"},
      {"scanner file with a bad key", "name,scanner\na,patterns/bad.json\n", 2, 3, "bad.json: \"max_rang\" is not a key"},
  };
  // Each case gets a fresh plan and error list, so no case sees another's rows.
  for (const BadPlan& bad : cases) {
    Plan plan;
    std::vector<PlanError> errors;
    EXPECT_FALSE(Check(&plan, &errors, bad.text)) << bad.what;
    ASSERT_FALSE(errors.empty()) << bad.what;
    EXPECT_EQ(errors[0].line, bad.line) << bad.what;
    EXPECT_EQ(errors[0].column, bad.column) << bad.what;
    // A substring match, so messages can add context such as a full path around the expected
    // words.
    EXPECT_NE(errors[0].message.find(bad.message), std::string::npos) << bad.what << ": " << errors[0].message;
  }
}

TEST_F(PlanTest, EveryFaultOfAPlanIsReportedInOrder) {
  Plan plan;
  std::vector<PlanError> errors;
  // Row a has seed x; row b has frames 0 at column 7 and dropout 2 at column 11. The check keeps
  // going past a bad row and past a row's first bad cell, and lists faults by line, then column.
  ASSERT_FALSE(Check(&plan, &errors, kHeader + "a,x,,,,,,\nb,1,,,0,,,2\n"));
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].line, 2);
  EXPECT_EQ(errors[1].line, 3);
  EXPECT_EQ(errors[1].column, 7);
  EXPECT_EQ(errors[2].column, 11);
}

TEST_F(PlanTest, QuotedCellsHoldCommasQuotesAndLineBreaks) {
  // A spreadsheet's export: byte order mark, CRLF, quotes around cells that need them.
  const std::string text =
      "\xEF\xBB\xBFname,keys,seed\r\n"
      "\"weave\",\"0:/,5:,,9:m\r\n12:\"\"\",7\r\n"
      "plain,,\r\n"
      "late,\"0:.\",x\r\n";
  Plan plan;
  std::vector<PlanError> errors;
  ASSERT_FALSE(Check(&plan, &errors, text));
  // The line breaks inside the quoted cell count: the bad seed is on line 5.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].line, 5);
  EXPECT_EQ(errors[0].column, 12);

  // Cutting the text before late leaves a plan without the bad row, which the check accepts.
  ASSERT_TRUE(Check(&plan, &errors, text.substr(0, text.rfind("late"))));
  ASSERT_EQ(plan.rows.size(), 2u);
  EXPECT_EQ(plan.rows[0].name, "weave");
  EXPECT_EQ(plan.rows[0].line, 2);
  EXPECT_EQ(plan.rows[1].line, 4);
  // Frames left empty give 120, keys travel through the file @keys.txt, and seed follows only
  // because this row sets it.
  const std::vector<std::string> expected = {"-nographics", "-frames", "120", "-keys", "@keys.txt", "-seed", "7"};
  EXPECT_EQ(ZorvikArguments(plan.rows[0]), expected);
  // The cell's text keeps its CRLF, and its doubled quote becomes one.
  EXPECT_EQ(KeysOf(plan, plan.rows[0]), "0:/,5:,,9:m\r\n12:\"");
}

TEST_F(PlanTest, EmptyCellsFlyRunShsScriptedFlightWithZorviksOwnDefaults) {
  Plan plan;
  std::vector<PlanError> errors;
  ASSERT_TRUE(Check(&plan, &errors, kHeader + "first,,,,,,,\n"));
  // Only frames and keys have values of their own; seed, trees, rocks, noise and dropout add no
  // option at all.
  const std::vector<std::string> expected = {"-nographics", "-frames", "120", "-keys", "@keys.txt"};
  EXPECT_EQ(ZorvikArguments(plan.rows[0]), expected);
  EXPECT_EQ(KeysOf(plan, plan.rows[0]), kDefaultKeys);

  // The defaults are the flight that scripts/run.sh flies without a display.
  std::ifstream run_sh(fs::path(ZORVIK_SOURCE_DIR) / "scripts" / "run.sh");
  std::stringstream script;
  script << run_sh.rdbuf();
  // Both searches include the surrounding characters, so -frames 1200 in the script would not pass
  // for 120, and a longer flight string would not match.
  EXPECT_NE(script.str().find("flight=\"" + std::string(kDefaultKeys) + "\""), std::string::npos);
  EXPECT_NE(script.str().find("-frames " + std::to_string(kDefaultFrames) + " "), std::string::npos);
}

TEST_F(PlanTest, EveryColumnBecomesItsOptionInAnyOrder) {
  Plan plan;
  std::vector<PlanError> errors;
  // The columns come in reverse order, yet the options still come out as frames, keys, seed,
  // trees, rocks, range-noise, dropout. Both ends of the ranges pass: seed 4294967295, trees 1089,
  // rocks 0.
  ASSERT_TRUE(Check(&plan, &errors, "dropout,range_noise,keys,frames,rocks,trees,seed,name\n0.25,.5,0:c,007,0,1089,4294967295,all\n"));
  EXPECT_EQ(KeysOf(plan, plan.rows[0]), "0:c");
  // Frames 007 is written as 7, while .5 and 0.25 keep the spelling of their cells.
  const std::vector<std::string> expected = {"-nographics", "-frames", "7",  "-keys",  "@keys.txt",   "-seed", "4294967295",
                                             "-trees",      "1089",    "-rocks", "0", "-range-noise", ".5", "-dropout", "0.25"};
  EXPECT_EQ(ZorvikArguments(plan.rows[0]), expected);
}

TEST_F(PlanTest, KeysFilesAreReadFromThePlansFolderAndThePlanInOutdirFliesTheSame) {
  Plan plan;
  std::vector<PlanError> errors;
  // Row a reads its keys from weave.txt; row b writes them in the cell, where "" is one quote, so
  // its keys are 0:.,1:".
  ASSERT_TRUE(Check(&plan, &errors, kHeader + "a,3,,,40,@keys/weave.txt,0.1,\nb,,5,6,,\"0:.,1:\"\"\",,0\n"));
  // A keys file comes back byte for byte, its CRLF and empty line included.
  EXPECT_EQ(KeysOf(plan, plan.rows[0]), "0:/\n3:v\r\n\n5:,\n");

  // Put into OUTDIR and read back from there, the plan gives the same options and keys.
  TemporaryFolder outdir;
  std::string error;
  // PlacePlan writes plan.csv and the keys into OUTDIR; reading plan.csv back with OUTDIR as the
  // plan's folder must find those copies.
  ASSERT_EQ(PlacePlan(&error, plan, outdir.path()), PlanPlacement::kWritten) << error;
  Plan copy;
  ASSERT_TRUE(CheckPlan(&copy, &errors, ReadAll(outdir.path() / "plan.csv"), outdir.path())) << errors[0].message;
  ASSERT_EQ(copy.rows.size(), plan.rows.size());
  for (size_t r = 0; r < plan.rows.size(); ++r) {
    EXPECT_EQ(ZorvikArguments(copy.rows[r]), ZorvikArguments(plan.rows[r]));
    EXPECT_EQ(KeysOf(copy, copy.rows[r]), KeysOf(plan, plan.rows[r]));
  }
  // Placing the same plan again finds it already there and reports kSame.
  EXPECT_EQ(PlacePlan(&error, plan, outdir.path()), PlanPlacement::kSame);

  // Another plan, or the same plan whose keys file changed since, is not put over it.
  Plan other;
  // Only row a's seed differs: 4 instead of 3.
  ASSERT_TRUE(Check(&other, &errors, kHeader + "a,4,,,40,@keys/weave.txt,0.1,\nb,,5,6,,\"0:.,1:\"\"\",,0\n"));
  EXPECT_EQ(PlacePlan(&error, other, outdir.path()), PlanPlacement::kOtherPlan);
  // The same Plan now points at a keys file whose bytes changed, and PlacePlan refuses it, so
  // placement goes by the file's current bytes.
  std::ofstream(folder.path() / "keys" / "weave.txt") << "0:m\n";
  EXPECT_EQ(PlacePlan(&error, plan, outdir.path()), PlanPlacement::kOtherPlan);
  // Refusing left the copy from the first placement untouched.
  EXPECT_EQ(ReadAll(outdir.path() / "keys-1.txt"), "0:/\n3:v\r\n\n5:,\n");
}

// Every row naming one keys file: the plan holds the file's path once, OUTDIR one copy of it.
TEST_F(PlanTest, KeysFileThatManyRowsNameIsHeldAndWrittenOnce) {
  std::string keys;
  // Entries every third frame until the text passes 200000 bytes.
  for (int frame = 0; keys.size() < 200000; frame += 3) keys += std::to_string(frame) + ":m\n";
  std::ofstream(folder.path() / "keys" / "survey.txt") << keys;
  std::string text = "name,keys\n";
  // Odd and even rows spell one file two ways, through keys/../keys, so a single entry in
  // keys_files means both spellings count as the same file.
  for (int row = 0; row < 500; ++row) text += "row" + std::to_string(row) + (row % 2 ? ",@keys/survey.txt\n" : ",@keys/../keys/survey.txt\n");
  Plan plan;
  std::vector<PlanError> errors;
  ASSERT_TRUE(Check(&plan, &errors, text)) << errors[0].message;
  EXPECT_EQ(plan.keys_files.size(), 1u);
  EXPECT_EQ(KeysOf(plan, plan.rows[499]), keys);

  TemporaryFolder outdir;
  std::string error;
  ASSERT_EQ(PlacePlan(&error, plan, outdir.path()), PlanPlacement::kWritten) << error;
  std::uintmax_t written = 0;
  for (const auto& entry : fs::directory_iterator(outdir.path())) written += entry.file_size();
  EXPECT_EQ(ReadAll(outdir.path() / "keys-1.txt"), keys);
  // One copy already weighs keys.size() bytes, so the bound leaves less than that for plan.csv,
  // and any second copy fails it.
  EXPECT_LT(written, 2 * keys.size()) << "the keys are written more than once";
}

// zorvik refuses a key file over its limit; the check refuses keys written in the cell that
// would make one.
TEST_F(PlanTest, InlineKeysOverZorviksKeyFileLimitAreRefused) {
  std::string keys;
  // Room for the whole text up front, as it grows one short entry at a time past the limit.
  keys.reserve(drawstuff::kMaxKeyFileBytes + 16);
  // Stops at the first entry that takes the text over kMaxKeyFileBytes, so the cell is only just
  // too large.
  for (long long frame = 0; keys.size() <= drawstuff::kMaxKeyFileBytes; ++frame) keys += std::to_string(frame) + ":m\n";
  Plan plan;
  std::vector<PlanError> errors;
  ASSERT_FALSE(Check(&plan, &errors, "name,keys\nhuge,\"" + keys + "\"\n"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].line, 2);
  // Column 6 is the opening quote of the cell after huge,.
  EXPECT_EQ(errors[0].column, 6);
  EXPECT_NE(errors[0].message.find("keys: the entries are larger than 64 MB"), std::string::npos) << errors[0].message;
}

TEST_F(PlanTest, ScannerIsABuiltInOrAFileFromThePlansFolderAndOnlyPlansNamingOneWriteTheColumn) {
  Plan plan;
  std::vector<PlanError> errors;
  ASSERT_TRUE(Check(&plan, &errors, "name,scanner\nspin,patterns/spin.json\nline,line-90\nfan,\n")) << errors[0].message;
  // A pattern file given relative to the plan's folder is passed to zorvik as an absolute,
  // normalised path.
  const std::string spin = (fs::absolute(folder.path()) / "patterns" / "spin.json").lexically_normal().string();
  const std::vector<std::string> base = {"-nographics", "-frames", "120", "-keys", "@keys.txt"};
  std::vector<std::string> expected = base;
  expected.insert(expected.end(), {"-scanner", spin});
  EXPECT_EQ(ZorvikArguments(plan.rows[0]), expected);
  expected = base;
  expected.insert(expected.end(), {"-scanner", "line-90"});
  EXPECT_EQ(ZorvikArguments(plan.rows[1]), expected);
  // The fan row's empty cell adds no -scanner option.
  EXPECT_EQ(ZorvikArguments(plan.rows[2]), base);

  // Written out and read from another folder, the plan flies the same patterns.
  TemporaryFolder elsewhere;
  Plan copy;
  // The written path is absolute, so another folder finds the same file.
  ASSERT_TRUE(CheckPlan(&copy, &errors, PlanCsv(plan), elsewhere.path())) << errors[0].message;
  for (size_t r = 0; r < plan.rows.size(); ++r) EXPECT_EQ(ZorvikArguments(copy.rows[r]), ZorvikArguments(plan.rows[r]));
  // scanner comes after the eight columns, only because some row names a pattern.
  EXPECT_EQ(PlanCsv(plan).substr(0, PlanCsv(plan).find('\n')), "name,seed,trees,rocks,frames,keys,range_noise,dropout,scanner");

  // A plan without a pattern is written with the eight columns alone.
  ASSERT_TRUE(Check(&plan, &errors, kHeader + "a,3,,,40,,0.1,\n"));
  EXPECT_EQ(PlanCsv(plan), kHeader + "a,3,,,40,,0.1,\n");
}

TEST_F(PlanTest, PathsAndSurveysAreCheckedWithZorviksReaderAndFlownWithoutKeys) {
  // Three numbers per line, with a comment line and an empty line that the row's path leaves out.
  std::ofstream(folder.path() / "loop.txt") << "# a loop\n10 0 5\n\n10 10 5.5\n";
  // Its second line has two numbers.
  std::ofstream(folder.path() / "short.txt") << "10 0 5\n10 0\n";
  Plan plan;
  std::vector<PlanError> errors;
  ASSERT_TRUE(Check(&plan, &errors,
                    "name,path,survey,frames\n"
                    "loop,loop.txt,,\n"
                    "inline,\"1 2 3\r\n4 5 6\",,50\n"
                    "lawn,,\"-40,-40,40,40,12,10\",\n"
                    "keyed,,,30\n"))
      << errors[0].message;
  ASSERT_EQ(plan.rows.size(), 4u);
  // The row holds the waypoints themselves, without the comment and the empty line.
  EXPECT_EQ(plan.rows[0].path, "10 0 5\n10 10 5.5\n");
  // A path row flies the waypoints from waypoints.txt, with neither -frames nor -keys when frames
  // is empty.
  EXPECT_EQ(ZorvikArguments(plan.rows[0]), (std::vector<std::string>{"-nographics", "-path", "waypoints.txt"}));
  {
    // Starting from a non-empty value shows that RowKeys writes an empty string for a row with no
    // keys, rather than leaving the caller's text.
    std::string keys = "unchanged", reason;
    EXPECT_TRUE(RowKeys(&keys, &reason, plan, plan.rows[0]));
    EXPECT_EQ(keys, "");
  }
  // The cell's CRLF becomes a plain line end.
  EXPECT_EQ(plan.rows[1].path, "1 2 3\n4 5 6\n");
  EXPECT_EQ(ZorvikArguments(plan.rows[1]),
            (std::vector<std::string>{"-nographics", "-frames", "50", "-path", "waypoints.txt"}));
  // The survey cell is passed on as written.
  EXPECT_EQ(ZorvikArguments(plan.rows[2]), (std::vector<std::string>{"-nographics", "-survey", "-40,-40,40,40,12,10"}));
  {
    std::string keys = "unchanged", reason;
    EXPECT_TRUE(RowKeys(&keys, &reason, plan, plan.rows[2]));
    EXPECT_EQ(keys, "");
  }
  // A row with neither a path nor a survey still gets the default keys.
  EXPECT_EQ(ZorvikArguments(plan.rows[3]),
            (std::vector<std::string>{"-nographics", "-frames", "30", "-keys", "@keys.txt"}));

  // Written out, the plan holds the waypoints and flies the same from another folder.
  const std::string written = PlanCsv(plan);
  // path and survey follow the eight columns; the written path cell holds the waypoints, which is
  // how the copy flies them without loop.txt.
  EXPECT_EQ(written.substr(0, written.find('\n')), "name,seed,trees,rocks,frames,keys,range_noise,dropout,path,survey");
  TemporaryFolder elsewhere;
  Plan copy;
  ASSERT_TRUE(CheckPlan(&copy, &errors, written, elsewhere.path())) << errors[0].message;
  for (size_t r = 0; r < plan.rows.size(); ++r) {
    EXPECT_EQ(ZorvikArguments(copy.rows[r]), ZorvikArguments(plan.rows[r]));
    EXPECT_EQ(copy.rows[r].path, plan.rows[r].path);
  }
  // A plan without them is written with the eight columns it always had.
  ASSERT_TRUE(Check(&plan, &errors, "name,path,survey\na,,\n"));
  // Columns whose cells are all empty are not written, and the row is padded to the eight.
  EXPECT_EQ(PlanCsv(plan), kHeader + "a,,,,,,,\n");

  // In path and survey, the fault lies on the survey cell at column 12, after a,loop.txt,; in
  // survey and keys, it lies on keys at column 3.
  const BadPlan cases[] = {
      {"path file with a short line", "name,path\na,short.txt\n", 2, 3, "short.txt:2: a waypoint is three numbers"},
      {"path file missing", "name,path\na,gone.txt\n", 2, 3, "gone.txt: no such file"},
      {"path a folder", "name,path\na,keys\n", 2, 3, "keys: not a regular file"},
      {"inline path with a bad number", "name,path\na,\"1 2 3\nx 2 3\"\n", 2, 3,
       "path: the cell:2: field 1 (x): \"x\" is not a number"},
      {"survey without spacing", "name,survey\na,\"0,0,10,10,5,0\"\n", 2, 3,
       "survey: \"0,0,10,10,5,0\": SPACING 0 is not more than 0"},
      {"path and survey", "name,path,survey\na,loop.txt,\"0,0,10,10,5,2\"\n", 2, 12,
       "survey: a row flies a path or a survey, not both"},
      {"survey and keys", "name,keys,survey\na,0:.,\"0,0,10,10,5,2\"\n", 2, 3,
       "keys: a row with a path or a survey flies no keys"},
  };
  for (const BadPlan& bad : cases) {
    std::vector<PlanError> faults;
    EXPECT_FALSE(Check(&plan, &faults, bad.text)) << bad.what;
    ASSERT_FALSE(faults.empty()) << bad.what;
    EXPECT_EQ(faults[0].line, bad.line) << bad.what;
    EXPECT_EQ(faults[0].column, bad.column) << bad.what;
    EXPECT_NE(faults[0].message.find(bad.message), std::string::npos) << bad.what << ": " << faults[0].message;
  }
}

TEST_F(PlanTest, SceneFilesComeFromThePlansFolderAndOnlyPlansNamingOneWriteTheirColumns) {
  fs::create_directories(folder.path() / "site");
  std::ofstream(folder.path() / "site" / "dem.asc") << "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2\n3 4\n";
  std::ofstream(folder.path() / "site" / "objects.json") << R"({"objects": []})";
  // Expected option values: absolute, normalised paths, as the check passes them on.
  const std::string dem = (fs::absolute(folder.path()) / "site" / "dem.asc").lexically_normal().string();
  const std::string objects = (fs::absolute(folder.path()) / "site" / "objects.json").lexically_normal().string();
  Plan plan;
  std::vector<PlanError> errors;
  // A row with its own terrain places as many trees as its raster has vertices, which zorvik counts.
  ASSERT_TRUE(Check(&plan, &errors,
                    "name,objects,trees,terrain\n"
                    "both,site/objects.json,,site/../site/dem.asc\n"
                    "absolute,,2000," + dem + "\n"
                    "objects,site/objects.json,,\n"
                    "plain,,,\n"))
      << errors[0].message;
  const std::vector<std::string> base = {"-nographics", "-frames", "120", "-keys", "@keys.txt"};
  const auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = base;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  // The both row's site/../site/dem.asc becomes the plain absolute path, and -terrain comes before
  // -objects even though the plan lists objects first.
  EXPECT_EQ(ZorvikArguments(plan.rows[0]), with({"-terrain", dem, "-objects", objects}));
  // 2000 trees pass on a row with its own terrain, above the 1089 allowed without a raster.
  EXPECT_EQ(ZorvikArguments(plan.rows[1]), with({"-trees", "2000", "-terrain", dem}));
  EXPECT_EQ(ZorvikArguments(plan.rows[2]), with({"-objects", objects}));
  EXPECT_EQ(ZorvikArguments(plan.rows[3]), base);

  // Written out and read from another folder, the plan flies the same files.
  const std::string written = PlanCsv(plan);
  EXPECT_EQ(written.substr(0, written.find('\n')), "name,seed,trees,rocks,frames,keys,range_noise,dropout,terrain,objects");
  TemporaryFolder elsewhere;
  Plan copy;
  ASSERT_TRUE(CheckPlan(&copy, &errors, written, elsewhere.path())) << errors[0].message;
  for (size_t r = 0; r < plan.rows.size(); ++r) EXPECT_EQ(ZorvikArguments(copy.rows[r]), ZorvikArguments(plan.rows[r]));
  // Writing the copy gives the same text, so a plan written once stays as it is when written
  // again.
  EXPECT_EQ(PlanCsv(copy), written);

  // Each column is written only when a row names such a file.
  const struct {
    const char* what;
    std::string text;
    std::string written;
  } columns[] = {
      {"terrain alone", "name,terrain,objects\na,site/dem.asc,\n", "name,seed,trees,rocks,frames,keys,range_noise,dropout,terrain\na,,,,,,,," + dem + "\n"},
      {"objects alone", "name,terrain,objects\na,,site/objects.json\n",
       "name,seed,trees,rocks,frames,keys,range_noise,dropout,objects\na,,,,,,,," + objects + "\n"},
      {"neither", "name,terrain,objects\na,,\n", kHeader + "a,,,,,,,\n"},
  };
  for (const auto& c : columns) {
    ASSERT_TRUE(Check(&plan, &errors, c.text)) << c.what << ": " << errors[0].message;
    EXPECT_EQ(PlanCsv(plan), c.written) << c.what;
  }
}

TEST_F(PlanTest, SceneFilesThatZorvikCouldNotReadAreRefused) {
  fs::create_directories(folder.path() / "site");
  // Only one header line; the last cases still accept it as a terrain, with their one expected
  // fault lying elsewhere.
  std::ofstream(folder.path() / "site" / "dem.asc") << "ncols 1\n";
  // Zero bytes, refused as empty.
  std::ofstream(folder.path() / "site" / "empty.asc");
  mkfifo((folder.path() / "site" / "fifo").c_str(), 0600);
  // Sparse files one byte over each limit: nothing is written to disk, and nothing is read.
  std::ofstream(folder.path() / "site" / "huge.tif");
  fs::resize_file(folder.path() / "site" / "huge.tif", kMaxTerrainFileBytes + 1);
  std::ofstream(folder.path() / "site" / "huge.json");
  fs::resize_file(folder.path() / "site" / "huge.json", kMaxObjectsFileBytes + 1);
  // Messages name files in this absolute, normalised form.
  const std::string site = (fs::absolute(folder.path()) / "site").lexically_normal().string();
  // Columns point at the cell at fault: in a,site/dem.asc,site/empty.asc the objects cell starts
  // at 16; in a,,2000 trees starts at 4 and, with no raster, its limit falls back to 1089.
  const BadPlan cases[] = {
      {"terrain missing", "name,terrain\na,site/gone.tif\n", 2, 3, "terrain: \"" + site + "/gone.tif\" does not exist"},
      {"terrain a folder", "name,terrain\na,site\n", 2, 3, "terrain: \"" + site + "\" is a directory"},
      {"terrain a FIFO", "name,terrain\na,site/fifo\n", 2, 3, "fifo\" is not a regular file"},
      {"terrain a device", "name,terrain\na,/dev/zero\n", 2, 3, "terrain: \"/dev/zero\" is not a regular file"},
      {"terrain empty", "name,terrain\na,site/empty.asc\n", 2, 3, "empty.asc\" is empty"},
      {"terrain too large", "name,terrain\na,site/huge.tif\n", 2, 3, "huge.tif\" is larger than 1024 MB"},
      {"objects missing", "name,objects\na,site/gone.json\n", 2, 3, "objects: \"" + site + "/gone.json\" does not exist"},
      {"objects a folder", "name,objects\na,site\n", 2, 3, "objects: \"" + site + "\" is a directory"},
      {"objects too large", "name,objects\na,site/huge.json\n", 2, 3, "huge.json\" is larger than 64 MB"},
      {"objects in the second column of two", "name,terrain,objects\na,site/dem.asc,site/empty.asc\n", 2, 16,
       "objects: \"" + site + "/empty.asc\" is empty"},
      {"more trees than a raster can have", "name,terrain,trees\na,site/dem.asc,16777217\n", 2, 16,
       "trees: \"16777217\" is not a whole number from 0 to 16777216"},
      {"many trees without a raster", "name,terrain,trees\na,,2000\n", 2, 4, "trees: \"2000\" is not a whole number from 0 to 1089"},
  };
  for (const BadPlan& bad : cases) {
    Plan plan;
    std::vector<PlanError> faults;
    EXPECT_FALSE(Check(&plan, &faults, bad.text)) << bad.what;
    ASSERT_FALSE(faults.empty()) << bad.what;
    // Each case must raise exactly one fault, so a refused file does not also set off others.
    EXPECT_EQ(faults.size(), 1u) << bad.what << ": " << faults.back().message;
    EXPECT_EQ(faults[0].line, bad.line) << bad.what;
    EXPECT_EQ(faults[0].column, bad.column) << bad.what;
    EXPECT_NE(faults[0].message.find(bad.message), std::string::npos) << bad.what << ": " << faults[0].message;
  }
}

TEST(CsvTest, FieldsReadBackAsWritten) {
  // Each value is written with CsvField and must read back unchanged: commas, quotes, LF and CRLF
  // inside a cell, padding, a lone quote and a lone comma.
  const std::vector<std::string> values = {"", "plain", "a,b", "say \"hi\"", "two\nlines", "cr\r\nlf", " padded ", "\"", ","};
  std::string line;
  for (size_t i = 0; i < values.size(); ++i) line += (i == 0 ? "" : ",") + CsvField(values[i]);
  std::vector<CsvRecord> records;
  CsvError error;
  // The CRLF ends the record and does not join the last cell.
  ASSERT_TRUE(ReadCsv(&records, &error, line + "\r\n"));
  ASSERT_EQ(records.size(), 1u);
  ASSERT_EQ(records[0].cells.size(), values.size());
  for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(records[0].cells[i].text, values[i]);
}

}  // namespace
