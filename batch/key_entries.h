// A row's keys, checked with the window layer's own -keys grammar and limits (the key-script
// library zorvik reads them with), so that a plan with a typing error is refused before any
// flight starts.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace batch {

// True when zorvik takes `text` as the contents of its key file and it holds at least one entry
// (a plan's empty keys file is a mistake: to hover, give 0:x); otherwise says what is wrong,
// and where, in `error`.
bool CheckKeyEntries(std::string* error, std::string_view text);

// Reads the keys file at `path` as a regular file within zorvik's limit on key files and checks
// its entries. On failure `error` says why, naming the file.
bool ReadKeysFile(std::string* entries, std::string* error, const std::filesystem::path& path);

}  // namespace batch
