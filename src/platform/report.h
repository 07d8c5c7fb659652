#pragma once

// One way out for the messages the program reports (errors, warnings, notes of what it did):
// each message is one line handed to the current sink. The default sink writes the line to
// standard output, or to standard error for the error channel. A program or a test may install
// its own sink, as it may its own assertion handler. Messages may come from any thread; the
// sink is called on the thread that reports.
//
//     tvk::report() << "meshGrid::readFile() - ERROR! Cannot open " << path;

#include <sstream>
#include <string_view>

namespace tvk {

enum class reportChannel { output, error };

using reportSink = void (*)(reportChannel channel, std::string_view line);

// Installs the sink for every thread and returns the one it replaces; null restores the
// default.
reportSink setReportSink(reportSink sink);
void sendReport(reportChannel channel, std::string_view line);

// One message built with <<, sent when the statement that made it ends.
class reportLine {
public:
    explicit reportLine(reportChannel channel) : channel(channel) {}
    ~reportLine() { sendReport(channel, text.view()); }
    reportLine(const reportLine&) = delete;
    reportLine& operator=(const reportLine&) = delete;

    template <typename T> reportLine& operator<<(const T& value)
    {
        text << value;
        return *this;
    }

private:
    reportChannel channel;
    std::ostringstream text;
};

inline reportLine report()
{
    return reportLine(reportChannel::output);
}

inline reportLine reportError()
{
    return reportLine(reportChannel::error);
}

} // namespace tvk
