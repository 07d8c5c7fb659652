#pragma once

#include <memory>
#include <string>

namespace spdlog {
class logger;
}

namespace tvk::engine_state {

// The rotating log "TarvickLogger" of a project folder, made again whenever the folder
// differs from the one it was made for; the same folder gives back the same logger. The file
// is "tarvick_log.txt" in that folder, rotated at 20 MiB keeping one older file.
// A folder the log cannot be created in gives a logger that writes to standard output.
// A file logger is also handed to the rig utilities for the repairs their readers report.
std::shared_ptr<spdlog::logger> createProjectLogger(const std::string& projectPath);

} // namespace tvk::engine_state
