/*
 * ParseLoopOptions walks argv from index 1 and matches each argument exactly against kOptionNames.
 * It passes values to the parsers above, which fill a local LoopOptions. The checks that need the
 * whole line (keys per frame, and -screenshot with -nographics) run after that walk. Only if every
 * check passes is the result moved into *options, so a refused line leaves the caller's options as
 * they were. An unmatched argument gets a suggestion from ClosestOption, which compares
 * dash-stripped names by an edit distance.
 */
#include "options.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "drawstuff_constants.h"
#include "quoting.h"

namespace drawstuff {
namespace {

// takes_value makes the next argv entry this option's value, whatever it looks like.
struct OptionName {
  const char* name;
  bool takes_value;
};

// Every option the loop accepts, in the order help lists them.
constexpr OptionName kOptionNames[] = {
    {"-nographics", false}, {"-frames", true}, {"-keys", true},     {"-screenshot", true},
    {"-notex", false},      {"-noshadow", false}, {"-noshadows", false}, {"-pause", false},
};

// What dsPrintOptionHelp prints, beside the names so that the two change together.
constexpr const char* kHelpLines[][2] = {
    {"-nographics", "no window and no OpenGL: the steps run one after another; needs no display"},
    {"-frames N", "end normally after N frames (N >= 1)"},
    {"-keys ENTRIES", "type keys at given frames: FRAME:KEY entries separated by ',' or line breaks"},
    {"-keys @FILE", "the same entries read from FILE (at most 64 MB); -keys may be given more than once"},
    {"-screenshot FILE.png", "write the last frame to FILE.png when the loop ends (needs graphics)"},
    {"-notex", "plain sky and ground, no textures"},
    {"-noshadow, -noshadows", "no shadows"},
    {"-pause", "start paused"},
};

// from_chars must consume the whole text, so "10x", " 10" and "+10" are refused, as are "0" and
// numbers past long long; *limit is left unchanged on failure.
bool ParseFrameLimit(long long* limit, std::string* error, std::string_view text) {
  long long value = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || status != std::errc() || end != text.data() + text.size() || value < 1) {
    *error = "-frames needs a whole number of frames, 1 or more; got " + Quote(text);
    return false;
  }
  *limit = value;
  return true;
}

// A leading '@' names a file holding the script. Entries are appended, so repeated -keys options
// accumulate in `keys`.
bool ParseKeysOption(std::vector<ScriptedKey>* keys, std::string* error, std::string_view text) {
  if (text.empty()) {
    *error = "-keys needs a list of FRAME:KEY entries, e.g. 0:.,40:m";
    return false;
  }
  // `script` may view into file_text, so file_text must live until ParseKeyScript returns.
  std::string file_text;
  std::string_view script = text;
  std::string where;
  if (text[0] == '@') {
    const std::string path(text.substr(1));
    std::string reason;
    if (path.empty() || !ReadKeyFile(&file_text, &reason, path)) {
      *error = "-keys: " + (path.empty() ? std::string("no file named after '@'") : reason);
      return false;
    }
    script = file_text;
    where = "file " + QuoteName(path) + ": ";
  }
  std::string reason;
  if (!ParseKeyScript(keys, &reason, script)) {
    *error = "-keys: " + where + reason;
    return false;
  }
  return true;
}

// The PNG is written only when the loop ends, so a place that cannot be written is refused now
// rather than discovered after the run.
bool CheckScreenshotPath(std::string* error, const std::string& path) {
  if (path.empty()) {
    *error = "-screenshot needs a file name";
    return false;
  }
  struct stat info = {};
  if (stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      *error = "-screenshot: " + QuoteName(path) + " is a directory";
      return false;
    }
    if (access(path.c_str(), W_OK) != 0) {
      *error = "-screenshot: cannot write " + QuoteName(path) + ": " + std::strerror(errno);
      return false;
    }
    return true;
  }
  // Without an existing file the containing directory must be writable: "shot.png" checks ".",
  // "out/shot.png" checks "out/", and "/shot.png" checks "/".
  const size_t slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  if (access(dir.c_str(), W_OK) != 0) {
    *error = "-screenshot: cannot write into " + QuoteName(dir) + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// Strips every leading dash: "--frames" and "-frames" both give "frames", and "---" gives an empty
// name.
std::string_view WithoutDashes(std::string_view name) {
  while (!name.empty() && name.front() == '-') name.remove_prefix(1);
  return name;
}

// Edits (insert, delete, replace, swap two neighbours) that turn `a` into `b`.
size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // Swapping two neighbouring characters counts as one edit, so "farmes" to "frames" is 1
      // rather than 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// An argument starting with '-' is reported as an unknown option, and anything else, such as a
// stray value, as an unexpected argument.
std::string Unknown(std::string_view argument, const char* const* program_options) {
  std::string message = (!argument.empty() && argument[0] == '-' ? "unknown option " : "unexpected argument ") +
                        Quote(argument);
  const std::string closest = ClosestOption(argument, program_options);
  if (!closest.empty()) message += " (did you mean " + closest + "?)";
  return message;
}

}  // namespace

// A later candidate replaces the best one only at a strictly smaller distance, so ties go to the
// loop's own names first. For "-noshadw", "noshadow" is 1 edit away and "noshadows" is 2, so
// "-noshadow" is suggested.
std::string ClosestOption(std::string_view argument, const char* const* program_options) {
  // "-frames=10" is compared as "-frames".
  std::string_view wanted = WithoutDashes(argument.substr(0, std::min(argument.find('='), argument.size())));
  // Very long arguments are no option names; comparing them would only cost time.
  if (wanted.empty() || wanted.size() > 64) return "";
  std::vector<const char*> candidates;
  for (const OptionName& option : kOptionNames) candidates.push_back(option.name);
  for (const char* const* name = program_options; name && *name; ++name) candidates.push_back(*name);
  std::string best;
  size_t best_distance = 0;
  for (const char* candidate : candidates) {
    const std::string_view known = WithoutDashes(candidate);
    if (known.empty() || std::string_view(candidate) == argument) continue;
    const size_t distance = EditDistance(wanted, known);
    // Names of up to 4 letters allow 1 edit and longer ones 2. The distance must also be below the
    // argument's length, so a one-letter argument matches only a name equal to it.
    const size_t allowed = known.size() <= 4 ? 1 : 2;
    const bool close = distance <= allowed && distance < wanted.size();
    if (close && (best.empty() || distance < best_distance)) {
      best = candidate;
      best_distance = distance;
    }
  }
  return best;
}

// Null argv entries are skipped. A value is taken as it stands, so "-keys -pause" uses "-pause" as
// the script. A repeated -frames or -screenshot keeps the last value, and each one is still
// checked.
bool ParseLoopOptions(LoopOptions* options, std::string* error, int argc, char** argv,
                      const char* const* program_options) {
  LoopOptions parsed;
  for (int i = 1; i < argc; ++i) {
    if (!argv[i]) continue;
    const std::string_view arg = argv[i];
    const auto known = std::find_if(std::begin(kOptionNames), std::end(kOptionNames),
                                    [arg](const OptionName& option) { return arg == option.name; });
    if (known == std::end(kOptionNames)) {
      *error = Unknown(arg, program_options);
      return false;
    }
    // Checked before dispatch so that argv[++i] below never reads past argc or a null entry.
    if (known->takes_value && (i + 1 >= argc || !argv[i + 1])) {
      *error = std::string(arg) + " needs a value";
      return false;
    }
    if (arg == "-notex") {
      parsed.textures = false;
    } else if (arg == "-noshadow" || arg == "-noshadows") {
      parsed.shadows = false;
    } else if (arg == "-pause") {
      parsed.paused = true;
    } else if (arg == "-nographics") {
      parsed.graphics = false;
    } else if (arg == "-frames") {
      if (!ParseFrameLimit(&parsed.frame_limit, error, argv[++i])) return false;
    } else if (arg == "-keys") {
      if (!ParseKeysOption(&parsed.keys, error, argv[++i])) return false;
    } else if (arg == "-screenshot") {
      parsed.screenshot_path = argv[++i];
      if (!CheckScreenshotPath(error, parsed.screenshot_path)) return false;
    }
  }
  std::string reason;
  // Runs once over the keys of all -keys options together, so one frame's keys split across
  // several options count toward the same limit.
  if (!CheckKeysPerFrame(&reason, parsed.keys)) {
    *error = "-keys: " + reason;
    return false;
  }
  // Checked after the walk, so the order of -nographics and -screenshot on the line does not
  // matter.
  if (!parsed.graphics && !parsed.screenshot_path.empty()) {
    *error = "-screenshot needs a drawn frame and cannot be used with -nographics";
    return false;
  }
  *options = std::move(parsed);
  return true;
}

// Shows only the program's base name, so "/usr/bin/demo" becomes "demo"; a null or empty path
// shows "program". The output is flushed so the message is out even if the process ends at once.
void PrintRefusal(std::FILE* out, const std::string& error, const char* program_path) {
  std::string program = program_path && *program_path ? program_path : "program";
  const size_t slash = program.find_last_of('/');
  if (slash != std::string::npos) program.erase(0, slash + 1);
  std::fprintf(out, "drawstuff: %s\nusage: %s [options]; run \"%s -h\" for all options\n", error.c_str(),
               program.c_str(), program.c_str());
  std::fflush(out);
}

// The name column is padded to 22 characters, one more than the longest entry, "-noshadow,
// -noshadows".
void PrintOptionHelp(std::FILE* out) {
  for (const auto& line : kHelpLines) std::fprintf(out, "  %-22s %s\n", line[0], line[1]);
}

}  // namespace drawstuff
