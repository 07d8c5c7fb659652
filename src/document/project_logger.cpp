#include "document/project_logger.h"
#include "platform/report.h"

#include <cerrno>
#include <mutex>
#include <string_view>

#include <sys/stat.h>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include "model/mesh_bone_util.h"

namespace tvk::engine_state {

namespace {

const char* const loggerName = "TarvickLogger";
constexpr std::size_t maxLogBytes = 20971520;
constexpr std::size_t rotatedFiles = 1;

std::shared_ptr<spdlog::logger> projectLogger;
std::string loggerPath;

// Without a log file the lines go where every other message goes, one report each.
class reportLogSink : public spdlog::sinks::base_sink<std::mutex> {
protected:
    void sink_it_(const spdlog::details::log_msg& msg) override
    {
        spdlog::memory_buf_t line;
        formatter_->format(msg, line);
        std::string_view text(line.data(), line.size());
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.remove_suffix(1);
        tvk::report() << text;
    }
    void flush_() override {}
};

// The log is appended to in place: a link planted under its name would make every line land
// in whatever file it points to, so only a plain file (or none yet) is opened.
bool isPlainFileOrMissing(const std::string& path)
{
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0) return errno == ENOENT;
    return S_ISREG(entry.st_mode);
}

} // namespace

std::shared_ptr<spdlog::logger> createProjectLogger(const std::string& projectPath)
{
    if (projectPath == loggerPath) {
        return projectLogger;
    }

    // Frees the name for the new logger.
    spdlog::drop_all();
    projectLogger.reset();
    loggerPath = projectPath;

    // Rotation puts its index before the extension: the older file is "tarvick_log.1.txt".
    const std::string fileName = projectPath + "/tarvick_log.txt";
    try {
        for (const std::string& path : {fileName, projectPath + "/tarvick_log.1.txt"}) {
            if (!isPlainFileOrMissing(path)) throw spdlog::spdlog_ex(path + " is not a plain file");
        }
        projectLogger = spdlog::rotating_logger_mt(loggerName, fileName, maxLogBytes, rotatedFiles);
        // The rig's readers report their repairs to the open project's log.
        meshBoneUtil::setProjectLogger(projectLogger);
    } catch (const spdlog::spdlog_ex& ex) {
        tvk::report() << "engine_state::createProjectLogger() - ERROR! Cannot open log file " << fileName
                      << ": " << ex.what();
        projectLogger = std::make_shared<spdlog::logger>(loggerName, std::make_shared<reportLogSink>());
        spdlog::register_logger(projectLogger);
        // Not remembered: the next call for this folder tries the file again.
        loggerPath.clear();
        // They report their repairs themselves.
        meshBoneUtil::setProjectLogger(nullptr);
    }
    return projectLogger;
}

} // namespace tvk::engine_state
