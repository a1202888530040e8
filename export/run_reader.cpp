#include "export/run_reader.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "export/export_constants.h"
#include "export/input_error.h"
#include "export/run_info.h"
#include "world/object_kinds.h"
#include "world/terrain.h"
#include "world/text_fields.h"
#include "world/world_files.h"

namespace {

const char* const kMovementFields[] = {"time", "forward", "left", "up", "heading change", "x", "y", "z", "heading"};
const char* const kScanFields[] = {"time", "azimuth", "elevation", "range", "category", "identifier"};

// The logged categories, "0, 4, 8, 16 or 32": nothing, then each kind's.
std::string CategoryList(ObjectKinds kinds) {
  std::string list = std::to_string(kMissCategory);
  for (std::size_t k = 0; k < kinds.size(); ++k)
    list += (k + 1 == kinds.size() ? " or " : ", ") + std::to_string(kinds[k].category);
  return list;
}

// What each identifier stands for, by the category bits a ray that hits it logs (0: nothing).
struct IdentifierKinds {
  std::vector<uint8_t> kind;
  ObjectKinds listed = kGeneratedObjectKinds;  // the kinds the run can log (RunObjectKinds)
};

// Field `field` of line `line` of a world file, as the world files' reader names a field.
[[noreturn]] void FailWorldField(const char* file, std::size_t line, const char* const* names, int field,
                                 const std::string& what) {
  throw ExportError(std::string(file) + " line " + std::to_string(line) + ", field " + std::to_string(field) + " (" +
                    names[field - 1] + "): " + what);
}

void Claim(IdentifierKinds* kinds, const char* file, std::size_t line, const char* const* names, int field,
           int32_t id, uint8_t kind) {
  // Identifiers are numbered from 1 in creation order; a bound keeps a broken file from making a
  // huge table.
  constexpr int32_t kLargest = 1 << 20;
  if (id <= kTerrainId || id > kLargest)
    FailWorldField(file, line, names, field,
                   std::to_string(id) + " is not a world object's identifier (2 to " + std::to_string(kLargest) + ")");
  if (static_cast<std::size_t>(id) >= kinds->kind.size()) kinds->kind.resize(static_cast<std::size_t>(id) + 1, 0);
  if (kinds->kind[id] != 0)
    FailWorldField(file, line, names, field, "identifier " + std::to_string(id) + " is used twice");
  kinds->kind[id] = kind;
}

// The world files, and what each identifier in them stands for.
void ReadWorld(const std::filesystem::path& run_dir, Run* run, IdentifierKinds* kinds) {
  const std::string whence = run->info.present ? "as run.json says" : "zorvik's default world, as there is no run.json";
  WorldFileLines world = ReadWorldFiles(run_dir, static_cast<std::size_t>(run->info.trees),
                                        static_cast<std::size_t>(run->info.rocks), whence,
                                        run->info.terrain.has_value());
  kinds->kind.assign(kTerrainId + 1, 0);
  kinds->kind[kTerrainId] = kTerrainBits;
  for (std::size_t t = 0; t < world.trees.size(); ++t) {
    const int32_t id = world.trees[t].id;
    Claim(kinds, "trees.txt", t + 1, kTreeFields, 5, id, static_cast<uint8_t>(kTrunkBits));
    // A tree's canopy is the geom made right after its trunk.
    Claim(kinds, "trees.txt", t + 1, kTreeFields, 5, id + 1, static_cast<uint8_t>(kCanopyBits));
  }
  for (std::size_t r = 0; r < world.rocks.size(); ++r)
    Claim(kinds, "rocks.txt", r + 1, kRockFields, 8, world.rocks[r].id, static_cast<uint8_t>(kRockBits));
  if (run->info.objects) {
    run->objects = ReadObjectLines(run_dir);
    for (std::size_t k = 0; k < run->objects.size(); ++k)
      Claim(kinds, "objects.txt", k + 1, kObjectFields, 1, run->objects[k].id,
            static_cast<uint8_t>(run->objects[k].category));
  }
  kinds->listed = RunObjectKinds(*run);
  ResizeTerrainGrid(&run->terrain, world.terrain_rows, world.terrain_columns);
  for (std::size_t k = 0; k < world.terrain.size(); ++k) {
    double* v = &run->terrain.vertices[4 * k];
    v[0] = world.terrain[k].x;
    v[1] = world.terrain[k].y;
    v[2] = world.terrain[k].z;
  }
  run->terrain.missing = std::move(world.terrain_missing);
  FillGridTriangles(&run->terrain);
  run->trees = std::move(world.trees);
  run->rocks = std::move(world.rocks);
}

// How far beyond kStartReach a run's poses can lie along an axis because of its terrain: none for
// the generated world (kStartReach covers it); for a raster, the farthest any of its vertices lies
// from the origin along any axis (x and y up to its half-extent, z its largest height), since a
// start over the raster and paths within it reach that far before the steps add theirs.
double TerrainReach(const Run& run) {
  if (!run.info.terrain) return 0;
  double reach = 0;
  for (std::size_t k = 0; k < VertexCount(run.terrain); ++k) {
    const double* v = GridVertexAt(run.terrain, k);
    reach = std::max({reach, std::fabs(v[0]), std::fabs(v[1]), VertexMissing(run.terrain, k) ? 0.0 : std::fabs(v[2])});
  }
  return reach;
}

// What a writer cut short leaves of a log line: a start of one, so only the characters of one.
bool CouldBeCutLogLine(std::string_view line) {
  for (const char c : line)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '\t')) return false;
  return true;
}

void CheckCutLine(const TextFile& file, long number, std::string_view line) {
  if (!CouldBeCutLogLine(line))
    FailLine(file, number,
             "ends the file without its line feed and holds what no log line holds (" + Quoted(line) +
                 "): not a line zorvik was cut short writing");
}

// The movement log, up to `most_steps` lines (what the scan log's size leaves room for).
std::vector<Pose> ReadMovements(const TextFile& file, std::size_t most_steps, const TextFile& scans, bool* cut,
                                Run* run) {
  std::vector<Pose> poses;
  poses.reserve(std::min(file.text.size() / 80 + 1, most_steps));
  const double terrain_reach = TerrainReach(*run);
  // A start given by -start may lie farther out than the usual one.
  double start_reach = kStartReach;
  if (run->info.start)
    for (const double c : *run->info.start) start_reach = std::max(start_reach, std::fabs(c));
  LineCursor cursor{&file};
  cursor.longest = kLongestMovementLine;
  std::string_view line;
  bool complete = false;
  while (NextLine(&cursor, &line, &complete)) {
    if (!complete) {
      CheckCutLine(file, cursor.number, line);
      *cut = true;
      run->warnings.push_back(file.name + " ends inside line " + std::to_string(cursor.number) +
                              " (the run was cut short): that line is left out");
      break;
    }
    if (poses.size() == most_steps)
      FailLine(file, cursor.number,
               "time " + std::to_string(poses.size()) + ", but " + scans.name + " (" +
                   std::to_string(scans.text.size()) + " bytes) is too short to hold the scan lines of " +
                   std::to_string(poses.size()) + " steps: the logs disagree");
    FieldReader r = StartFields(file, cursor.number, line, kMovementFields, 9, '\t');
    Pose p{};
    p.time = ReadInt(&r);
    if (p.time != static_cast<int32_t>(poses.size()))
      FailField(r, 1, "time " + std::to_string(p.time) + " where " + std::to_string(poses.size()) +
                          " comes next (times run 0, 1, 2, ... one line each)");
    p.forward = ReadReal(&r);
    p.left = ReadReal(&r);
    p.up = ReadReal(&r);
    p.turn = ReadReal(&r);
    p.x = ReadReal(&r);
    p.y = ReadReal(&r);
    p.z = ReadReal(&r);
    p.heading = ReadReal(&r);
    EndFields(r);
    const double reach = start_reach + terrain_reach + (static_cast<double>(p.time) + 1) * kStepReach;
    const double position[] = {p.x, p.y, p.z};
    for (int a = 0; a < 3; ++a)
      if (std::fabs(position[a]) > reach)
        FailField(r, 6 + a, std::to_string(position[a]) + " lies farther out than zorvik flies by time " +
                                std::to_string(p.time) + " (" + std::to_string(static_cast<long long>(reach)) +
                                ": it starts over the terrain and moves at most one unit a step)");
    poses.push_back(p);
  }
  return poses;
}

// A stretch of the scan log read on its own: from `begin`, the start of the first line of step
// `first_step`, up to `end`, a line start or the end of the file.
struct ScanStretch {
  std::size_t begin = 0, end = 0;
  long lines_before = 0;  // lines of the file before `begin`
  int32_t first_step = 0;
  std::size_t step_limit = 0;  // steps of the movement log: a scan line of a later step is a fault
  ScanReturns returns;
  int32_t step = 0;  // the step under way when the stretch ended
  int ray = 0;       // its scan lines read
  long cut_line = 0;  // the number of a last line without its line feed, 0 for none
  long lines_after = 0;  // lines of the file up to where the stretch ended
};

// The common case, a sound scan line exactly as zorvik writes it: read with no search and no
// message. Returns the start of the next line, or null for anything else (a fault, a cut line,
// another time), which the careful reading below then takes apart.
const char* ReadSoundScanLine(const char* at, const char* end, int32_t step, int ray, const FanAngles& fan,
                              const IdentifierKinds& kinds, ScanReturn* out) {
  int32_t time = 0;
  auto got = std::from_chars(at, end, time);
  if (got.ec != std::errc() || got.ptr == end || *got.ptr != '\t' || time != step) return nullptr;
  at = got.ptr + 1;
  const AngleSlots slots = RayAngleSlots(fan.pattern, step, ray);
  for (const std::string* angle : {&fan.azimuth.text[slots.azimuth], &fan.elevation.text[slots.elevation]}) {
    // A few bytes each: compared in place, cheaper than a call.
    const std::size_t length = angle->size();
    if (static_cast<std::size_t>(end - at) <= length || at[length] != '\t') return nullptr;
    for (std::size_t i = 0; i < length; ++i)
      if (at[i] != (*angle)[i]) return nullptr;
    at += length + 1;
  }
  auto range = std::from_chars(at, end, out->range, std::chars_format::fixed);
  if (range.ec != std::errc() || range.ptr == at || range.ptr == end || *range.ptr != '\t' ||
      !(out->range >= 0 && out->range <= fan.max_range))
    return nullptr;
  at = range.ptr + 1;
  int32_t category = 0;
  got = std::from_chars(at, end, category);
  if (got.ec != std::errc() || got.ptr == at || got.ptr == end || *got.ptr != '\t') return nullptr;
  at = got.ptr + 1;
  got = std::from_chars(at, end, out->object_id);
  if (got.ec != std::errc() || got.ptr == at || got.ptr == end || *got.ptr != '\n') return nullptr;
  if (category == kMissCategory) {
    if (out->object_id != 0) return nullptr;
  } else if (out->object_id <= 0 || static_cast<std::size_t>(out->object_id) >= kinds.kind.size() ||
             kinds.kind[static_cast<std::size_t>(out->object_id)] != category) {
    return nullptr;  // also every category that is not one
  }
  out->category = static_cast<uint8_t>(category);
  return got.ptr + 1;
}

void ReadScanStretch(const TextFile& file, const FanAngles& fan, const IdentifierKinds& kinds, ScanStretch* stretch,
                     Progress* progress) {
  LineCursor cursor{&file, stretch->begin, stretch->lines_before, kLongestScanLine};
  std::string_view line;
  bool complete = false;
  int32_t step = stretch->first_step;
  int ray = 0;  // scan lines of `step` read so far
  const std::size_t kinds_size = kinds.kind.size();
  const char* const text = file.text.data();
  auto keep = [&](const ScanReturn& kept) {
    stretch->returns.push_back(kept);
    if (++ray < fan.rays) return;
    ray = 0;
    ++step;
    if (progress && (step & 63) == 0)
      ShowProgress(progress, "reading the scan log",
                   static_cast<double>(cursor.next - stretch->begin) / (stretch->end - stretch->begin));
  };
  while (cursor.next < stretch->end) {
    if (static_cast<std::size_t>(step) >= stretch->step_limit)
      FailLine(file, cursor.number + 1,
               "a scan line of time " + std::to_string(step) + ", a step that data/movements.txt does not hold (" +
                   (stretch->step_limit == 0 ? std::string("it holds none")
                                             : "its last is time " + std::to_string(stretch->step_limit - 1)) +
                   "): the logs disagree");
    ScanReturn sound{};
    const char* line_end = text + cursor.next + std::min(stretch->end - cursor.next, kLongestScanLine);
    if (const char* next = ReadSoundScanLine(text + cursor.next, line_end, step, ray, fan, kinds, &sound)) {
      cursor.next = static_cast<std::size_t>(next - text);
      ++cursor.number;
      keep(sound);
      continue;
    }
    if (!NextLine(&cursor, &line, &complete)) break;
    if (!complete) {
      CheckCutLine(file, cursor.number, line);
      stretch->cut_line = cursor.number;
      break;
    }
    FieldReader r = StartFields(file, cursor.number, line, kScanFields, 6, '\t');
    const int32_t time = ReadInt(&r);
    if (time != step) {
      if (ray > 0 && time == step + 1)
        FailField(r, 1, "time " + std::to_string(time) + " begins after only " + std::to_string(ray) + " of the " +
                            std::to_string(fan.rays) + " scan lines of time " + std::to_string(step));
      FailField(r, 1, "time " + std::to_string(time) + " where time " + std::to_string(step) +
                          (ray > 0 ? " continues" : " comes next") + " (scan lines out of order)");
    }
    const AngleSlots slots = RayAngleSlots(fan.pattern, step, ray);
    const double azimuth = ReadReal(&r);
    if (std::fabs(azimuth - fan.azimuth.angle[slots.azimuth]) > 1.5e-6)
      FailField(r, 2, "azimuth " + std::to_string(azimuth) + " where scan line " + std::to_string(ray + 1) +
                          " of a step (azimuth index " + std::to_string(slots.azimuth) + ") has " +
                          std::to_string(fan.azimuth.angle[slots.azimuth]));
    const double elevation = ReadReal(&r);
    if (std::fabs(elevation - fan.elevation.angle[slots.elevation]) > 1.5e-6)
      FailField(r, 3, "elevation " + std::to_string(elevation) + " where scan line " + std::to_string(ray + 1) +
                          " of a step (elevation index " + std::to_string(slots.elevation) + ") has " +
                          std::to_string(fan.elevation.angle[slots.elevation]));
    ScanReturn s{};
    s.range = ReadReal(&r);
    if (!(s.range >= 0 && s.range <= fan.max_range)) {
      char longest[32];
      FailField(r, 4, "a range lies between 0 and " +
                          std::string(longest, std::to_chars(longest, longest + sizeof longest, fan.max_range).ptr));
    }
    const int32_t logged_category = ReadInt(&r);
    s.object_id = ReadInt(&r);
    EndFields(r);
    const unsigned category = static_cast<unsigned>(logged_category);
    const ObjectKind* kind = FindObjectKind(category, kinds.listed);
    if (logged_category != kMissCategory && kind == nullptr)
      FailField(r, 5, std::to_string(logged_category) + " is not a category (" + CategoryList(kinds.listed) + ")");
    s.category = static_cast<uint8_t>(category);
    if (logged_category == kMissCategory) {
      if (s.object_id != 0) FailField(r, 6, "a ray that hit nothing has identifier 0");
    } else if (s.object_id < 0 || static_cast<std::size_t>(s.object_id) >= kinds_size ||
               kinds.kind[s.object_id] != category) {
      FailField(r, 6, std::to_string(s.object_id) + " is not " + kind->identifier + ", as category " +
                          std::to_string(logged_category) + " needs");
    }
    keep(s);
  }
  stretch->step = step;
  stretch->ray = ray;
  stretch->lines_after = cursor.number;
}

// Where a second thread can start on the scan log: the first line of the first step that begins
// in the second half of the file, found by the time field alone. In a sound log that line is line
// time * rays + 1; the first thread's reading confirms it. begin 0 when the file is too small to
// be worth it, or no such line is found.
ScanStretch SecondHalf(const TextFile& file, int rays) {
  ScanStretch second;
  constexpr std::size_t kWorthSplitting = 4 << 20;
  const std::string_view text = file.text;
  if (text.size() < kWorthSplitting) return second;
  auto time_at = [&](std::size_t at, int32_t* time) {
    return std::from_chars(text.data() + at, text.data() + text.size(), *time).ec == std::errc();
  };
  std::size_t at = text.find('\n', text.size() / 2);
  int32_t middle = 0, time = 0;
  if (at == std::string_view::npos || !time_at(++at, &middle)) return second;
  for (int line = 0; line <= rays; ++line) {
    at = text.find('\n', at);
    if (at == std::string_view::npos || !time_at(++at, &time)) return second;
    if (time != middle) break;
  }
  if (time != middle + 1) return second;
  second.begin = at;
  second.end = text.size();
  second.first_step = time;
  second.lines_before = static_cast<long>(time) * rays;
  return second;
}

// How much of the scan log was read.
struct ScanCount {
  std::size_t steps = 0;  // whole steps
  int rays = 0;           // scan lines of the step after them, cut short
  long cut_line = 0;      // the number of a last line without its line feed, 0 for none
};

// The memory the scan returns of `steps` steps take; an ExportError naming the file and the size
// when the machine has less.
void CheckRoomForReturns(const TextFile& file, std::size_t steps, int rays) {
  const double needed = static_cast<double>(steps) * rays * sizeof(ScanReturn);
  const double machine = static_cast<double>(sysconf(_SC_PHYS_PAGES)) * static_cast<double>(sysconf(_SC_PAGESIZE));
  if (machine > 0 && needed > machine)
    throw ExportError(file.name + ": its " + std::to_string(steps) + " steps need " +
                      std::to_string(static_cast<long long>(needed / 1e6)) + " MB of memory for their scan returns, " +
                      "more than this machine's " + std::to_string(static_cast<long long>(machine / 1e6)) + " MB");
}

// Reads the scan lines of the steps the movement log holds (`steps`), and of no later step.
ScanCount ReadScans(const TextFile& file, const FanAngles& fan, const IdentifierKinds& kinds, std::size_t steps,
                    Run* run, Progress* progress) {
  CheckRoomForReturns(file, steps + 1, fan.rays);
  const std::size_t rays = static_cast<std::size_t>(fan.rays);
  ScanStretch whole;
  whole.end = file.text.size();
  whole.step_limit = steps;
  // The two halves of a large log are read at once on two threads. A sound log reads the same
  // either way; anything amiss is read again from the start on one thread, so that the fault
  // reported is the first one in the file.
  ScanStretch second = SecondHalf(file, fan.rays);
  second.step_limit = steps;
  bool read = false;
  try {
    if (second.begin > 0) {
      ScanStretch first;
      first.end = second.begin;
      first.step_limit = steps;
      // The first half's records get room for the second's, which are appended to them at the end.
      const std::size_t expected = (steps + 1) * rays;
      const std::size_t before = static_cast<std::size_t>(second.lines_before);
      first.returns.reserve(std::max(expected, before));
      second.returns.reserve(expected > before ? expected - before : rays);
      PopulateTextFile(file);
      std::exception_ptr failed_second;
      std::thread helper([&] {
        try {
          ReadScanStretch(file, fan, kinds, &second, nullptr);
        } catch (...) {
          failed_second = std::current_exception();
        }
      });
      bool first_ok = true;
      try {
        ReadScanStretch(file, fan, kinds, &first, progress);
      } catch (const std::runtime_error&) {  // a TextFileError or an ExportError
        first_ok = false;
      }
      helper.join();
      if (first_ok && !failed_second && first.ray == 0 && first.step == second.first_step &&
          first.lines_after == second.lines_before) {
        whole = std::move(first);
        whole.returns.insert(whole.returns.end(), second.returns.begin(), second.returns.end());
        whole.step = second.step;
        whole.ray = second.ray;
        whole.cut_line = second.cut_line;
        read = true;
      }
    }
    if (!read) {
      whole.returns.reserve((steps + 1) * rays);
      if (second.begin == 0) PopulateTextFile(file);
      ReadScanStretch(file, fan, kinds, &whole, progress);
    }
  } catch (const std::bad_alloc&) {
    throw ExportError(file.name + ": its " + std::to_string(steps) + " steps need " +
                      std::to_string((steps + 1) * rays * sizeof(ScanReturn) / 1000000) +
                      " MB of memory for their scan returns, more than this machine can give");
  }
  if (whole.cut_line > 0)
    run->warnings.push_back(file.name + " ends inside line " + std::to_string(whole.cut_line) +
                            " (the run was cut short): that line is left out");
  if (whole.ray > 0) {
    run->warnings.push_back(file.name + " ends inside time " + std::to_string(whole.step) + " (" +
                            std::to_string(whole.ray) + " of its " + std::to_string(fan.rays) +
                            " scan lines): the run was cut short, that step is left out");
    whole.returns.resize(static_cast<std::size_t>(whole.step) * rays);
  }
  run->returns = std::move(whole.returns);
  return ScanCount{static_cast<std::size_t>(whole.step), whole.ray, whole.cut_line};
}

}  // namespace

Run ReadRun(const std::filesystem::path& run_dir, const FanAngles& fan, Progress* progress) {
  Run run;
  run.info = ReadRunInfo(run_dir);
  IdentifierKinds kinds;
  ReadWorld(run_dir, &run, &kinds);
  TextFile movements, scans;
  ReadTextFile(&movements, run_dir, "data/movements.txt");
  ReadTextFile(&scans, run_dir, "data/lasercasts.txt");
  if (movements.text.empty() && scans.text.empty())
    throw ExportError(movements.name + " and " + scans.name + " are empty: the run logged no step");
  // zorvik writes each step's movement line, then its scan lines, each step whole; only a run
  // killed outright can end inside a step, and only inside its last. The movement log is read
  // first and bounded by the scan log's size; the scan log is then read for its steps only.
  const std::size_t most_steps = scans.text.size() / (static_cast<std::size_t>(fan.rays) * kShortestScanLine) + 1;
  bool movement_cut = false;
  run.poses = ReadMovements(movements, most_steps, scans, &movement_cut, &run);
  // And the scan log by the movement log: no longer than the scan lines of its steps can be.
  const double longest_scans = (static_cast<double>(run.poses.size()) + 1) * fan.rays * kLongestScanLine;
  if (static_cast<double>(scans.text.size()) > longest_scans)
    throw ExportError(scans.name + ": " + std::to_string(scans.text.size()) + " bytes, more than the scan lines of the " +
                      std::to_string(run.poses.size()) + " steps of " + movements.name +
                      " can take: the logs disagree");
  const ScanCount scan = ReadScans(scans, fan, kinds, run.poses.size(), &run, progress);
  EndProgress(progress);
  const std::size_t logged = run.poses.size();
  const std::string scan_holds = std::to_string(scan.steps) + " whole steps" +
                                 (scan.rays > 0 || scan.cut_line > 0
                                      ? " and part of time " + std::to_string(scan.steps)
                                      : std::string());
  if (logged > scan.steps + 1)
    FailLine(movements, static_cast<long>(scan.steps) + 2,
             "time " + std::to_string(scan.steps + 1) + ", but " + scans.name + " holds " + scan_holds +
                 ": the logs disagree (a run cut short lacks the scan lines of its last step at most)");
  if (logged == scan.steps + 1 && movement_cut)
    FailLine(movements, static_cast<long>(logged) + 1,
             "cut short, but " + scans.name + " holds " + scan_holds + " where time " + std::to_string(scan.steps) +
                 " comes whole before it: the logs disagree (zorvik writes a step's scan lines before the next " +
                 "step's movement line)");
  // A cut run may have lost the scan lines of its last step: keep the steps both logs hold whole.
  if (logged > scan.steps) {
    run.warnings.push_back("data/movements.txt has " + std::to_string(logged) + " steps and " +
                           "data/lasercasts.txt " + std::to_string(scan.steps) +
                           " whole steps: the run was cut short, the steps from time " + std::to_string(scan.steps) +
                           " on are left out");
    run.poses.resize(scan.steps);
  }
  return run;
}
