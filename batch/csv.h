// Comma-separated values as RFC 4180 defines them: records end with CRLF or LF, cells are
// separated by ',', a cell in double quotes may hold commas, line breaks and doubled quotes.
// Written by hand because the format is this small and no Debian library reports where in the
// text a malformed cell is, which is what a person fixing a plan needs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace batch {

struct CsvCell {
  std::string text;  // quotes removed, doubled quotes made single
  int line = 0;      // where the cell starts, from 1
  int column = 0;    // character (byte) of its line where the cell starts, from 1
};

struct CsvRecord {
  std::vector<CsvCell> cells;
  int line = 0;
};

struct CsvError {
  int line = 0;
  int column = 0;
  std::string message;
};

// Splits `text` into records; a UTF-8 byte order mark at the start is skipped. On malformed
// text returns false and says where in `error`. A final line break ends the last record; an
// empty line anywhere else is a record of one empty cell.
bool ReadCsv(std::vector<CsvRecord>* records, CsvError* error, std::string_view text);

// The cell as it is written into a CSV file: in double quotes when it holds a comma, a quote or
// a line break (or begins or ends with a blank, which some readers trim), else as it is.
std::string CsvField(std::string_view text);

}  // namespace batch
