#pragma once

// Collects the messages the program reports, for a test that checks the ones it expects.
// captureReports() starts collecting the output channel and takeReports() ends it, returning
// the lines, each ended by a newline; captureErrorReports() and takeErrorReports() do the same
// for the error channel. A channel not being collected goes on to the sink it had before.

#include <mutex>
#include <string>
#include <string_view>

#include "platform/report.h"

namespace tvk::test {

namespace reportCaptureDetail {

struct channelLines {
    bool collecting = false;
    std::string text;
};

inline std::mutex lock;
inline channelLines output, errors;
inline reportSink previous = nullptr;

inline channelLines& linesOf(reportChannel channel)
{
    return channel == reportChannel::error ? errors : output;
}

inline void collect(reportChannel channel, std::string_view line)
{
    std::unique_lock<std::mutex> hold(lock);
    channelLines& lines = linesOf(channel);
    if (!lines.collecting) {
        hold.unlock();
        previous(channel, line);
        return;
    }
    lines.text.append(line);
    lines.text.push_back('\n');
}

inline void start(reportChannel channel)
{
    std::lock_guard<std::mutex> hold(lock);
    // A test may have installed a sink of its own since the last capture.
    const reportSink replaced = setReportSink(&collect);
    if (replaced != &collect) previous = replaced;
    linesOf(channel) = channelLines{true, {}};
}

inline std::string take(reportChannel channel)
{
    std::lock_guard<std::mutex> hold(lock);
    channelLines& lines = linesOf(channel);
    std::string text = std::move(lines.text);
    lines = channelLines{};
    return text;
}

} // namespace reportCaptureDetail

inline void captureReports()
{
    reportCaptureDetail::start(reportChannel::output);
}

inline std::string takeReports()
{
    return reportCaptureDetail::take(reportChannel::output);
}

inline void captureErrorReports()
{
    reportCaptureDetail::start(reportChannel::error);
}

inline std::string takeErrorReports()
{
    return reportCaptureDetail::take(reportChannel::error);
}

} // namespace tvk::test
