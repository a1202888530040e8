/*
 * Checks a row's key entries with the window layer's key-script parser, either as the text of a
 * plan cell or as a keys file read within the same size limit, turning each refusal into one
 * message.
 */
#include "batch/key_entries.h"

#include <vector>

#include "batch/whole_file.h"
#include "drawstuff/drawstuff_constants.h"
#include "drawstuff/key_script.h"

namespace batch {

bool CheckKeyEntries(std::string* error, std::string_view text) {
  // The size is checked before parsing, against the same limit ReadKeysFile reads files with, so
  // inline cells and files share one bound.
  if (text.size() > drawstuff::kMaxKeyFileBytes) {
    *error = "the entries are larger than " + SizeText(drawstuff::kMaxKeyFileBytes) + ", the most zorvik reads from a key file";
    return false;
  }
  std::vector<drawstuff::ScriptedKey> keys;
  if (!drawstuff::ParseKeyScript(&keys, error, text) || !drawstuff::CheckKeysPerFrame(error, keys)) return false;
  if (keys.empty()) {
    *error = "no FRAME:KEY entries (to hover for the whole flight, give 0:x)";
    return false;
  }
  return true;
}

bool ReadKeysFile(std::string* entries, std::string* error, const std::filesystem::path& path) {
  const std::string name = "the keys file \"" + path.string() + "\"";
  std::string reason;
  if (!ReadBoundedFile(entries, &reason, path, drawstuff::kMaxKeyFileBytes)) {
    *error = name + " " + reason;
    return false;
  }
  if (!CheckKeyEntries(&reason, *entries)) {
    *error = name + ": " + reason;
    return false;
  }
  return true;
}

}  // namespace batch
