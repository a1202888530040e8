// Reading the run's text files: the whole file at once, then line by line, each line a fixed list
// of fields split at one separator character. Every fault names the file, the line and the field.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// A file mapped into memory whole: the logs are read once, front to back, and parsing them in place
// costs no copy and no zeroed buffer.
struct TextFile {
  std::string name;  // as the messages show it, relative to the run folder
  std::string_view text;
  void* mapping = nullptr;
  std::size_t mapped = 0;
  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile();
};

// Maps dir / name; a missing or unreadable file is an ExportError naming it.
void ReadTextFile(TextFile* file, const std::filesystem::path& dir, const std::string& name);

// Walks a file's lines. A last line without its line feed is reported as incomplete: it is what a
// writer cut short leaves.
struct LineCursor {
  const TextFile* file;
  std::size_t next = 0;  // offset of the next line
  long number = 0;       // line number (from 1) of the line last returned
};

// The next line without its line end (a carriage return before it is dropped too); false at the
// end of the file.
bool NextLine(LineCursor* cursor, std::string_view* line, bool* complete);

// One line's fields, parsed left to right. `names` names the fields for messages.
struct FieldReader {
  const TextFile* file;
  long line;
  const char* const* names;
  int count;        // fields the line must have
  char separator;
  const char* at;   // next character to read
  const char* end;  // end of the line
  int field = 0;    // fields read so far
};

FieldReader StartFields(const TextFile& file, long line, std::string_view text, const char* const* names, int count,
                        char separator);
int32_t ReadInt(FieldReader* reader);
double ReadReal(FieldReader* reader);
// After the last field: the line must end here.
void EndFields(const FieldReader& reader);
// An ExportError for the field last read (or `field`, from 1), with `what` after the place.
[[noreturn]] void FailField(const FieldReader& reader, int field, const std::string& what);
// An ExportError for a whole line.
[[noreturn]] void FailLine(const TextFile& file, long line, const std::string& what);
