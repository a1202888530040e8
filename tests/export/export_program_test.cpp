// zorvik-export as users run it, on real flights of the real zorvik and on their logs spoiled by
// hand: what it writes, what it refuses (with the file, line and field named), what it leaves
// behind when it fails (nothing), and how it exports a run cut short.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/file_text.h"

namespace fs = std::filesystem;

namespace {

// Every child runs under a time limit, so a fault fails the test instead of hanging it.
const char* kTimeout = "/usr/bin/timeout";
// The limit in seconds that timeout puts on each child. A child that runs past it is killed and
// ends with a nonzero status.
const char* kSeconds = "120";
// The -keys schedule given to each flight of zorvik. FlownRun and FlownRunWith both use it, so
// their runs fly the same course.
const char* kFlight = "0:/,3:v,5:/,15:,,20:/,40:m,45:/";

// Binary and truncating, so spoiled logs keep their NULs and a last line without its line feed
// stays so.
void WriteAll(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

// getline splits on '\n' and drops it. A last line without a line feed still counts, and an empty
// text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every line gets a '\n', the last one too. Join(Lines(t)) equals t only when t ended with a line
// feed.
std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A temporary directory removed when the object dies. The process id and a process-wide atomic
// counter keep the names apart, even with several folders alive at once, such as FlownRun's static
// one and a test's own.
struct Folder {
  Folder() {
    static std::atomic<int> counter{0};
    path = fs::temp_directory_path() / ("zorvik-export-test-" + std::to_string(getpid()) + "-" +
                                        std::to_string(counter++));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

// Puts timeout and its limit before the command. The child inherits this process's working
// directory, so it is switched to cwd around RunChild and switched back afterwards.
ChildResult RunLimited(std::vector<std::string> args, const fs::path& cwd = fs::current_path()) {
  args.insert(args.begin(), {kTimeout, kSeconds});
  const fs::path previous = fs::current_path();
  fs::current_path(cwd);
  ChildResult result = RunChild(args, {"DISPLAY"});
  fs::current_path(previous);
  return result;
}

// Runs the exporter at the path the build gives as ZORVIK_EXPORT, under the time limit, in the
// current directory.
ChildResult Export(std::vector<std::string> args) {
  args.insert(args.begin(), ZORVIK_EXPORT);
  return RunLimited(args);
}

// A real flight, made once and copied for each case.
const fs::path& FlownRun() {
  // The folder and the flag are static. The first caller flies zorvik for 12 frames into
  // folder/data, and later callers get the same folder, which lasts until the program ends. The
  // flag is set even when the flight fails, so a failed flight is reported once and not flown
  // again.
  static Folder folder;
  static bool flown = false;
  if (!flown) {
    fs::create_directory(folder.path / "data");
    const ChildResult flight = RunLimited({ZORVIK_PROGRAM, "-nographics", "-frames", "12", "-keys", kFlight}, folder.path);
    EXPECT_EQ(flight.exit_code, 0) << flight.output.substr(0, 2000);
    flown = true;
  }
  return folder.path;
}

fs::path CopyOfFlownRun(const Folder& into) {
  const fs::path run = into.path / "run";
  // A recursive copy per case, so each case spoils its own logs and never the shared run.
  fs::copy(FlownRun(), run, fs::copy_options::recursive);
  return run;
}

std::vector<std::string> FilesIn(const fs::path& dir) {
  std::vector<std::string> names;
  // A folder that does not exist gives an empty list, so a failed export that made no folder also
  // reads as "no files". Sorting makes the comparison independent of directory order.
  if (!fs::exists(dir)) return names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The number in "element vertex N" of a PLY header.
long PlyVertexCount(const fs::path& ply) {
  // Only the first 4096 bytes are searched, where the header sits. at + 15 skips "element vertex "
  // (15 characters), and stol reads the digits up to the line feed. The result is -1 when there is
  // no such line.
  const std::string head = ReadAll(ply).substr(0, 4096);
  const std::size_t at = head.find("element vertex ");
  return at == std::string::npos ? -1 : std::stol(head.substr(at + 15));
}

TEST(ExportProgramTest, WritesEveryOutputAndTheSameBytesTwice) {
  Folder folder;
  const fs::path run = CopyOfFlownRun(folder);
  // Two exports of one run into different folders. Comparing their files byte for byte checks that
  // an export is deterministic.
  const ChildResult first = Export({run.string(), (folder.path / "a").string()});
  ASSERT_EQ(first.exit_code, 0) << first.output;
  const ChildResult second = Export({run.string(), (folder.path / "b").string()});
  ASSERT_EQ(second.exit_code, 0) << second.output;
  const std::vector<std::string> expected = {"flight.png", "points.las", "points.ply", "trajectory.txt", "world.ply"};
  EXPECT_EQ(FilesIn(folder.path / "a"), expected);
  for (const std::string& name : expected)
    EXPECT_TRUE(ReadAll(folder.path / "a" / name) == ReadAll(folder.path / "b" / name)) << name << " differs";
  EXPECT_NE(first.output.find("points.las"), std::string::npos) << first.output;
  // Progress goes only to a terminal: a pipe gets no bar.
  EXPECT_EQ(first.output.find('\r'), std::string::npos);
  // One trajectory line per logged step, after the comment line.
  const auto moves = Lines(ReadAll(run / "data/movements.txt"));
  const auto trajectory = Lines(ReadAll(folder.path / "a/trajectory.txt"));
  // N movement lines give N + 1 trajectory lines: the comment line, then one pose per step.
  ASSERT_EQ(trajectory.size(), moves.size() + 1);
  EXPECT_EQ(trajectory[0][0], '#');
  // The first pose is the step of time 0, followed by a space.
  EXPECT_EQ(trajectory[1].substr(0, 2), "0 ");
}

TEST(ExportProgramTest, TrajectoryHoldsThePosesWithTheHeadingAsAQuaternionAboutZ) {
  Folder folder;
  const fs::path run = CopyOfFlownRun(folder);
  // --only trajectory writes that output alone.
  ASSERT_EQ(Export({"--only", "trajectory", run.string(), folder.path.string() + "/out"}).exit_code, 0);
  const auto moves = Lines(ReadAll(run / "data/movements.txt"));
  const auto trajectory = Lines(ReadAll(folder.path / "out/trajectory.txt"));
  ASSERT_EQ(trajectory.size(), moves.size() + 1);
  for (std::size_t k = 0; k < moves.size(); ++k) {
    std::istringstream m(moves[k]), t(trajectory[k + 1]);
    double time, forward, left, up, turn, x, y, z, heading;
    // The nine fields of a movement line in order: time, four motion fields, then the pose x, y, z
    // and heading.
    m >> time >> forward >> left >> up >> turn >> x >> y >> z >> heading;
    double stamp, tx, ty, tz, qx, qy, qz, qw;
    t >> stamp >> tx >> ty >> tz >> qx >> qy >> qz >> qw;
    // The time is carried through, so it must match exactly. The positions are compared to within
    // a few units in the last place.
    EXPECT_EQ(stamp, time);
    EXPECT_DOUBLE_EQ(tx, x);
    EXPECT_DOUBLE_EQ(ty, y);
    EXPECT_DOUBLE_EQ(tz, z);
    EXPECT_EQ(qx, 0.0);
    EXPECT_EQ(qy, 0.0);
    // A turn by heading h about z is the quaternion (0, 0, sin(h/2), cos(h/2)), so 2 atan2(qz, qw)
    // gives h back. For example, h = pi/2 gives qz = qw ≈ 0.7071. The next check holds the pair to
    // unit length.
    EXPECT_NEAR(2 * std::atan2(qz, qw), heading, 1e-8) << trajectory[k + 1];
    EXPECT_NEAR(qz * qz + qw * qw, 1.0, 1e-8);
  }
}

TEST(ExportProgramTest, HelpAndCommandLineMistakes) {
  const ChildResult help = Export({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.output.find("usage: zorvik-export [options] RUN_DIR OUT_DIR"), std::string::npos);
  EXPECT_NE(help.output.find("--keep-misses"), std::string::npos);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Each mistake must exit with status 2 and a message that begins with the program's name; the
  // expected text is the start of that message.
  const Case cases[] = {
      {{"--frobnicate", "a", "b"}, "unknown option --frobnicate"},
      {{"a"}, "expected RUN_DIR and OUT_DIR, got 1 arguments"},
      {{"--every", "0", "a", "b"}, "--every: \"0\" is not a whole number from 1"},
      {{"--steps", "9:3", "a", "b"}, "--steps: \"9:3\" ends before it starts"},
      {{"--steps", "x", "a", "b"}, "--steps: \"x\" is not FIRST:LAST"},
      {{"--only", "las,pdf", "a", "b"}, "--only: \"pdf\" is none of"},
      {{"--only"}, "--only needs a value"},
  };
  for (const Case& c : cases) {
    const ChildResult result = Export(c.args);
    EXPECT_EQ(result.exit_code, 2) << c.message;
    EXPECT_NE(result.output.find("zorvik-export: " + c.message), std::string::npos) << result.output;
  }
}

// A spoiled run is refused with its message, exit status 1, and nothing written; a file left by an
// earlier export stays as it was.
TEST(ExportProgramTest, BadInputIsRefusedByFileLineAndFieldAndLeavesNoOutput) {
  // The number of steps the shared flight logged. Several messages below are built from it, so
  // they follow whatever length that flight has.
  const std::size_t logged = Lines(ReadAll(FlownRun() / "data/movements.txt")).size();
  ASSERT_GE(logged, 8u);
  struct Case {
    const char* name;
    std::function<void(const fs::path& run)> spoil;
    std::string message;
  };
  // Reads a file as lines, changes them and writes them back. Join ends every line, the last one
  // included, with a line feed.
  auto edit = [](const fs::path& file, const std::function<void(std::vector<std::string>*)>& change) {
    std::vector<std::string> lines = Lines(ReadAll(file));
    change(&lines);
    WriteAll(file, Join(lines));
  };
  // Replaces field `field` (from 1) of line `line` (from 1).
  auto set_field = [&](const fs::path& file, std::size_t line, int field, const std::string& value) {
    edit(file, [&](std::vector<std::string>* lines) {
      std::string& text = (*lines)[line - 1];
      std::size_t start = 0;
      // Each pass moves start past the next tab. Field 4 starts after the third tab.
      for (int f = 1; f < field; ++f) start = text.find('\t', start) + 1;
      const std::size_t end = text.find('\t', start);
      // The last field has no tab after it, so npos replaces up to the end of the line.
      text.replace(start, end == std::string::npos ? std::string::npos : end - start, value);
    });
  };
  const Case cases[] = {
      {"missing scan log", [](const fs::path& run) { fs::remove(run / "data/lasercasts.txt"); },
       "/run/data/lasercasts.txt: cannot open: No such file or directory"},
      {"missing world file", [](const fs::path& run) { fs::remove(run / "rocks.txt"); },
       "/run/rocks.txt: cannot open: No such file or directory"},
      {"range not a number", [&](const fs::path& run) { set_field(run / "data/lasercasts.txt", 2600, 4, "2.5x"); },
       "data/lasercasts.txt line 2600, field 4 (range): \"2.5x\" is not a number"},
      {"scan line with a field missing",
       [&](const fs::path& run) {
         edit(run / "data/lasercasts.txt", [](auto* l) { (*l)[9].erase((*l)[9].rfind('\t')); });
       },
       "data/lasercasts.txt line 10, field 6 (identifier): missing (the line has 5 of 6 fields)"},
      {"movement line with an extra field",
       [&](const fs::path& run) { edit(run / "data/movements.txt", [](auto* l) { (*l)[1] += "\t7"; }); },
       "data/movements.txt line 2: more than 9 fields"},
      {"movement line without its 2592 scan lines",
       [&](const fs::path& run) {
         edit(run / "data/lasercasts.txt", [](auto* l) { l->erase(l->begin() + 5084, l->begin() + 5184); });
       },
       "data/lasercasts.txt line 5085, field 1 (time): time 2 begins after only 2492 of the 2592 scan lines of time 1"},
      {"movement times out of order",
       [&](const fs::path& run) { edit(run / "data/movements.txt", [](auto* l) { std::swap((*l)[1], (*l)[2]); }); },
       "data/movements.txt line 2, field 1 (time): time 2 where 1 comes next"},
      {"scan times out of order",
       [&](const fs::path& run) {
         set_field(run / "data/lasercasts.txt", 2701, 1, "0");
       },
       "data/lasercasts.txt line 2701, field 1 (time): time 0 where time 1 continues"},
      {"azimuth of another ray",
       [&](const fs::path& run) {
         set_field(run / "data/lasercasts.txt", 1, 2, "0.087266");
       },
       "data/lasercasts.txt line 1, field 2 (azimuth): azimuth 0.087266 where scan line 1 of a step"},
      {"identifier of nothing in the world",
       [&](const fs::path& run) {
         // The whole line is rewritten in the shape of a scan line, but it names identifier 999,
         // which the test expects no rock in rocks.txt to have.
         edit(run / "data/lasercasts.txt", [](auto* l) { (*l)[0] = "0\t0.000000\t-1.570796\t3.000000\t32\t999"; });
       },
       "data/lasercasts.txt line 1, field 6 (identifier): 999 is not a rock's identifier in rocks.txt"},
      {"category that does not exist",
       [&](const fs::path& run) {
         // The same line with 5 in the category field, which the test expects to be no category.
         edit(run / "data/lasercasts.txt", [](auto* l) { (*l)[0] = "0\t0.000000\t-1.570796\t3.000000\t5\t1"; });
       },
       "data/lasercasts.txt line 1, field 5 (category): 5 is not a category"},
      {"terrain vertex off the grid",
       [&](const fs::path& run) { edit(run / "terrain.txt", [](auto* l) { (*l)[1] = "-50.000000 -46.000000 1.0"; }); },
       "terrain.txt line 2, field 2 (y): the vertex of column 1 has y -47"},
      {"tree counts disagree",
       [&](const fs::path& run) { WriteAll(run / "run.json", "{\"seed\": null, \"trees\": 99, \"rocks\": 150}"); },
       "trees.txt line 100: one line too many: 99 trees, as run.json says"},
      {"run.json not JSON", [&](const fs::path& run) { WriteAll(run / "run.json", "{\"seed\": 1,}"); },
       "run.json: not valid JSON"},
      {"run.json seed out of range",
       [&](const fs::path& run) { WriteAll(run / "run.json", "{\"seed\": 4294967296}"); },
       "run.json: \"seed\" is 4294967296, outside 0 to 4294967295"},
      {"world files from another world",
       [&](const fs::path& run) { edit(run / "trees.txt", [](auto* l) { (*l)[4] = (*l)[4].substr(0, (*l)[4].rfind(' ') - 3) + "123 10"; }); },
       "world.ply: the world rebuilt from no seed disagrees with trees.txt line 5, trunk diameter"},
      {"world made from another seed",
       [&](const fs::path& run) { WriteAll(run / "run.json", "{\"seed\": 7, \"trees\": 100, \"rocks\": 150}"); },
       "world.ply: the world rebuilt from seed 7 disagrees with terrain.txt line 1, height"},
      // run.json is read as a regular file of bounded size, and strictly.
      {"run.json a FIFO",
       [](const fs::path& run) {
         fs::remove(run / "run.json");
         // Opening a FIFO for reading waits for a writer, so run.json must be refused by its type.
         // ASSERT_EQ here returns from this lambda only.
         ASSERT_EQ(mkfifo((run / "run.json").c_str(), 0600), 0);
       },
       "/run/run.json is not a regular file"},
      {"scan log a FIFO",
       [](const fs::path& run) {
         fs::remove(run / "data/lasercasts.txt");
         // The scan log as a FIFO must be refused in the same way, without waiting for a writer.
         ASSERT_EQ(mkfifo((run / "data/lasercasts.txt").c_str(), 0600), 0);
       },
       "/run/data/lasercasts.txt: not a regular file"},
      {"run.json a link to /dev/zero",
       [](const fs::path& run) {
         fs::remove(run / "run.json");
         // A link to /dev/zero would read as endless bytes. It is followed to a character device
         // and refused as not a regular file.
         fs::create_symlink("/dev/zero", run / "run.json");
       },
       "/run/run.json is not a regular file"},
      {"run.json too large",
       [](const fs::path& run) { WriteAll(run / "run.json", "{\"seed\": null}" + std::string(2 << 20, ' ')); },
       "run.json: 2097166 bytes, more than the 1048576"},
      {"run.json with bytes after its object",
       [](const fs::path& run) { WriteAll(run / "run.json", "{\"seed\": null} {\"seed\": 7}"); },
       "run.json: not valid JSON: [json.exception.parse_error.101] parse error at line 1, column 16: syntax error "
       "while parsing value - unexpected '{'; expected end of input"},
      {"run.json with a NUL and garbage after its object",
       [](const fs::path& run) { WriteAll(run / "run.json", std::string("{\"seed\": null}\0garbage", 23)); },
       "run.json: byte 15 is a NUL character"},
      {"run.json with a key twice",
       [](const fs::path& run) { WriteAll(run / "run.json", "{\"seed\": null, \"trees\": 100, \"seed\": 7}"); },
       "run.json: the key \"seed\" appears twice in one object"},
      // Poses no flight of zorvik reaches: refused, never wrapped or collapsed in points.las.
      {"a pose far beyond the terrain", [&](const fs::path& run) { set_field(run / "data/movements.txt", 4, 6, "5000000.000000"); },
       "data/movements.txt line 4, field 6 (x): 5000000.000000 lies farther out than zorvik flies by time 3"},
      {"a pose at 1e26",
       [&](const fs::path& run) { set_field(run / "data/movements.txt", 2, 8, "1" + std::string(26, '0') + ".000000"); },
       "data/movements.txt line 2, field 8 (z): 100000000000000004764729344.000000 lies farther out"},
      // A NUL inside a field is shown escaped, and the message goes on after it.
      {"a NUL in a field",
       [&](const fs::path& run) { set_field(run / "data/lasercasts.txt", 2600, 4, std::string("2.5\0x", 5)); },
       "data/lasercasts.txt line 2600, field 4 (range): \"2.5\\0x\" is not a number"},
      // Logs zorvik cannot leave: it writes each step whole, the movement line first, and only a
      // run killed outright ends inside a step, its last.
      {"empty logs",
       [](const fs::path& run) {
         // Both logs are empty, so there is no step at all to export.
         WriteAll(run / "data/movements.txt", "");
         WriteAll(run / "data/lasercasts.txt", "");
       },
       "data/movements.txt and data/lasercasts.txt are empty: the run logged no step"},
      {"movement lines beyond the last scan step",
       [&](const fs::path& run) {
         // Appends ten movement lines with times after the last logged one. The message names the
         // second of them (line logged + 2, time logged + 1). One movement line past the scan log
         // is what a run killed mid-step leaves and is allowed; a second one is not.
         edit(run / "data/movements.txt", [](auto* l) {
           const std::size_t count = l->size();
           for (std::size_t t = count; t < count + 10; ++t)
             l->push_back(std::to_string(t) + "\t0.000000\t0.000000\t0.000000\t0.000000\t1.000000\t2.000000\t4.500000\t0.010000");
         });
       },
       "data/movements.txt line " + std::to_string(logged + 2) + ": time " + std::to_string(logged + 1) +
           ", but data/lasercasts.txt holds " + std::to_string(logged) + " whole steps: the logs disagree"},
      {"the scan lines of the last two steps missing",
       [&](const fs::path& run) {
         // Drops the scan lines of the last two steps. The last movement line alone would count as
         // a step cut off, but the one before it has no scan lines either, so the logs disagree at
         // line logged.
         edit(run / "data/lasercasts.txt", [](auto* l) { l->resize(l->size() - 2592 * 2); });
       },
       "data/movements.txt line " + std::to_string(logged) + ": time " + std::to_string(logged - 1) +
           ", but data/lasercasts.txt holds " + std::to_string(logged - 2) + " whole steps: the logs disagree"},
      {"scan lines of a step with no movement line",
       [&](const fs::path& run) { edit(run / "data/movements.txt", [](auto* l) { l->pop_back(); }); },
       "data/lasercasts.txt line " + std::to_string((logged - 1) * 2592 + 1) + ": a scan line of time " +
           std::to_string(logged - 1) + ", a step that data/movements.txt does not hold"},
      {"movement log cut inside a line while the scan log holds the step before it in part",
       [&](const fs::path& run) {
         // The scan log loses its last 10 lines, so the last step (time logged - 1) is only partly
         // there.
         edit(run / "data/lasercasts.txt", [](auto* l) { l->resize(l->size() - 10); });
         std::string moves = ReadAll(run / "data/movements.txt");
         // A cut movement line with no line feed follows it as line logged + 1. A cut movement
         // line is allowed only when every step before it is whole, which is not so here.
         WriteAll(run / "data/movements.txt", moves + "99\t0.0");
       },
       "data/movements.txt line " + std::to_string(logged + 1) + ": cut short, but data/lasercasts.txt holds " +
           std::to_string(logged - 1) + " whole steps and part of time " + std::to_string(logged - 1)},
      {"a log of NULs without a line feed",
       [](const fs::path& run) { WriteAll(run / "data/movements.txt", std::string(8 << 20, '\0')); },
       "data/movements.txt line 1: longer than any line of this file can be (512 bytes): \"\\0\\0"},
      {"a scan log far longer than the scan lines of its steps can be",
       [](const fs::path& run) {
         // Appends 64 MiB of NULs. The file is then larger than the scan lines of the logged steps
         // can take, so it is refused by its size.
         WriteAll(run / "data/lasercasts.txt", ReadAll(run / "data/lasercasts.txt") + std::string(64 << 20, '\0'));
       },
       "bytes, more than the scan lines of the " + std::to_string(logged) +
           " steps of data/movements.txt can take: the logs disagree"},
      {"a last line without its line feed that no log line starts with",
       [](const fs::path& run) {
         auto lines = Lines(ReadAll(run / "data/lasercasts.txt"));
         lines.resize(lines.size() - 5);
         WriteAll(run / "data/lasercasts.txt", Join(lines) + std::string("\0\0zz", 4));
       },
       "data/lasercasts.txt line " + std::to_string(logged * 2592 - 4) +
           ": ends the file without its line feed and holds what no log line holds (\"\\0\\0zz\")"},
      {"many more movement lines than the scan log has room for",
       [&](const fs::path& run) {
         edit(run / "data/movements.txt", [](auto* l) {
           // Grows the movement log to 20000 lines while the scan log keeps only the flown steps.
           for (std::size_t t = l->size(); t < 20000; ++t)
             l->push_back(std::to_string(t) + "\t0.000000\t0.000000\t0.000000\t0.000000\t1.000000\t2.000000\t4.500000\t0.010000");
         });
       },
       "is too short to hold the scan lines of"},
  };
  // Each case spoils a fresh copy and exports into a folder that already holds a points.las. After
  // the refusal that file must be the only one there, unchanged.
  for (const Case& c : cases) {
    Folder folder;
    const fs::path run = CopyOfFlownRun(folder);
    c.spoil(run);
    const fs::path out = folder.path / "out";
    fs::create_directory(out);
    WriteAll(out / "points.las", "an earlier export");
    const ChildResult result = Export({run.string(), out.string()});
    EXPECT_EQ(result.exit_code, 1) << c.name << ": " << result.output;
    // rfind with position 0 matches only at the start, so the output must begin with the program's
    // name.
    EXPECT_EQ(result.output.rfind("zorvik-export: ", 0), 0u) << c.name << ": got " << result.output;
    EXPECT_NE(result.output.find(c.message), std::string::npos) << c.name << ": got " << result.output;
    EXPECT_EQ(FilesIn(out), std::vector<std::string>{"points.las"}) << c.name;
    EXPECT_TRUE(ReadAll(out / "points.las") == "an earlier export") << c.name;
  }
}

// An export writes nothing outside its output folder: links planted there under any name it
// might use, or under the outputs' own names, are never written through.
TEST(ExportProgramTest, LinksPlantedInTheOutputFolderAreNeverWrittenThrough) {
  Folder folder;
  const fs::path run = CopyOfFlownRun(folder);
  const fs::path out = folder.path / "out", target = folder.path / "precious.txt";
  fs::create_directory(out);
  WriteAll(target, "not the exporter's");
  const std::vector<std::string> outputs = {"flight.png", "points.las", "points.ply", "trajectory.txt", "world.ply"};
  // Plants links to a file outside the folder under each dotted ".partial" name, and one under the
  // name points.ply itself.
  for (const std::string& name : outputs) fs::create_symlink(target, out / ("." + name + ".partial"));
  fs::create_symlink(target, out / "points.ply");
  const ChildResult result = Export({run.string(), out.string()});
  ASSERT_EQ(result.exit_code, 0) << result.output;
  EXPECT_EQ(ReadAll(target), "not the exporter's");
  // symlink_status does not follow the link. The link at points.ply must have been replaced by a
  // regular file holding points.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out / "points.ply")));
  EXPECT_GT(PlyVertexCount(out / "points.ply"), 0);
  // The ".partial" links are left in place, and the target file was never written.
  for (const std::string& name : outputs) EXPECT_TRUE(fs::is_symlink(out / ("." + name + ".partial"))) << name;
  // Five outputs and the five links left beside them make ten entries.
  EXPECT_EQ(FilesIn(out).size(), outputs.size() * 2);
}

// A second export into a folder that another is writing is refused, naming the other process,
// and changes nothing; two started at once leave the outputs of one of them whole.
TEST(ExportProgramTest, ASecondExportIntoTheSameFolderIsRefused) {
  Folder folder;
  const fs::path run = CopyOfFlownRun(folder);
  const fs::path out = folder.path / "out";
  fs::create_directory(out);
  WriteAll(out / "points.las", "an earlier export");
  {
    // This process holds the folder's lock as an export under way does.
    const int fd = open(out.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    const ChildResult second = Export({run.string(), out.string()});
    // The lock is released only after the second export has returned.
    close(fd);
    EXPECT_EQ(second.exit_code, 1) << second.output;
    // The message names this test's process as the one holding the folder.
    EXPECT_NE(second.output.find("zorvik-export: " + out.string() + ": another export (process " +
                                 std::to_string(getpid()) + ") is writing into this folder: nothing was changed"),
              std::string::npos)
        << second.output;
    EXPECT_EQ(FilesIn(out), std::vector<std::string>{"points.las"});
    EXPECT_EQ(ReadAll(out / "points.las"), "an earlier export");
  }
  // The whole run and its first steps, exported on their own as references.
  ASSERT_EQ(Export({"--only", "las", run.string(), (folder.path / "all").string()}).exit_code, 0);
  ASSERT_EQ(Export({"--only", "las", "--steps", "0:3", run.string(), (folder.path / "few").string()}).exit_code, 0);
  const std::string all = ReadAll(folder.path / "all/points.las"), few = ReadAll(folder.path / "few/points.las");
  for (int attempt = 0; attempt < 4; ++attempt) {
    // The first export runs in the background and the second in the foreground, into the same
    // folder. a holds the foreground status and wait $! the background one. Either both finish one
    // after the other, or one is refused. Four attempts try different timings.
    const ChildResult both = RunLimited(
        {"/bin/sh", "-c",
         "\"$0\" --only las \"$1\" \"$2\" & \"$0\" --only las --steps 0:3 \"$1\" \"$2\"; a=$?; wait $!; "
         "echo \"status $a $?\"",
         ZORVIK_EXPORT, run.string(), out.string()});
    EXPECT_EQ(both.output.find("status 0 0") != std::string::npos ||
                  both.output.find("another export") != std::string::npos,
              true)
        << both.output;
    const std::string las = ReadAll(out / "points.las");
    // Whichever export wrote last, points.las must equal one of the references whole, never a mix
    // of the two.
    EXPECT_TRUE(las == all || las == few) << "attempt " << attempt << ": a points.las of neither export";
  }
}

// An output set is replaced whole or not at all: when one output cannot be put in place (a
// folder has its name), every earlier output stays as it was.
TEST(ExportProgramTest, AnOutputThatCannotBePutInPlaceLeavesEveryEarlierOutputAsItWas) {
  Folder folder;
  const fs::path run = CopyOfFlownRun(folder);
  const std::vector<std::string> outputs = {"flight.png", "points.las", "points.ply", "trajectory.txt", "world.ply"};
  for (const std::string& blocked : outputs) {
    const fs::path out = folder.path / ("out-" + blocked);
    fs::create_directory(out);
    for (const std::string& name : outputs)
      if (name != blocked) WriteAll(out / name, "earlier " + name);
    // A folder under this output's name blocks its replacement. The export must fail and keep
    // every earlier file.
    fs::create_directory(out / blocked);
    const ChildResult result = Export({run.string(), out.string()});
    EXPECT_EQ(result.exit_code, 1) << blocked << ": " << result.output;
    EXPECT_NE(result.output.find(blocked + ": cannot replace it (a folder of that name is in the way)"),
              std::string::npos)
        << result.output;
    for (const std::string& name : outputs) {
      if (name != blocked) {
        EXPECT_EQ(ReadAll(out / name), "earlier " + name) << blocked << " blocked, " << name;
      }
    }
    // The names stay as they were, since the blocking folder counts as an entry.
    EXPECT_EQ(FilesIn(out), outputs) << blocked;
  }
}

// A run whose returns need more memory than the export may have is refused with the file and the
// size, before its scan log is read. Here 40000 movement lines beside a (sparse) scan log just
// long enough for them, under a 1.6 GB limit on the exporter's address space.
TEST(ExportProgramTest, ARunTooLargeForTheMachineIsRefusedWithTheSizeItNeeds) {
#ifdef __SANITIZE_ADDRESS__
  // The test is skipped under AddressSanitizer.
  GTEST_SKIP() << "an address-space limit leaves AddressSanitizer no room for its shadow memory";
#endif
  Folder folder;
  const fs::path run = CopyOfFlownRun(folder);
  std::string moves;
  constexpr std::size_t kSteps = 40000;
  // 40000 movement lines with the same pose, one per step.
  for (std::size_t t = 0; t < kSteps; ++t)
    moves += std::to_string(t) + "\t0.000000\t0.000000\t0.000000\t0.000000\t1.000000\t2.000000\t4.500000\t0.010000\n";
  WriteAll(run / "data/movements.txt", moves);
  WriteAll(run / "data/lasercasts.txt", "");
  // The scan log is sized to 40000 * 2592 * 12 = 1244160000 bytes without any data being written.
  // The refusal must come before it is read.
  fs::resize_file(run / "data/lasercasts.txt", kSteps * 2592 * 12);
  const fs::path out = folder.path / "out";
  // ulimit -v is set in the shell, in KiB, and exec gives the limit to the exporter itself, so its
  // exit status comes straight back.
  const ChildResult result = RunLimited({"/bin/sh", "-c", "ulimit -v 1600000 && exec \"$0\" \"$@\"", ZORVIK_EXPORT,
                                         "--only", "trajectory", run.string(), out.string()});
  EXPECT_EQ(result.exit_code, 1) << result.output;
  EXPECT_NE(result.output.find("zorvik-export: data/lasercasts.txt: its 40000 steps need 1658 MB of memory for their "
                               "scan returns, more than this machine can give"),
            std::string::npos)
      << result.output;
  // The refusal comes before the output folder is made.
  EXPECT_FALSE(fs::exists(out));
}

TEST(ExportProgramTest, FailedExportRemovesTheOutputFolderItMade) {
  Folder folder;
  const fs::path run = CopyOfFlownRun(folder);
  // Without movements.txt the export fails. The folder new/out, which the export itself had to
  // make, must then be gone.
  fs::remove(run / "data/movements.txt");
  const ChildResult result = Export({run.string(), (folder.path / "new/out").string()});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_FALSE(fs::exists(folder.path / "new/out"));
}

TEST(ExportProgramTest, AWriteThatFailsLeavesNoHalfFile) {
  Folder folder;
  const fs::path run = CopyOfFlownRun(folder);
  const fs::path out = folder.path / "out";
  // A file size limit of 64 KB: points.las is larger, so its writing fails part way.
  const ChildResult result = RunLimited({"/bin/sh", "-c", "ulimit -f 64 && exec \"$0\" \"$@\"", ZORVIK_EXPORT, run.string(),
                                  out.string()});
  // The failed write must be reported with the file's name and the reason, and no output may
  // remain in the folder.
  EXPECT_EQ(result.exit_code, 1) << result.output;
  EXPECT_NE(result.output.find("points.las: cannot write: File too large"), std::string::npos) << result.output;
  EXPECT_EQ(FilesIn(out), std::vector<std::string>{});
}

// On a terminal (a pseudo-terminal from script(1)) a long export draws a bar on standard error and
// clears it before its report; to a pipe it writes none (see the first test).
TEST(ExportProgramTest, AProgressBarOnATerminalOnly) {
  Folder folder;
  const fs::path run = folder.path / "run";
  fs::create_directories(run / "data");
  // Climbing, then circling: every step is logged, so the bar has 60 to count.
  ASSERT_EQ(RunLimited({ZORVIK_PROGRAM, "-nographics", "-frames", "60", "-keys", "0:c,14:m"}, run).exit_code, 0);
  const std::string command = std::string(ZORVIK_EXPORT) + " --only las " + run.string() + " " +
                              (folder.path / "out").string();
  // script -q runs quietly, -e passes the command's exit status back and -c runs it. The
  // typescript goes to /dev/null. The exporter's standard error is then a pseudo-terminal.
  const ChildResult result = RunLimited({"/usr/bin/script", "-qec", command, "/dev/null"});
  EXPECT_EQ(result.exit_code, 0) << result.output;
  // Each redraw begins with '\r' and each percentage ends with "%\r", so the bar overwrites itself
  // on one line.
  EXPECT_NE(result.output.find("\rwriting points.las"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("%\r"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("exported 60 of 60 logged steps"), std::string::npos) << result.output;
}

// Stopped at any moment by SIGTERM, an export leaves either every output whole (it had finished)
// or none at all, never a temporary file, and not the output folder it made; a stopped export
// says so by its status.
TEST(ExportProgramTest, AnExportStoppedBySigtermLeavesEverythingOrNothing) {
  Folder folder;
  const fs::path run = folder.path / "run";
  fs::create_directories(run / "data");
  // A 300-frame flight makes the export long enough that the three delays stop it at different
  // points.
  ASSERT_EQ(RunLimited({ZORVIK_PROGRAM, "-nographics", "-frames", "300", "-keys", "0:c,14:m"}, run).exit_code, 0);
  for (const char* delay : {"0.05", "0.2", "0.5"}) {
    const fs::path out = folder.path / (std::string("out-") + delay);
    // Starts the export in the background, sleeps for the delay, then sends SIGTERM. kill's error
    // is discarded in case the export has already ended. wait gives the export's status.
    const ChildResult result = RunLimited({"/bin/sh", "-c", "\"$0\" \"$1\" \"$2\" & pid=$!; sleep \"$3\"; "
                                           "kill -TERM $pid 2>/dev/null; wait $pid; echo \"status $?\"",
                                           ZORVIK_EXPORT, run.string(), out.string(), delay});
    const std::vector<std::string> files = FilesIn(out);
    // Status 0 means the export finished before the signal came. Status 143 is 128 + 15, stopped
    // by SIGTERM.
    const bool finished = result.output.find("status 0") != std::string::npos;
    if (finished) {
      EXPECT_EQ(files.size(), 5u) << delay;
    } else {
      EXPECT_NE(result.output.find("status 143"), std::string::npos) << result.output;
      EXPECT_EQ(files, std::vector<std::string>{}) << delay;
      // The output folder was made by the export, and goes with it.
      EXPECT_FALSE(fs::exists(out)) << delay;
    }
  }
}

// The run's logs end inside a step, as a run killed mid-write leaves them: the last step's movement
// line cut, or its scan lines cut or missing. Everything up to the last step both hold whole is
// exported, with a warning. (Logs that disagree in any other way are refused, above.)
TEST(ExportProgramTest, RunCutShortIsExportedUpToItsLastWholeStep) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& run)> cut;
    std::string warning;
    std::size_t steps;
  };
  // The number of steps of the shared flight; each case's warning and step count are built from
  // it.
  const std::size_t logged = Lines(ReadAll(FlownRun() / "data/movements.txt")).size();
  ASSERT_GE(logged, 8u);
  const Case cases[] = {
      {"scan log cut inside a line",
       [](const fs::path& run) {
         const std::string text = ReadAll(run / "data/lasercasts.txt");
         // Drops the last 2592 * 20 + 7 bytes. The test expects the cut to fall inside a scan line
         // of the last step, so logged - 1 steps stay whole.
         WriteAll(run / "data/lasercasts.txt", text.substr(0, text.size() - 2592 * 20 - 7));
       },
       "data/lasercasts.txt ends inside time " + std::to_string(logged - 1), logged - 1},
      {"scan log cut after a whole step",
       [](const fs::path& run) {
         auto lines = Lines(ReadAll(run / "data/lasercasts.txt"));
         // Drops exactly the 2592 scan lines of the last step.
         lines.resize(lines.size() - 2592);
         WriteAll(run / "data/lasercasts.txt", Join(lines));
       },
       "data/movements.txt has " + std::to_string(logged) + " steps and data/lasercasts.txt " +
           std::to_string(logged - 1) + " whole steps",
       logged - 1},
      {"movement log cut inside the line of a step whose scan lines never came",
       [&](const fs::path& run) {
         const std::string text = ReadAll(run / "data/movements.txt");
         // Appends a movement line for time logged, cut short and without a line feed. The scan
         // log has nothing of that step, so all logged steps are whole.
         WriteAll(run / "data/movements.txt", text + std::to_string(logged) + "\t-1.000000\t0.0");
       },
       "data/movements.txt ends inside line " + std::to_string(logged + 1), logged},
  };
  for (const Case& c : cases) {
    Folder folder;
    const fs::path run = CopyOfFlownRun(folder);
    c.cut(run);
    const fs::path out = folder.path / "out";
    const ChildResult result = Export({run.string(), out.string()});
    EXPECT_EQ(result.exit_code, 0) << c.name << ": " << result.output;
    EXPECT_NE(result.output.find("zorvik-export: warning: " + c.warning), std::string::npos)
        << c.name << ": " << result.output;
    // One trajectory line for each exported step, plus the comment line.
    EXPECT_EQ(Lines(ReadAll(out / "trajectory.txt")).size(), c.steps + 1) << c.name;
    // The points are those of the whole steps: the same as an export of those steps alone.
    const ChildResult whole = Export({"--only", "ply", "--steps", ":" + std::to_string(c.steps - 1),
                                      FlownRun().string(), (folder.path / "whole").string()});
    ASSERT_EQ(whole.exit_code, 0) << whole.output;
    EXPECT_EQ(PlyVertexCount(out / "points.ply"), PlyVertexCount(folder.path / "whole/points.ply")) << c.name;
    EXPECT_TRUE(ReadAll(out / "points.ply") == ReadAll(folder.path / "whole/points.ply")) << c.name;
  }
}

// A log of more than 4 MB is read in two halves at once; faults and cuts read as they do in one.
TEST(ExportProgramTest, ALongLogReadInTwoHalvesReportsItsFirstFaultAndItsCut) {
  Folder folder;
  const fs::path run = folder.path / "run";
  fs::create_directories(run / "data");
  // 70 frames make a scan log larger than 5 MiB, above the 4 MB at which the exporter reads it in
  // two halves.
  const ChildResult flight = RunLimited({ZORVIK_PROGRAM, "-nographics", "-frames", "70", "-keys", kFlight}, run);
  ASSERT_EQ(flight.exit_code, 0) << flight.output.substr(0, 2000);
  const std::string sound = ReadAll(run / "data/lasercasts.txt");
  ASSERT_GT(sound.size(), 5u << 20);
  // The byte offset of line `line` (from 1), found by counting line feeds from the start.
  auto line_start = [&](std::size_t line) {
    std::size_t at = 0;
    for (std::size_t k = 1; k < line; ++k) at = sound.find('\n', at) + 1;
    return at;
  };
  const std::size_t lines = Lines(sound).size();
  // late lies in the second half of the file and early in the first.
  const std::size_t late = lines * 4 / 5, early = lines / 3;
  auto spoil_range = [&](std::string text, std::size_t line) {
    const std::size_t at = line_start(line);
    // Three nested finds reach the third tab, so the 'x' goes in at the start of field 4, the
    // range.
    const std::size_t third_tab = text.find('\t', text.find('\t', text.find('\t', at) + 1) + 1);
    return text.insert(third_tab + 1, "x");
  };
  struct Case {
    std::string log;
    std::string message;
  };
  const std::string cut = sound.substr(0, sound.size() - 1000);
  const std::string where_late = "data/lasercasts.txt line " + std::to_string(late) + ", field 4 (range): \"x";
  const std::string where_early = "data/lasercasts.txt line " + std::to_string(early) + ", field 4 (range): \"x";
  // A fault in the second half alone is reported. With faults in both halves, the earlier one in
  // the file must win, although the halves are read at once. A cut file warns about the line after
  // its last line feed, so the line number is the count of line feeds plus 1.
  const Case cases[] = {
      {spoil_range(sound, late), where_late},
      {spoil_range(spoil_range(sound, late), early), where_early},
      {cut, "warning: data/lasercasts.txt ends inside line " +
                std::to_string(std::count(cut.begin(), cut.end(), '\n') + 1)},
  };
  for (const Case& c : cases) {
    WriteAll(run / "data/lasercasts.txt", c.log);
    const ChildResult result = Export({"--only", "trajectory", run.string(), (folder.path / "out").string()});
    EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
  }
  // Sound again: the two halves give what one reading gives, point for point.
  WriteAll(run / "data/lasercasts.txt", sound);
  ASSERT_EQ(Export({"--only", "ply", run.string(), (folder.path / "whole").string()}).exit_code, 0);
  // Keeps exactly lines / 2 scan lines, cutting at the start of the next line.
  WriteAll(run / "data/lasercasts.txt", sound.substr(0, line_start(lines / 2 + 1)));
  const std::string moves = ReadAll(run / "data/movements.txt");
  auto moves_kept = Lines(moves);
  // Rounding up keeps the movement line of the step the cut left in part. For example, lines / 2 =
  // 6000 keeps 3 movement lines: steps 0 and 1 whole and part of step 2.
  moves_kept.resize((lines / 2 + 2591) / 2592);  // with the movement line of a step the cut left in part
  WriteAll(run / "data/movements.txt", Join(moves_kept));
  const ChildResult halved = Export(
      {"--only", "ply", "--steps", ":" + std::to_string(lines / 2 / 2592 - 1), run.string(), (folder.path / "half").string()});
  ASSERT_EQ(halved.exit_code, 0) << halved.output;
  const std::string whole = ReadAll(folder.path / "whole/points.ply"), half = ReadAll(folder.path / "half/points.ply");
  // Adding 11 skips "end_header\n", so both offsets mark where the point records begin.
  const std::size_t header_end = whole.find("end_header\n") + 11, half_header_end = half.find("end_header\n") + 11;
  // The halved run's points must equal the first part of the whole run's points, in the same
  // order.
  EXPECT_EQ(whole.compare(header_end, half.size() - half_header_end, half, half_header_end), 0);
}

TEST(ExportProgramTest, ARunWithoutRunJsonOrWithOneAgreeingWithItExportsTheSame) {
  Folder folder;
  const fs::path run = CopyOfFlownRun(folder);
  ASSERT_EQ(Export({"--only", "world", run.string(), (folder.path / "a").string()}).exit_code, 0);
  // On glibc an unseeded rand is the rand of seed 1.
  WriteAll(run / "run.json", "{\"program\": \"zorvik\", \"seed\": 1, \"trees\": 100, \"rocks\": 150, \"frames\": 12}");
  const ChildResult seeded = Export({"--only", "world", run.string(), (folder.path / "b").string()});
  ASSERT_EQ(seeded.exit_code, 0) << seeded.output;
  EXPECT_TRUE(ReadAll(folder.path / "a/world.ply") == ReadAll(folder.path / "b/world.ply"));
}

// A flight of the real zorvik with the scanner given.
fs::path FlownRunWith(const Folder& into, const std::string& scanner, const char* frames) {
  // Flies into a folder named after the scanner, so runs with different scanners can sit side by
  // side in one Folder.
  const fs::path run = into.path / scanner;
  fs::create_directories(run / "data");
  const ChildResult flight =
      RunLimited({ZORVIK_PROGRAM, "-nographics", "-frames", frames, "-keys", kFlight, "-scanner", scanner}, run);
  EXPECT_EQ(flight.exit_code, 0) << flight.output.substr(0, 2000);
  return run;
}

// Reads whitespace-separated numbers until the first one that fails to parse.
std::vector<double> Numbers(const std::string& line) {
  std::vector<double> numbers;
  std::istringstream in(line);
  for (double v; in >> v;) numbers.push_back(v);
  return numbers;
}

TEST(ExportProgramTest, EachPatternsRunExportsEveryHitWhereItsLoggedLinePutsIt) {
  // Each scanner pattern with the number of scan lines it logs per step, and the PLY properties
  // expected for its ray indices.
  const struct {
    const char* scanner;
    std::size_t rays;
    const char* slots;  // how points.ply stores a ray's two slots
  } cases[] = {{"rotating-16", 2880, "property uint azimuth_index\nproperty uint elevation_index\n"},
               {"line-90", 91, "property uchar azimuth_index\nproperty uchar elevation_index\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scanner);
    Folder folder;
    const fs::path run = FlownRunWith(folder, c.scanner, "14");
    const ChildResult exported = Export({run.string(), (folder.path / "out").string()});
    ASSERT_EQ(exported.exit_code, 0) << exported.output;
    const std::vector<std::string> poses = Lines(ReadAll(run / "data/movements.txt"));
    const std::vector<std::string> scans = Lines(ReadAll(run / "data/lasercasts.txt"));
    ASSERT_GT(poses.size(), 5u);
    // The scan log must hold exactly `rays` scan lines per movement line.
    ASSERT_EQ(scans.size(), poses.size() * c.rays);
    // Every hit in log order, placed as the README's worked example places a scan line.
    std::vector<std::array<double, 3>> expected;
    for (std::size_t line = 0; line < scans.size(); ++line) {
      const std::vector<double> scan = Numbers(scans[line]), pose = Numbers(poses[line / c.rays]);
      // Category 0 marks a miss, which points.ply leaves out.
      if (scan[4] == 0) continue;
      const double az = scan[1], el = scan[2], range = scan[3], heading = pose[8];
      // The ray's direction from azimuth and elevation is turned by the heading about z, scaled by
      // the range and added to the pose's x, y, z (fields 6 to 8).
      const double dx = std::cos(el) * std::cos(az), dy = std::cos(el) * std::sin(az);
      expected.push_back({pose[5] + range * (std::cos(heading) * dx - std::sin(heading) * dy),
                          pose[6] + range * (std::sin(heading) * dx + std::cos(heading) * dy),
                          pose[7] + range * std::sin(el)});
    }
    const std::string ply = ReadAll(folder.path / "out/points.ply");
    EXPECT_NE(ply.find(c.slots), std::string::npos);
    ASSERT_EQ(PlyVertexCount(folder.path / "out/points.ply"), static_cast<long>(expected.size()));
    const std::size_t body = ply.find("end_header\n") + 11;
    // Every record has the same size, so the body must split into one equal record per point with
    // nothing left over.
    const std::size_t record = (ply.size() - body) / expected.size();
    ASSERT_EQ(body + record * expected.size(), ply.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
      double xyz[3];
      // The first 24 bytes of each record are read as x, y and z doubles.
      std::memcpy(xyz, ply.data() + body + k * record, sizeof xyz);
      for (int i = 0; i < 3; ++i) ASSERT_NEAR(xyz[i], expected[k][i], 1e-9) << "point " << k;
    }
  }
}

TEST(ExportProgramTest, ALogWhoseStepsDoNotHaveThePatternsRayCountIsRefused) {
  Folder folder;
  const fs::path run = FlownRunWith(folder, "rotating-16", "8");
  std::string run_json = ReadAll(run / "run.json");
  // The match "\"firings_per_step\": 180" is 23 characters long, the length replaced below.
  const std::size_t at = run_json.find("\"firings_per_step\": 180");
  ASSERT_NE(at, std::string::npos);
  run_json.replace(at, 23, "\"firings_per_step\": 179");
  WriteAll(run / "run.json", run_json);
  const ChildResult refused = Export({run.string(), (folder.path / "out").string()});
  EXPECT_EQ(refused.exit_code, 1) << refused.output;
  EXPECT_NE(refused.output.find("data/lasercasts.txt line 2865, field 1 (time): time 0 where time 1 comes next"),
            std::string::npos)
      << refused.output;
  // The refusal leaves no output folder behind.
  EXPECT_FALSE(fs::exists(folder.path / "out"));

  // "1e3", also 23 characters with the key, is a JSON number with an exponent. It is refused as
  // not a whole number, shown as 1000.0.
  run_json.replace(at, 23, "\"firings_per_step\": 1e3");
  WriteAll(run / "run.json", run_json);
  const ChildResult malformed = Export({run.string(), (folder.path / "out").string()});
  EXPECT_EQ(malformed.exit_code, 1);
  EXPECT_NE(malformed.output.find("run.json: \"scanner\": \"firings_per_step\" is 1000.0, not a whole number"),
            std::string::npos)
      << malformed.output;
}

}  // namespace
