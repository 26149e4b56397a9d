#include "BaseLib/Logging.h"

#include <cstdio>
#include <map>
#include <spdlog/sinks/stdout_color_sinks.h>

namespace BaseLib
{
std::shared_ptr<spdlog::logger> console = spdlog::stdout_color_mt("inp2veld");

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
