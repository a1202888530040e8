#include "export/run_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <thread>
#include <string>
#include <vector>

#include "export/export_constants.h"
#include "export/input_error.h"
#include "export/run_info.h"
#include "export/text_fields.h"
#include "world/terrain.h"

namespace {

// Lines of a world file, each with `count` fields; a file of the wrong length is refused.
template <class ReadLine>
void ReadWorldFile(const std::filesystem::path& run_dir, const std::string& name, std::size_t lines,
                   const std::string& why_that_many, ReadLine&& read_line) {
  TextFile file;
  ReadTextFile(&file, run_dir, name);
  LineCursor cursor{&file};
  std::string_view line;
  bool complete = false;
  std::size_t seen = 0;
  while (NextLine(&cursor, &line, &complete)) {
    if (seen == lines) FailLine(file, cursor.number, "one line too many: " + why_that_many);
    read_line(file, cursor.number, line);
    ++seen;
  }
  if (seen != lines)
    throw ExportError(name + ": " + std::to_string(seen) + " lines where " + std::to_string(lines) +
                      " were expected (" + why_that_many + ")");
}

const char* const kTerrainFields[] = {"x", "y", "height"};
const char* const kTreeFields[] = {"x", "y", "z", "trunk diameter", "trunk identifier"};
const char* const kRockFields[] = {"x", "y", "z", "diameter", "length", "theta", "phi", "rock identifier"};
const char* const kMovementFields[] = {"time", "forward", "left", "up", "heading change", "x", "y", "z", "heading"};
const char* const kScanFields[] = {"time", "azimuth", "elevation", "range", "category", "identifier"};

// What each identifier stands for, by the category bits a ray that hits it logs (0: nothing).
struct IdentifierKinds {
  std::vector<uint8_t> kind;
};

void Claim(IdentifierKinds* kinds, const FieldReader& reader, int field, int32_t id, uint8_t kind) {
  // Identifiers are numbered from 1 in creation order; a bound keeps a broken file from making a
  // huge table.
  constexpr int32_t kLargest = 1 << 20;
  if (id <= kTerrainId || id > kLargest)
    FailField(reader, field, std::to_string(id) + " is not a world object's identifier (2 to " +
                                 std::to_string(kLargest) + ")");
  if (static_cast<std::size_t>(id) >= kinds->kind.size()) kinds->kind.resize(static_cast<std::size_t>(id) + 1, 0);
  if (kinds->kind[id] != 0) FailField(reader, field, "identifier " + std::to_string(id) + " is used twice");
  kinds->kind[id] = kind;
}

void ReadWorld(const std::filesystem::path& run_dir, Run* run, IdentifierKinds* kinds) {
  const std::string counts = run->info.present ? "as run.json says" : "zorvik's default world, as there is no run.json";
  run->terrain.reserve(kGridSize * kGridSize);
  ReadWorldFile(run_dir, "terrain.txt", kGridSize * kGridSize, "one per vertex of the 33 x 33 grid",
                [&](const TextFile& file, long number, std::string_view line) {
                  FieldReader r = StartFields(file, number, line, kTerrainFields, 3, ' ');
                  TerrainVertex v{ReadReal(&r), ReadReal(&r), ReadReal(&r)};
                  EndFields(r);
                  const int k = static_cast<int>(run->terrain.size());
                  if (v.x != GridCoordinate(k / kGridSize))
                    FailField(r, 1, "the vertex of row " + std::to_string(k / kGridSize) + " has x " +
                                        std::to_string(static_cast<int>(GridCoordinate(k / kGridSize))));
                  if (v.y != GridCoordinate(k % kGridSize))
                    FailField(r, 2, "the vertex of column " + std::to_string(k % kGridSize) + " has y " +
                                        std::to_string(static_cast<int>(GridCoordinate(k % kGridSize))));
                  run->terrain.push_back(v);
                });
  kinds->kind.assign(kTerrainId + 1, 0);
  kinds->kind[kTerrainId] = kTerrainBits;
  ReadWorldFile(run_dir, "trees.txt", static_cast<std::size_t>(run->info.trees),
                std::to_string(run->info.trees) + " trees, " + counts,
                [&](const TextFile& file, long number, std::string_view line) {
                  FieldReader r = StartFields(file, number, line, kTreeFields, 5, ' ');
                  TreeLine t{ReadReal(&r), ReadReal(&r), ReadReal(&r), ReadReal(&r), ReadInt(&r)};
                  EndFields(r);
                  if (!(t.trunk_width > 0)) FailField(r, 4, "a trunk needs a positive diameter");
                  Claim(kinds, r, 5, t.id, static_cast<uint8_t>(kTrunkBits));
                  // A tree's canopy is the geom made right after its trunk.
                  Claim(kinds, r, 5, t.id + 1, static_cast<uint8_t>(kCanopyBits));
                  run->trees.push_back(t);
                });
  ReadWorldFile(run_dir, "rocks.txt", static_cast<std::size_t>(run->info.rocks),
                std::to_string(run->info.rocks) + " rocks, " + counts,
                [&](const TextFile& file, long number, std::string_view line) {
                  FieldReader r = StartFields(file, number, line, kRockFields, 8, ' ');
                  RockLine k{ReadReal(&r), ReadReal(&r), ReadReal(&r), ReadReal(&r),
                             ReadReal(&r), ReadReal(&r), ReadReal(&r), ReadInt(&r)};
                  EndFields(r);
                  if (!(k.width > 0)) FailField(r, 4, "a rock needs a positive diameter");
                  if (!(k.length >= k.width)) FailField(r, 5, "a rock is at least as long as it is wide");
                  Claim(kinds, r, 8, k.id, static_cast<uint8_t>(kRockBits));
                  run->rocks.push_back(k);
                });
}

std::vector<Pose> ReadMovements(const std::filesystem::path& run_dir, Run* run) {
  TextFile file;
  ReadTextFile(&file, run_dir, "data/movements.txt");
  std::vector<Pose> poses;
  poses.reserve(file.text.size() / 80 + 1);
  LineCursor cursor{&file};
  std::string_view line;
  bool complete = false;
  while (NextLine(&cursor, &line, &complete)) {
    if (!complete) {
      run->warnings.push_back(file.name + " ends inside line " + std::to_string(cursor.number) +
                              " (the run was cut short): that line is left out");
      break;
    }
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
  LineCursor cursor{&file, stretch->begin, stretch->lines_before};
  std::string_view line;
  bool complete = false;
  int32_t step = stretch->first_step;
  int ray = 0;  // scan lines of `step` read so far
  const std::size_t kinds_size = kinds.kind.size();
  const char* const text = file.text.data();
  const char* const text_end = text + stretch->end;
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
    ScanReturn sound{};
    if (const char* next = ReadSoundScanLine(text + cursor.next, text_end, step, ray, fan, kinds, &sound)) {
      cursor.next = static_cast<std::size_t>(next - text);
      ++cursor.number;
      keep(sound);
      continue;
    }
    if (!NextLine(&cursor, &line, &complete)) break;
    if (!complete) {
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
    if (logged_category != kMissCategory && category != kTerrainBits && category != kTrunkBits &&
        category != kCanopyBits && category != kRockBits)
      FailField(r, 5, std::to_string(logged_category) + " is not a category (0, 4, 8, 16 or 32)");
    s.category = static_cast<uint8_t>(category);
    if (logged_category == kMissCategory) {
      if (s.object_id != 0) FailField(r, 6, "a ray that hit nothing has identifier 0");
    } else if (s.object_id < 0 || static_cast<std::size_t>(s.object_id) >= kinds_size ||
               kinds.kind[s.object_id] != category) {
      const char* what = category == kTerrainBits  ? "the terrain's identifier (1)"
                         : category == kTrunkBits  ? "a trunk's identifier in trees.txt"
                         : category == kCanopyBits ? "a canopy's identifier (a trunk's in trees.txt + 1)"
                                                       : "a rock's identifier in rocks.txt";
      FailField(r, 6, std::to_string(s.object_id) + " is not " + what + ", as category " +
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

// Reads the scan lines of whole steps; returns how many whole steps there are.
std::size_t ReadScans(const std::filesystem::path& run_dir, const FanAngles& fan, const IdentifierKinds& kinds,
                      Run* run, Progress* progress) {
  TextFile file;
  ReadTextFile(&file, run_dir, "data/lasercasts.txt");
  ScanStretch whole;
  whole.end = file.text.size();
  // The two halves of a large log are read at once on two threads. A sound log reads the same
  // either way; anything amiss is read again from the start on one thread, so that the fault
  // reported is the first one in the file.
  ScanStretch second = SecondHalf(file, fan.rays);
  const std::size_t rays = static_cast<std::size_t>(fan.rays);
  bool read = false;
  if (second.begin > 0) {
    ScanStretch first;
    first.end = second.begin;
    // The first half's records get room for the second's, which are appended to them at the end.
    const std::size_t expected = (run->poses.size() + 1) * rays;
    const std::size_t before = static_cast<std::size_t>(second.lines_before);
    first.returns.reserve(std::max(expected, before));
    second.returns.reserve(expected > before ? expected - before : rays);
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
    } catch (const ExportError&) {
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
    whole.returns.reserve((run->poses.size() + 1) * rays);
    ReadScanStretch(file, fan, kinds, &whole, progress);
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
  return static_cast<std::size_t>(whole.step);
}

}  // namespace

Run ReadRun(const std::filesystem::path& run_dir, const FanAngles& fan, Progress* progress) {
  Run run;
  run.info = ReadRunInfo(run_dir);
  IdentifierKinds kinds;
  ReadWorld(run_dir, &run, &kinds);
  run.poses = ReadMovements(run_dir, &run);  // first: its length sizes the scan records
  const std::size_t scan_steps = ReadScans(run_dir, fan, kinds, &run, progress);
  EndProgress(progress);
  // A cut run may have lost the unwritten tail of either log: keep the steps both logs hold whole.
  if (run.poses.size() > scan_steps) {
    run.warnings.push_back("data/movements.txt has " + std::to_string(run.poses.size()) + " steps and " +
                           "data/lasercasts.txt " + std::to_string(scan_steps) +
                           " whole steps: the run was cut short, the steps from time " + std::to_string(scan_steps) +
                           " on are left out");
    run.poses.resize(scan_steps);
  } else if (scan_steps > run.poses.size()) {
    run.warnings.push_back("data/lasercasts.txt has " + std::to_string(scan_steps) + " whole steps and " +
                           "data/movements.txt " + std::to_string(run.poses.size()) +
                           ": the run was cut short, the steps from time " + std::to_string(run.poses.size()) +
                           " on are left out");
    run.returns.resize(run.poses.size() * static_cast<std::size_t>(fan.rays));
  }
  return run;
}
