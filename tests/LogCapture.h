#pragma once

// Captures what the console logger writes while the object lives, as lines
// "level: message" (the console's own layout without colour).

#include "BaseLib/Logging.h"

#include <algorithm>
#include <memory>
#include <spdlog/sinks/ostream_sink.h>
#include <sstream>
#include <string>

namespace testing_helpers
{
class LogCapture
{
public:
    LogCapture() : sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(stream_))
    {
        sink_->set_pattern("%l: %v");
        BaseLib::console->sinks().push_back(sink_);
    }
    ~LogCapture()
    {
        auto& sinks = BaseLib::console->sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
    }
    LogCapture(LogCapture const&) = delete;
    LogCapture& operator=(LogCapture const&) = delete;

    std::string text() const { return stream_.str(); }
    bool contains(std::string const& line_part) const
    {
        return stream_.str().find(line_part) != std::string::npos;
    }
    void clear() { stream_.str({}); }

private:
    std::ostringstream stream_;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
};
} // namespace testing_helpers
