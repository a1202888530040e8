/*
 * Turns zorvik-export's arguments into Options. ParseOptions walks them once, left to right,
 * handing option values to WholeNumber and ParseOutputs, and collects everything else as the two
 * folders. Every refusal is an ExportError whose text names the option. UsageText is the --help
 * text and takes no part in the parsing.
 */
#include "export/options.h"

#include <charconv>

#include "export/input_error.h"

namespace {

// Accepts only a whole decimal int32 of at least `low` that takes up the entire text. "12x" stops
// at x and is refused; "-3" parses but is below 0; from_chars reads no leading + or space; and a
// number past the int32 range comes back as out of range.
int32_t WholeNumber(const std::string& text, const std::string& option, int32_t low) {
  int32_t value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size() || text.empty() || value < low)
    throw ExportError(option + ": \"" + text + "\" is not a whole number from " + std::to_string(low));
  return value;
}

// Each comma-separated item sets one output, by its short name or its file name. An empty item
// counts as an unknown name, so "", "las," and "las,,ply" are all refused, while a repeated name
// is harmless.
Outputs ParseOutputs(const std::string& list) {
  Outputs o{false, false, false, false, false};
  std::size_t start = 0;
  // Using <= rather than < lets a trailing comma give one last, empty item, which is then refused,
  // instead of ending the loop quietly.
  while (start <= list.size()) {
    const std::size_t comma = list.find(',', start);
    const std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (name == "las" || name == "points.las") {
      o.las = true;
    } else if (name == "ply" || name == "points.ply") {
      o.ply = true;
    } else if (name == "trajectory" || name == "trajectory.txt") {
      o.trajectory = true;
    } else if (name == "world" || name == "world.ply") {
      o.world = true;
    } else if (name == "picture" || name == "flight.png") {
      o.picture = true;
    } else {
      throw ExportError("--only: \"" + name + "\" is none of las, ply, trajectory, world, picture");
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return o;
}

}  // namespace

std::string UsageText() {
  return "usage: zorvik-export [options] RUN_DIR OUT_DIR\n"
         "\n"
         "Turns a finished zorvik run (RUN_DIR holds terrain.txt, trees.txt, rocks.txt, data/movements.txt,\n"
         "data/lasercasts.txt and, when zorvik wrote it, run.json) into files that mapping tools read,\n"
         "written into OUT_DIR (made when missing):\n"
         "  points.las       LAS 1.4 point format 6: classes 2 ground, 5 canopy, 64 trunk, 65 rock,\n"
         "                   GPS time = step, extra bytes field object_id\n"
         "  points.ply       binary PLY: x y z, time, azimuth_index, elevation_index, range, category,\n"
         "                   object_id\n"
         "  trajectory.txt   the helicopter's poses, TUM format (timestamp = step)\n"
         "  world.ply        the world as one triangle mesh with category and object_id per face\n"
         "  flight.png       a picture of the flight: top view, side view along the path, legend\n"
         "\n"
         "options:\n"
         "  --only LIST      write only these outputs: a comma-separated list of las, ply, trajectory,\n"
         "                   world, picture (default: all)\n"
         "  --steps A:B      only steps with time A to B, both included; either may be left out\n"
         "                   (\"10:\" from 10 on, \":99\" up to 99)\n"
         "  --every N        points from every N-th of those steps only (default 1: all)\n"
         "  --keep-misses    keep rays that hit nothing, at their full length (16 for the fan; the\n"
         "                   scanner's max_range) (category 0, object_id 0, LAS class 66); left\n"
         "                   out by default\n"
         "  -h, --help       this text\n"
         "\n"
         "A run cut short inside a step is exported up to its last whole step, with a warning. Outputs\n"
         "are written under temporary names and renamed when all are whole: a failed export leaves\n"
         "none. Exit status: 0 done, 1 bad input or a failed write, 2 bad command line.\n";
}

// Later options override earlier ones. --help does not stop the walk, so an unknown option or a
// missing value is still an error beside it.
Options ParseOptions(const std::vector<std::string>& args) {
  Options options;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as this option's value by advancing i, so the loop skips it; an
    // option given as the last argument has no value and is refused.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw ExportError(a + " needs a value");
      return args[++i];
    };
    if (a == "-h" || a == "--help") {
      options.help = true;
    } else if (a == "--only") {
      options.outputs = ParseOutputs(value());
    } else if (a == "--steps") {
      const std::string& range = value();
      const std::size_t colon = range.find(':');
      if (colon == std::string::npos) throw ExportError("--steps: \"" + range + "\" is not FIRST:LAST");
      const std::string first = range.substr(0, colon), last = range.substr(colon + 1);
      if (!first.empty()) options.selection.first_time = WholeNumber(first, "--steps", 0);
      if (!last.empty()) options.selection.last_time = WholeNumber(last, "--steps", 0);
      // Checked after each --steps against what the selection already holds, so "--steps 5:"
      // changes only the first time and is compared with the last time set before it.
      if (options.selection.last_time < options.selection.first_time)
        throw ExportError("--steps: \"" + range + "\" ends before it starts");
    } else if (a == "--every") {
      options.selection.every = WholeNumber(value(), "--every", 1);
    } else if (a == "--keep-misses") {
      options.selection.keep_misses = true;
    } else if (a.size() > 1 && a[0] == '-') {
      throw ExportError("unknown option " + a);
    } else {
      positional.push_back(a);
    }
  }
  // Help needs no folders, so the count of folder arguments is not checked.
  if (options.help) return options;
  if (positional.size() != 2)
    throw ExportError("expected RUN_DIR and OUT_DIR, got " + std::to_string(positional.size()) + " arguments");
  options.run_dir = positional[0];
  options.out_dir = positional[1];
  return options;
}
