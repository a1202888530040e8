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
    runtimes[seq] = std::string(Trimmed(fields[3]));
  }
  return runtimes;
}

}  // namespace batch
