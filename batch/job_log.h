// GNU parallel's job log (--joblog): a header line, then one tab-separated line per finished
// job: Seq, Host, Starttime, JobRuntime, Send, Receive, Exitval, Signal, Command. A job run again
// by --resume-failed gets a further line with the same Seq.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace batch {

// Each job's run time in seconds as the log writes it, by sequence number (from 1); a job run
// more than once keeps its last line's.
std::map<int, std::string> JobRuntimes(std::string_view log);

}  // namespace batch
