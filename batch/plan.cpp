/*
 * Checks a plan's CSV text and writes the plan back in one fixed form. CheckPlan parses the text
 * with ReadCsv and matches each header cell to a known column. It then hands every row's cells to
 * a RowChecker, which stores accepted values in a PlanRow and records each fault at its cell's
 * line and column. Checks that need several cells or rows follow: path against survey, counts
 * against terrain vertices, clashing names, and the size of the rewritten plan. `plan` is replaced
 * only when no fault remains. PlanCsvHeader, PlanCsvRow and PlanCsv write only the optional
 * columns that some row uses.
 */
#include "batch/plan.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <optional>
#include <system_error>

#include "batch/batch_constants.h"
#include "batch/csv.h"
#include "batch/key_entries.h"
#include "batch/whole_file.h"
#include "scanner/scan_pattern_file.h"
#include "world/world_constants.h"
#include "simulator/flight_path.h"
#include "simulator/survey.h"

namespace batch {
namespace {

// The header may name these in any order and may leave out any but name; each may appear only
// once.
constexpr std::array<std::string_view, 13> kColumns = {"name",    "seed",    "trees", "rocks",  "frames",  "keys",   "range_noise",
                                                       "dropout", "scanner", "path",  "survey", "terrain", "objects"};

// Only ASCII letters, digits, '_' and '-' pass; any other byte is refused.
bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Lowers ASCII letters only; used to find row names that differ only in case.
std::string Lowercase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A whole number written with digits only (no sign, no blanks), or nothing when it is not one or
// exceeds `max`.
std::optional<unsigned long long> WholeNumber(std::string_view text, unsigned long long max) {
  // Only digits reach from_chars, so it consumes the whole text. A value beyond unsigned long long
  // fails there, and leading zeros are dropped: "007" is 7.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  unsigned long long value = 0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
  if (parsed.ec != std::errc() || value > max) return std::nullopt;
  return value;
}

// A plain decimal such as 0.05, 2 or .5 (no sign, no exponent), which every number reader takes
// the same way.
std::optional<double> PlainDecimal(std::string_view text) {
  // The text is split at its first point. ".5" has an empty whole part and "2." an empty fraction,
  // and both pass. "." has neither part, and "1.2.3" has a point in its fraction, so both fail.
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  const auto digits = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (whole.empty() && fraction.empty()) return std::nullopt;
  if (!digits(whole) || !digits(fraction)) return std::nullopt;
  double value = 0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
  if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// The row's keys cell in the plan as a batch writes it into OUTDIR: the entries written in the
// cell, or "@" and the name of its keys file's copy, held in `copied`.
std::string_view WrittenKeysCell(const PlanRow& row, std::string* copied) {
  // The returned view may point into `copied`, which must outlive it; each caller keeps one
  // `copied` per row.
  if (row.keys_file < 0) return row.keys;
  *copied = "@" + CopiedKeysFileName(row.keys_file);
  return *copied;
}

// Checks one cell at a time for CheckPlan. Each method either writes the accepted value into the
// row, or adds a fault and leaves that value empty. `folder` is the plan's folder, against which
// relative file names are resolved. `keys_files` is the checked plan's list, filled as new keys
// files are read.
struct RowChecker {
  std::vector<PlanError>* errors;
  const std::filesystem::path& folder;
  std::vector<std::filesystem::path>* keys_files;
  // Each keys file by its path: its index in keys_files, or why it was refused. A file is read
  // once however many rows name it.
  std::map<std::string, std::pair<int, std::string>> keys_file_checks;

  // Each fault is placed at the start of its cell and begins with the column's name.
  void Fail(const CsvCell& cell, std::string_view column, const std::string& message) {
    errors->push_back({cell.line, cell.column, std::string(column) + ": " + message});
  }

  void Name(PlanRow* row, const CsvCell& cell) {
    const std::string& name = cell.text;
    if (name.empty()) {
      Fail(cell, "name", "empty; every row needs a name for its folder");
    } else if (name.size() > kMaxNameLength) {
      Fail(cell, "name", "longer than " + std::to_string(kMaxNameLength) + " characters");
    } else if (!std::all_of(name.begin(), name.end(), IsNameCharacter) || name[0] == '-' || name[0] == '_') {
      Fail(cell, "name", Quoted(name) + " is not a safe folder name: use letters A-Z a-z, digits, '_' and '-', beginning with a letter or digit");
    }
    row->name = name;
  }

  // False when the cell holds something other than a count from 0 to `max`.
  bool Count(std::string* out, const CsvCell& cell, std::string_view column, unsigned long long max) {
    // An empty cell leaves `out` empty, which stands for the default, and counts as valid.
    if (cell.text.empty()) return true;
    const auto value = WholeNumber(cell.text, max);
    if (!value) {
      Fail(cell, column, Quoted(cell.text) + " is not a whole number from 0 to " + std::to_string(max));
      return false;
    }
    *out = std::to_string(*value);
    return true;
  }

  void Seed(PlanRow* row, const CsvCell& cell) {
    if (cell.text.empty()) return;
    // kMaxSeed is 4294967295, the largest unsigned 32-bit value.
    const auto value = WholeNumber(cell.text, kMaxSeed);
    if (!value) {
      Fail(cell, "seed", Quoted(cell.text) + " is not a whole number from 0 to " + std::to_string(kMaxSeed));
      return;
    }
    row->seed = std::to_string(*value);
  }

  void Frames(PlanRow* row, const CsvCell& cell) {
    if (cell.text.empty()) return;
    // The bound is the largest signed 64-bit value, so any accepted count fits a long long; 0 is
    // refused.
    const auto value = WholeNumber(cell.text, 9223372036854775807ULL);
    if (!value || *value < 1) {
      Fail(cell, "frames", Quoted(cell.text) + " is not a whole number of frames, 1 or more");
      return;
    }
    row->frames = std::to_string(*value);
  }

  void Keys(PlanRow* row, const CsvCell& cell) {
    if (cell.text.empty()) return;
    // A cell beginning with '@' names a keys file, resolved against the plan's folder; any other
    // text is the entries themselves.
    if (cell.text[0] != '@') {
      std::string reason;
      if (!CheckKeyEntries(&reason, cell.text)) {
        Fail(cell, "keys", reason);
        return;
      }
      row->keys = cell.text;
      return;
    }
    const std::filesystem::path given = cell.text.substr(1);
    if (given.empty()) {
      Fail(cell, "keys", "no file named after '@'");
      return;
    }
    // Normalising the path lets "k.txt" and "./k.txt" share one entry and one index.
    const std::filesystem::path path = (given.is_absolute() ? given : folder / given).lexically_normal();
    // The first row to name a file reads it; later rows get its index, or the same refusal,
    // without reading it again.
    auto [check, fresh] = keys_file_checks.try_emplace(path.string());
    if (fresh) {
      std::string entries, reason;
      if (ReadKeysFile(&entries, &reason, path)) {
        // Only files that read get an index, numbered in the order rows first name them; the index
        // later picks the copy's name keys-N.txt.
        check->second.first = static_cast<int>(keys_files->size());
        keys_files->push_back(path);
      } else {
        check->second = {-1, reason};
      }
    }
    if (check->second.first < 0) {
      Fail(cell, "keys", check->second.second);
      return;
    }
    row->keys_file = check->second.first;
  }

  // A built-in pattern's name, or a JSON file of one (relative to the plan's folder), checked as
  // zorvik checks -scanner; a file is kept by its full path.
  void Scanner(PlanRow* row, const CsvCell& cell) {
    if (cell.text.empty()) return;
    ScanPattern pattern;
    std::string reason;
    // A built-in name is tried first, so a file named like a built-in pattern is never read. A
    // built-in is kept as written, a file as its absolute path.
    if (BuiltInScanPattern(cell.text, &pattern)) {
      row->scanner = cell.text;
      return;
    }
    const std::filesystem::path given = cell.text;
    const std::filesystem::path path =
        std::filesystem::absolute(given.is_absolute() ? given : folder / given).lexically_normal();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
      std::string names;
      for (const auto& built_in : kBuiltInScanPatterns) names += (names.empty() ? "" : ", ") + std::string(built_in.name);
      Fail(cell, "scanner", Quoted(cell.text) + " is neither a built-in pattern (" + names + ") nor a JSON file (there is no file " +
                                Quoted(path.string()) + ")");
      return;
    }
    if (!ReadScanPattern(path.string(), &pattern, &reason)) {
      Fail(cell, "scanner", reason);
      return;
    }
    row->scanner = path.string();
  }

  void Path(PlanRow* row, const CsvCell& cell) {
    if (cell.text.empty()) return;
    std::string waypoints = cell.text;
    std::string name = "the cell";
    // A cell without a line break is always taken as a file name; one with a line break, as the
    // waypoints themselves. Either way FlightPathText rewrites what was read, so row.path holds
    // waypoint text, never a file name.
    if (cell.text.find('\n') == std::string::npos) {
      const std::filesystem::path given = cell.text;
      const std::filesystem::path path = (given.is_absolute() ? given : folder / given).lexically_normal();
      std::vector<Waypoint> read;
      std::string reason;
      if (!ReadFlightPathFile(&read, &reason, path.string())) {
        Fail(cell, "path", reason);
        return;
      }
      waypoints = FlightPathText(read, "");
    } else {
      std::vector<Waypoint> read;
      std::string reason;
      if (!ParseFlightPath(&read, &reason, waypoints, name)) {
        Fail(cell, "path", reason);
        return;
      }
      waypoints = FlightPathText(read, "");
    }
    row->path = waypoints;
  }

  // A file of the row's own scene (relative to the plan's folder), kept by its full path. Only its
  // kind and size are checked: its format is zorvik's to read, and the batch tool links no
  // raster or mesh reader.
  void SceneFile(std::string* out, const CsvCell& cell, std::string_view column, std::size_t max_bytes) {
    if (cell.text.empty()) return;
    const std::filesystem::path given = cell.text;
    const std::filesystem::path path =
        std::filesystem::absolute(given.is_absolute() ? given : folder / given).lexically_normal();
    std::string reason;
    std::error_code ec;
    if (!CheckBoundedFile(&reason, path, max_bytes)) {
      Fail(cell, column, Quoted(path.string()) + " " + reason);
      return;
    }
    // A size that cannot be read is not taken as empty.
    if (std::filesystem::file_size(path, ec) == 0 && !ec) {
      Fail(cell, column, Quoted(path.string()) + " is empty");
      return;
    }
    *out = path.string();
  }

  void Survey(PlanRow* row, const CsvCell& cell) {
    if (cell.text.empty()) return;
    ::Survey survey;
    std::string reason;
    if (!ParseSurvey(&survey, &reason, cell.text)) {
      // ParseSurvey's reason is given without its first word. If it has no blank, find returns
      // npos, npos + 1 wraps to 0, and the whole reason stays.
      Fail(cell, "survey", reason.substr(reason.find(' ') + 1));
      return;
    }
    // The cell is kept as written; ParseSurvey's result serves only as a check.
    row->survey = cell.text;
  }

  void Noise(PlanRow* row, const CsvCell& cell) {
    if (cell.text.empty()) return;
    if (!PlainDecimal(cell.text)) {
      Fail(cell, "range_noise", Quoted(cell.text) + " is not a decimal number, 0 or more (such as 0.05)");
      return;
    }
    // Kept as written, so "0.050" stays "0.050"; no upper limit is set.
    row->range_noise = cell.text;
  }

  void Dropout(PlanRow* row, const CsvCell& cell) {
    if (cell.text.empty()) return;
    const auto value = PlainDecimal(cell.text);
    // "0" passes; "1" and "1.0" do not.
    if (!value || *value >= 1) {
      Fail(cell, "dropout", Quoted(cell.text) + " is not a probability from 0 up to, but not including, 1 (such as 0.1)");
      return;
    }
    row->dropout = cell.text;
  }
};

}  // namespace

bool CheckPlan(Plan* plan, std::vector<PlanError>* errors, std::string_view text, const std::filesystem::path& folder) {
  // `plan` is left untouched unless every check passes.
  errors->clear();
  std::vector<CsvRecord> records;
  CsvError csv_error;
  if (!ReadCsv(&records, &csv_error, text)) {
    errors->push_back({csv_error.line, csv_error.column, csv_error.message});
    return false;
  }
  if (records.empty()) {
    errors->push_back({1, 1, "the plan is empty; it needs a header row such as name,seed,trees,rocks,frames,keys,range_noise,dropout"});
    return false;
  }

  // Which column of the file each cell belongs to.
  const CsvRecord& header = records[0];
  std::vector<std::string_view> columns;
  std::map<std::string, int> seen;
  for (const CsvCell& cell : header.cells) {
    const auto known = std::find(kColumns.begin(), kColumns.end(), cell.text);
    if (known == kColumns.end()) {
      errors->push_back({cell.line, cell.column, "unknown column " + Quoted(cell.text) +
                                                     "; the columns are name, seed, trees, rocks, frames, keys, range_noise, "
                                                     "dropout, scanner, path, survey, terrain and objects"});
    } else if (seen.count(cell.text)) {
      errors->push_back({cell.line, cell.column, "column " + Quoted(cell.text) + " appears twice in the header"});
    } else {
      seen[cell.text] = cell.column;
    }
    // `columns` runs parallel to the header's cells; an unknown column maps to an empty view,
    // which no dispatch below matches.
    columns.push_back(known == kColumns.end() ? std::string_view() : *known);
  }
  if (!seen.count("name")) errors->push_back({header.line, 1, "the header has no name column"});
  // Header faults stop the check here, before any row is read against a wrong header.
  if (!errors->empty()) return false;

  Plan checked;
  // For example, "Run1" and "run1" both map to "run1" and clash.
  std::map<std::string, int> lines_by_name;  // lowercase, as file systems that ignore case see them
  RowChecker check{errors, folder, &checked.keys_files, {}};
  for (size_t r = 1; r < records.size(); ++r) {
    const CsvRecord& record = records[r];
    // With a one-column header, an empty line is instead a row with an empty name, which Name
    // refuses.
    if (record.cells.size() == 1 && record.cells[0].text.empty() && header.cells.size() > 1) {
      errors->push_back({record.line, 1, "empty line; a row needs " + std::to_string(header.cells.size()) + " cells"});
      continue;
    }
    if (record.cells.size() != header.cells.size()) {
      // A long row is pointed at its first extra cell, a short one at its last cell.
      const CsvCell& at = record.cells.size() > header.cells.size() ? record.cells[header.cells.size()] : record.cells.back();
      errors->push_back({at.line, at.column, "the row has " + std::to_string(record.cells.size()) + " cells; the header has " +
                                                 std::to_string(header.cells.size())});
      continue;
    }
    PlanRow row;
    row.line = record.line;
    // These cells are needed after the loop. The count bounds depend on whether the row has its
    // own terrain, and faults that involve several columns are placed at these cells.
    const CsvCell* trees = nullptr;
    const CsvCell* rocks = nullptr;
    const CsvCell* keys = nullptr;
    const CsvCell* survey = nullptr;
    const CsvCell* terrain = nullptr;
    for (size_t c = 0; c < record.cells.size(); ++c) {
      const CsvCell& cell = record.cells[c];
      const std::string_view column = columns[c];
      if (column == "name") check.Name(&row, cell);
      if (column == "seed") check.Seed(&row, cell);
      if (column == "trees") trees = &cell;
      if (column == "rocks") rocks = &cell;
      if (column == "frames") check.Frames(&row, cell);
      if (column == "keys") {
        check.Keys(&row, cell);
        keys = &cell;
      }
      if (column == "path") check.Path(&row, cell);
      if (column == "survey") {
        check.Survey(&row, cell);
        survey = &cell;
      }
      if (column == "range_noise") check.Noise(&row, cell);
      if (column == "dropout") check.Dropout(&row, cell);
      if (column == "scanner") check.Scanner(&row, cell);
      if (column == "terrain") {
        check.SceneFile(&row.terrain, cell, column, kMaxTerrainFileBytes);
        terrain = &cell;
      }
      if (column == "objects") check.SceneFile(&row.objects, cell, column, kMaxObjectsFileBytes);
    }
    // `survey` is set whenever row.survey is, because only that cell fills it.
    if (!row.path.empty() && !row.survey.empty())
      check.Fail(*survey, "survey", "a row flies a path or a survey, not both");
    // A refused keys cell still counts here, as does any text in it.
    if ((!row.path.empty() || !row.survey.empty()) && keys != nullptr && !keys->text.empty())
      check.Fail(*keys, "keys", "a row with a path or a survey flies no keys: its autopilot flies");
    // Trees and rocks stand on terrain vertices, one each: the generated terrain's, or those of
    // the row's raster, which zorvik counts (a row with a raster has none unless it asks).
    const bool own_terrain = terrain != nullptr && !terrain->text.empty();
    // With its own raster a row may place up to 4096 * 4096 = 16777216 trees or rocks; without
    // one, the generated terrain's vertex count is the bound.
    const unsigned long long max_count = own_terrain ? kMaxSceneVertexCount : kTerrainVertexCount;
    bool counts_valid = true;
    // Count runs before the &&, so both cells are checked and both faults reported even when the
    // first fails.
    if (trees) counts_valid = check.Count(&row.trees, *trees, "trees", max_count) && counts_valid;
    if (rocks) counts_valid = check.Count(&row.rocks, *rocks, "rocks", max_count) && counts_valid;
    // An empty cell falls back to kTreeCount or kRockCount; otherwise stoll gets only the digits
    // Count wrote.
    const long long tree_count = row.trees.empty() ? kTreeCount : std::stoll(row.trees);
    const long long rock_count = row.rocks.empty() ? kRockCount : std::stoll(row.rocks);
    // The sum is checked only when both counts read and the row uses the generated terrain. The
    // fault goes on the rocks cell when it holds a value, else on the trees cell.
    if (counts_valid && !own_terrain && tree_count + rock_count > kTerrainVertexCount) {
      const CsvCell* at = rocks && !rocks->text.empty() ? rocks : trees;
      errors->push_back({at->line, at->column, std::string(at == rocks ? "rocks" : "trees") + ": " + std::to_string(tree_count) +
                                                   " trees and " + std::to_string(rock_count) + " rocks need " +
                                                   std::to_string(tree_count + rock_count) + " terrain vertices, one each; the terrain has " +
                                                   std::to_string(kTerrainVertexCount)});
    }
    if (!row.name.empty()) {
      // The first row with a name keeps its line; each later clash is reported at its own name
      // cell.
      const auto [first, fresh] = lines_by_name.emplace(Lowercase(row.name), row.line);
      if (!fresh) {
        const CsvCell& name_cell = record.cells[static_cast<size_t>(std::find(columns.begin(), columns.end(), "name") - columns.begin())];
        errors->push_back({name_cell.line, name_cell.column, "name: " + Quoted(row.name) + " is already the name of the row on line " +
                                                                 std::to_string(first->second) + " (names must differ in more than case)"});
      }
    }
    checked.rows.push_back(std::move(row));
  }
  // Reported only when nothing else was, since rows may have been dropped for their faults.
  if (checked.rows.empty() && errors->empty()) errors->push_back({header.line, 1, "the plan has a header but no rows"});
  // The plan as OUTDIR keeps it is read again by every row's runner, with the same limit.
  if (errors->empty()) {
    // Sums the header and every row as PlanCsv writes them, each keys file standing as "@" and its
    // copy's name.
    std::size_t written = PlanCsvHeader(checked).size();
    for (const PlanRow& row : checked.rows) {
      std::string copied;
      written += PlanCsvRow(checked, row, WrittenKeysCell(row, &copied)).size();
    }
    if (written > kMaxPlanBytes) {
      errors->push_back({header.line, 1, "the plan as a batch writes it into OUTDIR would be larger than " + SizeText(kMaxPlanBytes) +
                                             "; put keys that rows share into a keys file (@FILE), which is written once"});
    }
  }
  if (!errors->empty()) {
    // Faults are ordered by line, then column; stable_sort keeps faults at the same position in
    // the order they were found.
    std::stable_sort(errors->begin(), errors->end(),
                     [](const PlanError& a, const PlanError& b) { return a.line != b.line ? a.line < b.line : a.column < b.column; });
    return false;
  }
  *plan = std::move(checked);
  return true;
}

std::string CopiedKeysFileName(int index) {
  // Index 0 gives keys-1.txt.
  return std::string(kCopiedKeysPrefix) + std::to_string(index + 1) + std::string(kCopiedKeysSuffix);
}

namespace {

// The scanner column only when a row chose a pattern, the two path columns only where a row
// flies one, and terrain and objects each only where a row names such a file: other plans are
// written with the eight columns alone.
bool NamesScanner(const Plan& plan) {
  return std::any_of(plan.rows.begin(), plan.rows.end(), [](const PlanRow& row) { return !row.scanner.empty(); });
}
bool NamesTerrain(const Plan& plan) {
  return std::any_of(plan.rows.begin(), plan.rows.end(), [](const PlanRow& row) { return !row.terrain.empty(); });
}
bool NamesPath(const Plan& plan) {
  return std::any_of(plan.rows.begin(), plan.rows.end(),
                     [](const PlanRow& row) { return !row.path.empty() || !row.survey.empty(); });
}

}  // namespace

// The optional columns follow in this order, under the same tests as in PlanCsvRow, so every row
// has as many cells as the header.
std::string PlanCsvHeader(const Plan& plan) {
  return std::string("name,seed,trees,rocks,frames,keys,range_noise,dropout") + (NamesScanner(plan) ? ",scanner" : "") +
         (NamesPath(plan) ? ",path,survey" : "") + (NamesTerrain(plan) ? ",terrain" : "") +
         (NamesObjects(plan) ? ",objects" : "") + "\n";
}

// `keys` is chosen by the caller: the entries, or "@" and a copy's name. In a plan with no
// optional columns, a row with name a, seed 1, frames 120, keys 0:x and nothing else is written
// "a,1,,,120,0:x,,".
std::string PlanCsvRow(const Plan& plan, const PlanRow& row, std::string_view keys) {
  std::string csv;
  for (const std::string* cell : {&row.name, &row.seed, &row.trees, &row.rocks, &row.frames}) csv += CsvField(*cell) + ",";
  csv += CsvField(keys) + ",";
  csv += CsvField(row.range_noise) + ",";
  csv += CsvField(row.dropout);
  if (NamesScanner(plan)) csv += "," + CsvField(row.scanner);
  if (NamesPath(plan)) csv += "," + CsvField(row.path) + "," + CsvField(row.survey);
  if (NamesTerrain(plan)) csv += "," + CsvField(row.terrain);
  if (NamesObjects(plan)) csv += "," + CsvField(row.objects);
  csv += "\n";
  return csv;
}

// This is plan.csv's content. PlacePlan compares it byte for byte with what OUTDIR holds, so the
// same plan must always give the same text.
std::string PlanCsv(const Plan& plan) {
  std::string csv = PlanCsvHeader(plan);
  for (const PlanRow& row : plan.rows) {
    std::string copied;
    csv += PlanCsvRow(plan, row, WrittenKeysCell(row, &copied));
  }
  return csv;
}

bool NamesObjects(const Plan& plan) {
  return std::any_of(plan.rows.begin(), plan.rows.end(), [](const PlanRow& row) { return !row.objects.empty(); });
}

const PlanRow* FindRow(const Plan& plan, std::string_view name) {
  // An exact, case-sensitive match; null when no row has the name.
  for (const PlanRow& row : plan.rows) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

}  // namespace batch
