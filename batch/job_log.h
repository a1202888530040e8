// GNU parallel's job log (--joblog): a header line, then one tab-separated line per finished
// job: Seq, Host, Starttime, JobRuntime, Send, Receive, Exitval, Signal, Command. A job run again
// by --resume-failed gets a further line with the same Seq. scripts/batch-slurm.sh adds lines in the
// same form for the rows that Slurm flies, with the run time "-" where the scheduler keeps no
// accounting.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace batch {

// Each job's run time in seconds as the log writes it, by sequence number (from 1); a job run
// more than once keeps its last line's, and a job whose last line gives no time (not a number,
// as "-") has none.
std::map<int, std::string> JobRuntimes(std::string_view log);

}  // namespace batch
