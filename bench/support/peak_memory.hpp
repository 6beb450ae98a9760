#pragma once
// The peak resident set of a process from /proc, started afresh where a benchmark wants the
// growth of one transfer alone.

#include <fstream>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace qz::bench {

// A field of /proc/<pid>/status in KiB ("VmHWM", "VmRSS"), or -1.
inline long proc_status_kib(pid_t pid, std::string_view field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

// Starts a fresh peak for a process ("5" into clear_refs sets VmHWM to VmRSS) and remembers the
// resident set at that moment; the growth is the peak since then above it.
class PeakMark {
public:
    explicit PeakMark(pid_t pid) : pid_(pid) {
        std::ofstream out("/proc/" + std::to_string(pid) + "/clear_refs");
        out << "5";
        out.flush();
        fresh_ = static_cast<bool>(out);
        base_ = proc_status_kib(pid_, "VmRSS");
    }

    // False where the kernel did not let the peak start afresh: the growth then means little.
    bool fresh() const { return fresh_; }
    long base_kib() const { return base_; }
    long peak_kib() const { return proc_status_kib(pid_, "VmHWM"); }
    long growth_kib() const { return peak_kib() - base_; }

private:
    pid_t pid_;
    long base_ = 0;
    bool fresh_ = false;
};

} // namespace qz::bench
