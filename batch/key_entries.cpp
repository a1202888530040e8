#include "batch/key_entries.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "batch/batch_constants.h"

namespace batch {
namespace {

bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }

}  // namespace

bool CheckKeyEntries(std::string* error, std::string_view text) {
  int entries = 0;
  std::vector<long long> frames;
  size_t i = 0;
  const auto fail = [&](size_t at, const std::string& what) {
    *error = "entry " + std::to_string(entries + 1) + " (at character " + std::to_string(at + 1) + "): " + what;
    return false;
  };
  while (i < text.size() && IsLineBreak(text[i])) ++i;
  while (i < text.size()) {
    const size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == digits) return fail(digits, "expected a frame number");
    long long frame = 0;
    const auto parsed = std::from_chars(text.data() + digits, text.data() + i, frame);
    if (parsed.ec != std::errc()) return fail(digits, "frame number too large");
    if (i >= text.size() || text[i] != ':') return fail(i, "expected ':' after the frame number");
    ++i;
    if (i >= text.size()) return fail(i, "missing key after ':'");
    const auto key = static_cast<unsigned char>(text[i]);
    if (key < 32 || key > 126) return fail(i, "the key must be a printable character (32 to 126)");
    ++entries;
    frames.push_back(frame);
    ++i;
    if (i == text.size()) break;
    if (text[i] == ',') {
      ++i;
      if (i == text.size() || IsLineBreak(text[i])) return fail(i, "expected an entry after ','");
      continue;
    }
    if (!IsLineBreak(text[i])) return fail(i, "expected ',' or a line break after the key");
    while (i < text.size() && IsLineBreak(text[i])) ++i;
  }
  if (entries == 0) {
    *error = "no FRAME:KEY entries (to hover for the whole flight, give 0:x)";
    return false;
  }
  std::sort(frames.begin(), frames.end());
  for (size_t first = 0; first < frames.size();) {
    size_t next = first;
    while (next < frames.size() && frames[next] == frames[first]) ++next;
    if (next - first > static_cast<size_t>(kKeysPerFrame)) {
      *error = "frame " + std::to_string(frames[first]) + " has " + std::to_string(next - first) + " keys; at most " +
               std::to_string(kKeysPerFrame) + " can be typed in one frame";
      return false;
    }
    first = next;
  }
  return true;
}

}  // namespace batch
