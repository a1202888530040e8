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
// their order). On a malformed script returns false and says why in `error`, quoting only the
// faulty entry with its number and place.
bool ParseKeyScript(std::vector<ScriptedKey>* keys, std::string* error, std::string_view text);

// The keys of one frame all pass through the key ring together, so a frame may have at most
// kKeysPerFrame of them. Returns false naming the first frame with more. `keys` is sorted.
bool CheckKeysPerFrame(std::string* error, const std::vector<ScriptedKey>& keys);

// Reads a key file whole. Refuses, naming the file, a directory and anything larger than
// kMaxKeyFileBytes, including a device or pipe that goes on past that size (/dev/zero); a
// pipe that ends in time (a shell's <(...)) is read like a file.
bool ReadKeyFile(std::string* text, std::string* error, const std::string& path);

}  // namespace drawstuff
