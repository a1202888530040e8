// The keys of a scripted flight, as zorvik's -keys option takes them: FRAME:KEY entries, FRAME
// a decimal frame number, KEY the one printable character after the colon (',' and ':'
// included), entries separated by ',' or line breaks, blank lines allowed between them, at most
// kKeysPerFrame entries for one frame.
// Checked here so that a plan with a typing error is refused before any flight starts.
#pragma once

#include <string>
#include <string_view>

namespace batch {

// True when `text` holds at least one entry and nothing malformed; otherwise says what is
// wrong, and where, in `error`.
bool CheckKeyEntries(std::string* error, std::string_view text);

}  // namespace batch
