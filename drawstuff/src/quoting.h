// Arguments and key entries as messages show them.
#pragma once

#include <string>
#include <string_view>

namespace drawstuff {

// `text` in double quotes, with characters outside 32..126 written as \xNN (a message never
// sends control characters to a terminal) and cut after kMaxQuotedCharacters with "...".
std::string Quote(std::string_view text);

// A file name in double quotes, escaped the same way but never cut: it must name the file.
std::string QuoteName(std::string_view name);

}  // namespace drawstuff
