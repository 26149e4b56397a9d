#include "BaseLib/Logging.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <spdlog/details/null_mutex.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

namespace BaseLib
{
namespace
{
std::atomic<std::size_t> warning_count{0};
std::atomic<std::size_t> error_count{0};

/// Counts the warning and error lines the console writes; writes nothing.
class CountingSink final : public spdlog::sinks::base_sink<spdlog::details::null_mutex>
{
protected:
    void sink_it_(spdlog::details::log_msg const& message) override
    {
        if (message.level == spdlog::level::warn)
            ++warning_count;
        else if (message.level >= spdlog::level::err && message.level < spdlog::level::off)
            ++error_count;
    }
    void flush_() override {}
};

std::shared_ptr<spdlog::logger> makeConsole()
{
    auto logger = spdlog::stdout_color_mt("inp2veld");
    logger->sinks().push_back(std::make_shared<CountingSink>());
    return logger;
}
} // namespace

std::shared_ptr<spdlog::logger> console = makeConsole();

std::size_t warningsLogged()
{
    return warning_count.load();
}

std::size_t errorsLogged()
{
    return error_count.load();
}

void setConsoleLogLevel(std::string const& level_string)
{
    static std::map<std::string, spdlog::level::level_enum> const levels = {
        {"none", spdlog::level::off},  {"critical", spdlog::level::critical},
        {"error", spdlog::level::err}, {"warn", spdlog::level::warn},
        {"info", spdlog::level::info}, {"debug", spdlog::level::debug},
        {"all", spdlog::level::trace}};

    auto const it = levels.find(level_string);
    if (it == levels.end())
    {
        ZEB_ERR("'{:s}' is not a valid log level!", level_string);
        ZEB_FATAL("Wrong log level string.");
    }
    console->set_level(it->second);
    spdlog::set_default_logger(console);
}

void initZEBLogger(std::string const& level_string)
{
    setConsoleLogLevel(level_string);
    console->set_pattern("%^%l:%$ %v", spdlog::pattern_time_type::local);
    spdlog::set_error_handler(
        [](std::string const& message)
        {
            std::fprintf(stderr, "spdlog error: %s\n", message.c_str());
            ZEB_FATAL("spdlog logger error occurred.");
        });
}

namespace detail
{
void logFatalLocation(char const* file, int line, char const* function)
{
    console->critical("{}:{} {}() ", file, line, function);
}
} // namespace detail
} // namespace BaseLib
