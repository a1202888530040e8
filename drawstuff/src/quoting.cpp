/*
 * Quote and QuoteName share one escaper. Printable ASCII passes as is, '"' and '\' get a
 * backslash, and any other byte becomes \xNN. The two differ only in where the text is cut off.
 */
#include "quoting.h"

#include <cstdio>

#include "drawstuff_constants.h"

namespace drawstuff {

namespace {

std::string Quoted(std::string_view text, std::size_t limit) {
  std::string quoted = "\"";
  const std::size_t shown = text.size() > limit ? limit : text.size();
  for (std::size_t i = 0; i < shown; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 32 && c <= 126 && c != '"' && c != '\\') {
      quoted += static_cast<char>(c);
    } else if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else {
      // Room for \xNN plus the terminator; a newline, byte 10, becomes \x0a.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      quoted += escaped;
    }
  }
  // The cut is marked with "..." inside the closing quote.
  if (shown < text.size()) quoted += "...";
  return quoted + "\"";
}

}  // namespace

std::string Quote(std::string_view text) { return Quoted(text, kMaxQuotedCharacters); }

std::string QuoteName(std::string_view name) { return Quoted(name, name.size()); }

}  // namespace drawstuff
