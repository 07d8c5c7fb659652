/*
 * Passes each line to a sink held in an atomic pointer, so one thread may replace the sink while
 * others report; the default sink writes and flushes under a mutex.
 */
#include "platform/report.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace tvk {

namespace {

std::mutex writing;

// Lines from several threads stay whole.
void writeLine(reportChannel channel, std::string_view line)
{
    std::FILE* stream = channel == reportChannel::error ? stderr : stdout;
    std::lock_guard<std::mutex> hold(writing);
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

std::atomic<reportSink> currentSink{&writeLine};

} // namespace

reportSink setReportSink(reportSink sink)
{
    // Another thread may still be inside the old sink when this returns.
    return currentSink.exchange(sink ? sink : &writeLine);
}

void sendReport(reportChannel channel, std::string_view line)
{
    currentSink.load()(channel, line);
}

} // namespace tvk
