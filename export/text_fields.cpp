/*
 * Reads a run file whole into memory and hands it out line by line and field by field.
 * ReadTextFile fills a TextFile, a LineCursor walks its lines with NextLine, and a FieldReader
 * made by StartFields over one line is consumed by ReadInt and ReadReal in field order and then
 * closed by EndFields. Every failure throws ExportError through FailField or FailLine, naming the
 * file, the line number and, for a field, its position and name.
 */
#include "export/text_fields.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "export/input_error.h"

TextFile ReadTextFile(const std::filesystem::path& dir, const std::string& name) {
  TextFile file{name, {}};
  const std::filesystem::path path = dir / name;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw ExportError(path.string() + ": cannot open: " + std::strerror(errno));
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    throw ExportError(path.string() + ": not a regular file");
  }
  // One read of the whole file: the logs are read once, front to back, and parsing in place
  // avoids a copy per line.
  file.text.resize(static_cast<std::size_t>(info.st_size));
  // The buffer starts at the size fstat gave, and reading goes on until read returns 0. A file
  // that grows meanwhile gets another 64 KiB each time the buffer fills, and the final resize
  // trims the buffer to the bytes actually read. An empty file gets a 64 KiB buffer at once, reads
  // 0 bytes and ends empty.
  std::size_t done = 0;
  for (;;) {
    if (done == file.text.size()) file.text.resize(done + (1 << 16));  // the file grew: read on
    const ssize_t got = read(fd, file.text.data() + done, file.text.size() - done);
    // An interrupted read is retried, not reported.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      close(fd);
      throw ExportError(path.string() + ": cannot read: " + std::strerror(error));
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  close(fd);
  file.text.resize(done);
  return file;
}

bool NextLine(LineCursor* cursor, std::string_view* line, bool* complete) {
  const std::string& text = cursor->file->text;
  // A file that ends with a line feed yields no empty line after it: the last line leaves next
  // exactly at the size, so this call returns false.
  if (cursor->next >= text.size()) return false;
  const void* found = std::memchr(text.data() + cursor->next, '\n', text.size() - cursor->next);
  const std::size_t stop = found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : text.size();
  *line = std::string_view(text.data() + cursor->next, stop - cursor->next);
  if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
  *complete = found != nullptr;
  // For a last line without a line feed, stop is the size and next passes it by one, so the
  // following call also returns false.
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
  // At most the first 40 characters are shown, with "..." when there were more: a 50-character
  // field shows 40 and the ellipsis.
  std::string shown(from, static_cast<std::size_t>(std::min<long>(to - from, 40)));
  if (to - from > 40) shown += "...";
  return "\"" + shown + "\"";
}

// The extent of the next field; fails when the line has ended before it.
const char* FieldEnd(FieldReader* reader) {
  ++reader->field;
  // field is counted from 1 before the check, so a failure names this field. A line that ended
  // past its last separator has at beyond end, because Advance sets end + 1. at == end is still a
  // field, an empty one.
  if (reader->at > reader->end)
    FailField(*reader, reader->field, "missing (the line has " + std::to_string(reader->field - 1) + " of " +
                                          std::to_string(reader->count) + " fields)");
  const void* found = std::memchr(reader->at, reader->separator, static_cast<std::size_t>(reader->end - reader->at));
  return found ? static_cast<const char*>(found) : reader->end;
}

// at == end after a trailing separator is intended: "4;5;" then holds a third, empty field, which
// ReadInt rejects or EndFields reports.
void Advance(FieldReader* reader, const char* stop) {
  if (stop < reader->end) {
    reader->at = stop + 1;  // past the separator
  } else {
    reader->at = reader->end + 1;  // no further field on this line
  }
}

}  // namespace

int32_t ReadInt(FieldReader* reader) {
  const char* stop = FieldEnd(reader);
  int32_t value = 0;
  const auto [ptr, ec] = std::from_chars(reader->at, stop, value);
  // from_chars takes no leading whitespace or '+', and it reports a value outside int32_t as out
  // of range. The ptr != stop test rejects trailing text such as "12x", and an empty field fails
  // too.
  if (ec != std::errc() || ptr != stop || reader->at == stop)
    FailField(*reader, reader->field, Quoted(reader->at, stop) + " is not a whole number");
  Advance(reader, stop);
  return value;
}

double ReadReal(FieldReader* reader) {
  const char* stop = FieldEnd(reader);
  double value = 0;
  // Fixed format takes no exponent, so "1e3" stops after "1" and fails on ptr != stop. The
  // isfinite test turns away a parsed infinity or NaN.
  const auto [ptr, ec] = std::from_chars(reader->at, stop, value, std::chars_format::fixed);
  if (ec != std::errc() || ptr != stop || reader->at == stop || !std::isfinite(value))
    FailField(*reader, reader->field, Quoted(reader->at, stop) + " is not a number");
  Advance(reader, stop);
  return value;
}

void EndFields(const FieldReader& reader) {
  // at <= end means text is left, even an empty field after a trailing separator: with count 2,
  // "4;5;" fails here with "" follows.
  if (reader.at <= reader.end)
    FailLine(*reader.file, reader.line,
             "more than " + std::to_string(reader.count) + " fields (" + Quoted(reader.at, reader.end) + " follows)");
}

void FailField(const FieldReader& reader, int field, const std::string& what) {
  // A name is added only for fields 1 to count, taken from names[field - 1].
  const std::string name = field >= 1 && field <= reader.count ? std::string(" (") + reader.names[field - 1] + ")" : "";
  throw ExportError(reader.file->name + " line " + std::to_string(reader.line) + ", field " + std::to_string(field) +
                    name + ": " + what);
}

void FailLine(const TextFile& file, long line, const std::string& what) {
  throw ExportError(file.name + " line " + std::to_string(line) + ": " + what);
}
