#include "options.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <unistd.h>

namespace drawstuff {
namespace {

bool ParseFrameLimit(long long* limit, std::string* error, std::string_view text) {
  long long value = 0;
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || status != std::errc() || end != text.data() + text.size() || value < 1) {
    *error = "-frames needs a whole number of frames, 1 or more; got \"" + std::string(text) + "\"";
    return false;
  }
  *limit = value;
  return true;
}

bool ParseKeysOption(std::vector<ScriptedKey>* keys, std::string* error, std::string_view text) {
  std::string script(text);
  std::string where = "\"" + script + "\"";
  if (!text.empty() && text[0] == '@') {
    const std::string path(text.substr(1));
    std::string reason;
    if (path.empty() || !ReadTextFile(&script, &reason, path)) {
      *error = "-keys: " + (path.empty() ? std::string("no file named after '@'") : reason);
      return false;
    }
    where = "file \"" + path + "\"";
  } else if (text.empty()) {
    *error = "-keys needs a list of FRAME:KEY entries, e.g. 0:.,40:m";
    return false;
  }
  std::string reason;
  if (!ParseKeyScript(keys, &reason, script)) {
    *error = "-keys: " + where + ": " + reason;
    return false;
  }
  return true;
}

// The PNG is written only when the loop ends, so an unwritable place is refused now rather
// than discovered after the run.
bool CheckScreenshotPath(std::string* error, const std::string& path) {
  if (path.empty()) {
    *error = "-screenshot needs a file name";
    return false;
  }
  const size_t slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  if (access(dir.c_str(), W_OK) != 0) {
    *error = "-screenshot: cannot write into \"" + dir + "\": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

bool ParseLoopOptions(LoopOptions* options, std::string* error, int argc, char** argv) {
  LoopOptions parsed;
  for (int i = 1; i < argc; ++i) {
    if (!argv[i]) continue;
    const std::string_view arg = argv[i];
    const bool takes_value = arg == "-frames" || arg == "-keys" || arg == "-screenshot";
    if (takes_value && (i + 1 >= argc || !argv[i + 1])) {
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
  if (!parsed.graphics && !parsed.screenshot_path.empty()) {
    *error = "-screenshot needs a drawn frame and cannot be used with -nographics";
    return false;
  }
  *options = std::move(parsed);
  return true;
}

}  // namespace drawstuff
