/*
 * Parses CSV text into records whose cells remember where they began, and quotes a single value
 * for writing. ReadCsv walks the text once with one index. It keeps the current line number and
 * the offset where that line began, so that any cell or fault gets a line and a byte column
 * counted from 1. It stops at the first fault. CsvField is its inverse for one cell: whatever it
 * writes, ReadCsv reads back as the same text.
 */
#include "batch/csv.h"

namespace batch {

bool ReadCsv(std::vector<CsvRecord>* records, CsvError* error, std::string_view text) {
  size_t i = 0;
  // The three bytes of a UTF-8 byte order mark are skipped, but line_start stays 0, so columns on
  // the first line still count them.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
  int line = 1;
  size_t line_start = 0;
  const auto column_of = [&](size_t at) { return static_cast<int>(at - line_start) + 1; };
  const auto fail = [&](size_t at, std::string message) {
    *error = {line, column_of(at), std::move(message)};
    return false;
  };

  std::vector<CsvRecord> read;
  CsvRecord record;
  record.line = line;
  while (i < text.size()) {
    CsvCell cell;
    cell.line = line;
    cell.column = column_of(i);
    if (text[i] == '"') {
      const int open_line = line;
      const int open_column = cell.column;
      ++i;
      for (;;) {
        if (i >= text.size()) {
          *error = {open_line, open_column, "the double quote that opens this cell is never closed"};
          return false;
        }
        const char c = text[i];
        if (c == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            cell.text += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        cell.text += c;
        ++i;
        // A line break inside quotes moves the line count on, so cells and faults after it are
        // placed on the right line.
        if (c == '\n') {
          ++line;
          line_start = i;
        }
      }
      if (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
        return fail(i, "expected ',' or the end of the line after the closing double quote");
      }
    } else {
      while (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
        if (text[i] == '"') return fail(i, "a double quote inside a cell that does not begin with one");
        cell.text += text[i];
        ++i;
      }
    }
    record.cells.push_back(std::move(cell));

    if (i >= text.size()) break;
    if (text[i] == ',') {
      ++i;
      // A comma at the end of a line, or at the end of the text, adds the empty cell that follows
      // it; otherwise the next cell of the same record is read.
      if (i >= text.size() || text[i] == '\n' || text[i] == '\r') {
        // A trailing comma leaves one more, empty, cell.
        CsvCell empty;
        empty.line = line;
        empty.column = column_of(i);
        record.cells.push_back(std::move(empty));
      } else {
        continue;
      }
      if (i >= text.size()) break;
    }
    if (text[i] == '\r') {
      if (i + 1 >= text.size() || text[i + 1] != '\n') return fail(i, "a carriage return that is not followed by a line feed");
      ++i;
    }
    ++i;  // the line feed
    ++line;
    line_start = i;
    read.push_back(std::move(record));
    record = CsvRecord();
    record.line = line;
  }
  // After a final line break the record is fresh and empty and is not added, so "a,b\n" gives one
  // record; empty text gives none.
  if (!record.cells.empty()) read.push_back(std::move(record));
  *records = std::move(read);
  return true;
}

std::string CsvField(std::string_view text) {
  const bool needs_quotes = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                            (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!needs_quotes) return std::string(text);
  std::string field = "\"";
  for (const char c : text) {
    // Each quote is doubled inside the surrounding quotes: a"b is written as "a""b".
    if (c == '"') field += '"';
    field += c;
  }
  field += '"';
  return field;
}

}  // namespace batch
