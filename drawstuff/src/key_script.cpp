#include "key_script.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <utility>

namespace drawstuff {
namespace {

bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }

std::string Describe(int entry, size_t at) {
  return "entry " + std::to_string(entry) + " (at character " + std::to_string(at + 1) + ")";
}

}  // namespace

bool ParseKeyScript(std::vector<ScriptedKey>* keys, std::string* error, std::string_view text) {
  std::vector<ScriptedKey> parsed;
  size_t i = 0;
  // Line breaks before the first entry are as harmless as blank lines between entries.
  while (i < text.size() && IsLineBreak(text[i])) ++i;
  while (i < text.size()) {
    const int entry = static_cast<int>(parsed.size()) + 1;
    const size_t digits_begin = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == digits_begin) {
      *error = Describe(entry, digits_begin) + ": expected a frame number";
      return false;
    }
    ScriptedKey key;
    const auto [end, status] =
        std::from_chars(text.data() + digits_begin, text.data() + i, key.frame);
    if (status != std::errc() || end != text.data() + i) {
      *error = Describe(entry, digits_begin) + ": frame number too large";
      return false;
    }
    if (i >= text.size() || text[i] != ':') {
      *error = Describe(entry, i) + ": expected ':' after the frame number";
      return false;
    }
    ++i;
    if (i >= text.size()) {
      *error = Describe(entry, i) + ": missing key after ':'";
      return false;
    }
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 32 || c > 126) {
      *error = Describe(entry, i) + ": the key must be a printable character (32 to 126)";
      return false;
    }
    key.key = c;
    parsed.push_back(key);
    ++i;
    if (i == text.size()) break;
    if (text[i] == ',') {
      ++i;
      if (i == text.size() || IsLineBreak(text[i])) {
        *error = Describe(entry + 1, i) + ": expected an entry after ','";
        return false;
      }
      continue;
    }
    if (!IsLineBreak(text[i])) {
      *error = Describe(entry, i) + ": expected ',' or a line break after the key";
      return false;
    }
    while (i < text.size() && IsLineBreak(text[i])) ++i;
  }
  std::stable_sort(parsed.begin(), parsed.end(),
                   [](const ScriptedKey& a, const ScriptedKey& b) { return a.frame < b.frame; });
  keys->insert(keys->end(), parsed.begin(), parsed.end());
  std::stable_sort(keys->begin(), keys->end(),
                   [](const ScriptedKey& a, const ScriptedKey& b) { return a.frame < b.frame; });
  return true;
}

bool ReadTextFile(std::string* text, std::string* error, const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    *error = "cannot open \"" + path + "\": " + std::strerror(errno);
    return false;
  }
  std::string contents;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) contents.append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  const int read_errno = errno;
  std::fclose(file);
  if (failed) {
    *error = "cannot read \"" + path + "\": " + std::strerror(read_errno);
    return false;
  }
  *text = std::move(contents);
  return true;
}

}  // namespace drawstuff
