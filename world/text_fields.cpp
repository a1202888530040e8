/*
 * Reads text files in place: ReadTextFile maps a regular file read-only, NextLine walks it with a
 * search bounded by the longest line allowed, and a FieldReader from StartFields parses one line's
 * fields left to right with from_chars before EndFields checks that nothing is left. Each fault
 * throws a TextFileError from FailLine or FailField, with the offending text shown by Quoted.
 */
#include "world/text_fields.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>


TextFile::~TextFile() {
  if (mapping) munmap(mapping, mapped);
}

void ReadTextFile(TextFile* file, const std::filesystem::path& dir, const std::string& name) {
  file->name = name;
  const std::filesystem::path path = dir / name;
  // Without blocking: a FIFO of that name is refused below rather than waited on.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw TextFileError(path.string() + ": cannot open: " + std::strerror(errno));
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    throw TextFileError(path.string() + ": not a regular file");
  }
  // An empty file is left unmapped with empty text, so NextLine returns false at once.
  if (info.st_size == 0) {
    close(fd);
    return;
  }
  void* mapping = mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  // errno is kept before close can change it; the mapping stays valid once the descriptor is
  // closed.
  const int error = errno;
  close(fd);
  if (mapping == MAP_FAILED) throw TextFileError(path.string() + ": cannot read: " + std::strerror(error));
  madvise(mapping, static_cast<std::size_t>(info.st_size), MADV_SEQUENTIAL);
  file->mapping = mapping;
  file->mapped = static_cast<std::size_t>(info.st_size);
  file->text = std::string_view(static_cast<const char*>(mapping), file->mapped);
}

void PopulateTextFile(const TextFile& file) {
#ifndef MADV_POPULATE_READ
  constexpr int MADV_POPULATE_READ = 22;  // Linux 5.14; older kernels refuse it and fault pages in as read
#endif
  // Its result is unused: refused advice leaves pages to be read in as they are touched.
  if (file.mapping) madvise(file.mapping, file.mapped, MADV_POPULATE_READ);
}

bool NextLine(LineCursor* cursor, std::string_view* line, bool* complete) {
  const std::string_view text = cursor->file->text;
  if (cursor->next >= text.size()) return false;
  const std::size_t rest = text.size() - cursor->next;
  // The search covers at most cursor->longest bytes, line feed included: with 4096, a line feed at
  // offset 4095 is found, and 10000 bytes left without one are refused.
  const void* found = std::memchr(text.data() + cursor->next, '\n', std::min(rest, cursor->longest));
  if (!found && rest > cursor->longest)
    FailLine(*cursor->file, cursor->number + 1,
             "longer than any line of this file can be (" + std::to_string(cursor->longest) + " bytes): " +
                 Quoted(text.substr(cursor->next, 40)) + " begins it");
  const std::size_t stop = found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : text.size();
  *line = std::string_view(text.data() + cursor->next, stop - cursor->next);
  if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
  *complete = found != nullptr;
  // After an incomplete last line next is one past the end, which the first check treats as the
  // end of the file.
  cursor->next = stop + 1;
  ++cursor->number;
  return true;
}

FieldReader StartFields(const TextFile& file, long line, std::string_view text, const char* const* names, int count,
                        char separator) {
  return FieldReader{&file, line, names, count, separator, text.data(), text.data() + text.size()};
}

namespace {

std::string Quoted(const char* from, const char* to) {
  return ::Quoted(std::string_view(from, static_cast<std::size_t>(to - from)));
}

// The end of the field that starts at `from`: the next separator or the line's end.
const char* FieldStop(const FieldReader& reader, const char* from) {
  const void* found = std::memchr(from, reader.separator, static_cast<std::size_t>(reader.end - from));
  return found ? static_cast<const char*>(found) : reader.end;
}

void StartField(FieldReader* reader) {
  ++reader->field;
  // at past end means the previous field ended the line, so this field is missing.
  if (reader->at > reader->end)
    FailField(*reader, reader->field, "missing (the line has " + std::to_string(reader->field - 1) + " of " +
                                          std::to_string(reader->count) + " fields)");
}

// A number parsed from the field's start is good when it ends exactly at the separator or at the
// line's end; the field then continues after the separator. Nothing is searched for in the good
// case, which is every line of a sound log.
void FinishNumber(FieldReader* reader, const char* stop, std::errc ec, bool finite, const char* what) {
  const bool at_boundary = stop == reader->end || *stop == reader->separator;
  if (ec != std::errc() || !at_boundary || stop == reader->at || !finite)
    FailField(*reader, reader->field, Quoted(reader->at, FieldStop(*reader, reader->at)) + what);
  reader->at = stop + 1;  // past the separator, or past the line's end when it was the last field
}

}  // namespace

std::string Quoted(std::string_view text) {
  constexpr std::size_t kShown = 40;
  std::string shown = "\"";
  for (const char c : text.substr(0, kShown)) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u == 0) {
      shown += "\\0";
    } else if (u < 0x20 || u == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", u);
      shown += escaped;
    } else {
      shown += c;
    }
  }
  // Text longer than 40 characters shows its first 40, then three dots before the closing quote.
  return shown + (text.size() > kShown ? "...\"" : "\"");
}

int32_t ReadInt(FieldReader* reader) {
  StartField(reader);
  int32_t value = 0;
  // from_chars takes no leading space or plus sign, and a value outside int32_t gives an error
  // code, so each of these fails in FinishNumber.
  const auto [ptr, ec] = std::from_chars(reader->at, reader->end, value);
  FinishNumber(reader, ptr, ec, true, " is not a whole number");
  return value;
}

double ReadReal(FieldReader* reader) {
  StartField(reader);
  double value = 0;
  // Fixed format stops before an exponent, so 1e5 ends at the e, not at a boundary, and is
  // refused; a value that is not finite is refused too.
  const auto [ptr, ec] = std::from_chars(reader->at, reader->end, value, std::chars_format::fixed);
  FinishNumber(reader, ptr, ec, std::isfinite(value), " is not a number");
  return value;
}

bool ReadWord(FieldReader* reader, std::string_view word) {
  if (reader->at > reader->end) return false;
  const char* stop = FieldStop(*reader, reader->at);
  // The whole field must match: a field ab does not match a, and on a mismatch neither at nor
  // field moves.
  if (std::string_view(reader->at, static_cast<std::size_t>(stop - reader->at)) != word) return false;
  ++reader->field;
  reader->at = stop + 1;
  return true;
}

void EndFields(const FieldReader& reader) {
  // After the last field at is end + 1; a trailing separator, as in 1,2, read as two fields,
  // leaves at equal to end, an empty third field, and fails here.
  if (reader.at <= reader.end)
    FailLine(*reader.file, reader.line,
             "more than " + std::to_string(reader.count) + " fields (" + Quoted(reader.at, reader.end) + " follows)");
}

void FailField(const FieldReader& reader, int field, const std::string& what) {
  // A field outside 1 .. count gets no name, so names must hold count entries.
  const std::string name = field >= 1 && field <= reader.count ? std::string(" (") + reader.names[field - 1] + ")" : "";
  throw TextFileError(reader.file->name + " line " + std::to_string(reader.line) + ", field " + std::to_string(field) +
                    name + ": " + what);
}

void FailLine(const TextFile& file, long line, const std::string& what) {
  throw TextFileError(file.name + " line " + std::to_string(line) + ": " + what);
}
