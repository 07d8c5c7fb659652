#pragma once

// The process's resident memory as Linux reports it, for benchmarks that show what a piece of
// work holds at its peak.

#include <fstream>
#include <string>

// The resident memory ("VmRSS") or its peak ("VmHWM") in bytes, from /proc/self/status; 0
// where that is not there.
inline double residentBytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return 1024.0 * std::stod(line.substr(field.size() + 1));
    }
    return 0.0;
}

// Restarts the peak from the resident memory of now (Linux 4.0 on).
inline void resetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}
