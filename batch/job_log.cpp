/*
 * Pulls each job's run time out of a GNU parallel job log. The log is split into lines, and from
 * each line the first four tab-separated fields are taken: the sequence number from the first and
 * the run time from the fourth. A later line for the same sequence number replaces or removes what
 * an earlier line gave.
 */
#include "batch/job_log.h"

#include <charconv>
#include <vector>

namespace batch {
namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A plain decimal such as "0.322", as GNU parallel writes run times.
bool IsSeconds(std::string_view text) {
  // Digits with at most one point, which may not come first: "12" and "0.3" pass; ".5", "-" and
  // the empty text do not.
  if (text.empty() || text.front() == '.') return false;
  size_t points = 0;
  for (const char c : text) {
    if (c == '.') {
      ++points;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return points <= 1;
}

}  // namespace

std::map<int, std::string> JobRuntimes(std::string_view log) {
  std::map<int, std::string> runtimes;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    if (end == std::string_view::npos) end = log.size();
    const std::string_view line = log.substr(start, end - start);
    start = end + 1;
    std::vector<std::string_view> fields;
    size_t from = 0;
    // Only fields ended by a tab are taken, so a line counts only if a tab follows its fourth
    // field.
    while (fields.size() < 4) {
      const size_t tab = line.find('\t', from);
      if (tab == std::string_view::npos) break;
      fields.push_back(line.substr(from, tab - from));
      from = tab + 1;
    }
    if (fields.size() < 4) continue;  // the header, or a line cut short when parallel was killed
    int seq = 0;
    const std::string_view seq_text = Trimmed(fields[0]);
    const auto parsed = std::from_chars(seq_text.data(), seq_text.data() + seq_text.size(), seq);
    if (parsed.ec != std::errc() || parsed.ptr != seq_text.data() + seq_text.size()) continue;
    const std::string_view runtime = Trimmed(fields[3]);
    if (IsSeconds(runtime)) {
      runtimes[seq] = std::string(runtime);
    } else {
      runtimes.erase(seq);
    }
  }
  return runtimes;
}

}  // namespace batch
