// Reading a run's text files (the world files here, the logs in the exporter): the whole file at
// once, then line by line, each line a fixed list of fields split at one separator character.
// Every fault is a TextFileError whose text names the file, the line and the field.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

struct TextFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A file mapped into memory whole: the logs are read once, front to back, and parsing them in place
// costs no copy and no zeroed buffer. Pages are read in as the parsing reaches them (or all at
// once by PopulateTextFile, once the file's size is known to make sense), so a huge file that is
// refused at its first line costs no memory.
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

// Maps dir / name; a missing or unreadable file, or one that is no regular file, is a TextFileError
// naming it.
void ReadTextFile(TextFile* file, const std::filesystem::path& dir, const std::string& name);
// Reads the whole mapped file in at once: faster than a page at a time for a file read whole.
void PopulateTextFile(const TextFile& file);

// Walks a file's lines. A last line without its line feed is reported as incomplete: it is what a
// writer cut short leaves.
struct LineCursor {
  const TextFile* file;
  std::size_t next = 0;  // offset of the next line
  long number = 0;       // line number (from 1) of the line last returned
  std::size_t longest = 4096;  // bytes of the longest line the file can hold, its line feed included
};

// The next line without its line end (a carriage return before it is dropped too); false at the
// end of the file. A line longer than cursor->longest is a TextFileError: the search for its end
// stops there.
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
// Reads the next field when it is exactly `word` and says so; otherwise reads nothing.
bool ReadWord(FieldReader* reader, std::string_view word);
// After the last field: the line must end here.
void EndFields(const FieldReader& reader);
// A TextFileError for the field last read (or `field`, from 1), with `what` after the place.
[[noreturn]] void FailField(const FieldReader& reader, int field, const std::string& what);
// `text` as a message shows it: at most 40 characters, control characters escaped ("\0", "\x7f").
std::string Quoted(std::string_view text);
// A TextFileError for a whole line.
[[noreturn]] void FailLine(const TextFile& file, long line, const std::string& what);
