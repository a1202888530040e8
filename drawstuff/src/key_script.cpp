/*
 * Loads and checks a key script: ReadKeyFile reads a file whole under a size bound, ParseKeyScript
 * turns "frame:key" entries separated by commas or line breaks into ScriptedKey values, and
 * CheckKeysPerFrame refuses a frame with too many keys. ParseKeyScript leaves keys sorted by
 * frame, which CheckKeysPerFrame needs, as it counts only adjacent equal frames. Every failure
 * writes one message to error.
 */
#include "key_script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

#include "drawstuff_constants.h"
#include "quoting.h"

namespace drawstuff {
namespace {

bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }

// The characters of the entry that starts at `begin`: the frame number, the colon, the key
// (which may itself be ',' or ':'), and anything wrongly written after it up to the next
// separator.
std::string_view EntryAt(std::string_view text, size_t begin) {
  size_t end = begin;
  while (end < text.size() && text[end] != ':' && text[end] != ',' && !IsLineBreak(text[end])) ++end;
  // After the colon the next character is the key whatever it is, so in "2::,3:a" the entry is
  // "2::", not cut at the second colon.
  if (end < text.size() && text[end] == ':') {
    ++end;
    if (end < text.size() && !IsLineBreak(text[end])) ++end;
    while (end < text.size() && text[end] != ',' && !IsLineBreak(text[end])) ++end;
  }
  return text.substr(begin, end - begin);
}

// "entry 3 "1;a" (character 9)", with the line when the script has several. Only an error
// pays for counting the lines.
std::string Describe(std::string_view text, int entry, size_t entry_begin, size_t at) {
  long long line = 1;
  size_t line_begin = 0;
  for (size_t k = 0; k < at; ++k) {
    // A "\r\n" pair counts as one break: a '\r' ends a line only when no '\n' follows it.
    const bool ends_line = text[k] == '\n' || (text[k] == '\r' && (k + 1 == text.size() || text[k + 1] != '\n'));
    if (ends_line) {
      ++line;
      line_begin = k + 1;
    }
  }
  std::string where = "character " + std::to_string(at - line_begin + 1);
  // A one-line script gives only the character, counted from 1 within its line.
  if (text.find_first_of("\r\n") != std::string_view::npos) where = "line " + std::to_string(line) + ", " + where;
  return "entry " + std::to_string(entry) + " " + Quote(EntryAt(text, entry_begin)) + " (" + where + ")";
}

}  // namespace

bool ParseKeyScript(std::vector<ScriptedKey>* keys, std::string* error, std::string_view text) {
  std::vector<ScriptedKey> parsed;
  size_t i = 0;
  // Line breaks before the first entry are as harmless as blank lines between entries.
  while (i < text.size() && IsLineBreak(text[i])) ++i;
  while (i < text.size()) {
    const int entry = static_cast<int>(parsed.size()) + 1;
    const size_t begin = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == begin) {
      *error = Describe(text, entry, begin, begin) + ": expected a frame number";
      return false;
    }
    ScriptedKey key;
    // The digits are already checked, so a failure here can only be a frame too large for
    // key.frame.
    const auto [end, status] = std::from_chars(text.data() + begin, text.data() + i, key.frame);
    if (status != std::errc() || end != text.data() + i) {
      *error = Describe(text, entry, begin, begin) + ": frame number too large";
      return false;
    }
    if (i >= text.size() || text[i] != ':') {
      *error = Describe(text, entry, begin, i) + ": expected ':' after the frame number";
      return false;
    }
    ++i;
    if (i >= text.size()) {
      *error = Describe(text, entry, begin, i) + ": missing key after ':'";
      return false;
    }
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // A line break right after the colon, as in "4:\n", is refused here, since its codes are below
    // 32.
    if (c < 32 || c > 126) {
      *error = Describe(text, entry, begin, i) + ": the key must be a printable character (32 to 126)";
      return false;
    }
    key.key = c;
    parsed.push_back(key);
    ++i;
    // The last entry needs no separator after it.
    if (i == text.size()) break;
    if (text[i] == ',') {
      ++i;
      // A trailing comma, or one before a line break, is blamed on the entry that should follow
      // it.
      if (i == text.size() || IsLineBreak(text[i])) {
        *error = Describe(text, entry + 1, i, i) + ": expected an entry after ','";
        return false;
      }
      continue;
    }
    if (!IsLineBreak(text[i])) {
      *error = Describe(text, entry, begin, i) + ": expected ',' or a line break after the key";
      return false;
    }
    while (i < text.size() && IsLineBreak(text[i])) ++i;
  }
  // The sort is stable, so keys of one frame keep their typed order; "3:a,1:b" gives b on frame 1,
  // then a on frame 3. keys is touched only after the whole text parsed, so a failure leaves it as
  // it was.
  std::stable_sort(parsed.begin(), parsed.end(),
                   [](const ScriptedKey& a, const ScriptedKey& b) { return a.frame < b.frame; });
  keys->insert(keys->end(), parsed.begin(), parsed.end());
  // Keys already in keys stay ahead of new ones of the same frame in this stable sort.
  std::stable_sort(keys->begin(), keys->end(),
                   [](const ScriptedKey& a, const ScriptedKey& b) { return a.frame < b.frame; });
  return true;
}

bool CheckKeysPerFrame(std::string* error, const std::vector<ScriptedKey>& keys) {
  for (size_t first = 0; first < keys.size();) {
    size_t next = first;
    while (next < keys.size() && keys[next].frame == keys[first].frame) ++next;
    // With 15 keys per frame allowed, 15 keys on frame 7 pass and a 16th is refused.
    if (next - first > static_cast<size_t>(kKeysPerFrame)) {
      *error = "frame " + std::to_string(keys[first].frame) + " has " + std::to_string(next - first) +
               " keys, but at most " + std::to_string(kKeysPerFrame) + " can be typed in one frame";
      return false;
    }
    first = next;
  }
  return true;
}

bool ReadKeyFile(std::string* text, std::string* error, const std::string& path) {
  const std::string name = QuoteName(path);
  const std::string too_large = name + " is larger than " + std::to_string(kMaxKeyFileBytes >> 20) +
                                " MB; a key file may hold at most that";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = "cannot open " + name + ": " + std::strerror(errno);
    return false;
  }
  struct stat info = {};
  // When fstat fails, info stays zeroed and the read loop below is the only size check.
  if (fstat(fd, &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      close(fd);
      *error = name + " is a directory";
      return false;
    }
    // A regular file over the limit is refused before any byte is read.
    if (S_ISREG(info.st_mode) && static_cast<unsigned long long>(info.st_size) > kMaxKeyFileBytes) {
      close(fd);
      *error = too_large;
      return false;
    }
  }
  // Devices and pipes have no size to check first: read one byte past the limit to know.
  std::string contents;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      *error = "cannot read " + name + ": " + std::strerror(errno);
      close(fd);
      return false;
    }
    // The check comes before appending, so a file of exactly the limit is read and anything longer
    // stops at most one buffer past it.
    if (contents.size() + static_cast<size_t>(got) > kMaxKeyFileBytes) {
      close(fd);
      *error = S_ISREG(info.st_mode) ? too_large : too_large + " (a device or pipe that does not end is refused)";
      return false;
    }
    contents.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  *text = std::move(contents);
  return true;
}

}  // namespace drawstuff
