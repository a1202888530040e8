// Keys typed by a script ("-keys"), for flights run without a person at the keyboard.
//
// A script is a list of entries FRAME:KEY. FRAME is a frame number in decimal, counted from 0;
// KEY is exactly the one character after the colon, any printable character (32..126),
// including ',' and ':' themselves. Entries are separated by ',' or by line breaks, so
// "5:,,6::" types ',' at frame 5 and ':' at frame 6. In a file, blank lines and a final line
// break are allowed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace drawstuff {

struct ScriptedKey {
  long long frame = 0;
  int key = 0;
};

// Appends the entries of `text` to `keys`, sorted by frame (entries of the same frame keep
// their order). On a malformed script returns false and says why in `error`.
bool ParseKeyScript(std::vector<ScriptedKey>* keys, std::string* error, std::string_view text);

// Reads a whole file; returns false with a reason in `error` when it cannot.
bool ReadTextFile(std::string* text, std::string* error, const std::string& path);

}  // namespace drawstuff
