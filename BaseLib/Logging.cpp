#include "BaseLib/Logging.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <spdlog/sinks/stdout_color_sinks.h>

namespace BaseLib
{
namespace
{
std::atomic<std::size_t> warning_count{0};
std::atomic<std::size_t> error_count{0};

bool isControl(char const c)
{
    auto const u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\t') || u == 0x7f;
}

/// spdlog's logger that counts the warning, error and critical lines it logs and
/// escapes control bytes in every message before any sink sees it, so each
/// sink (the console and any added later) gets the same clean line.
class ConsoleLogger final : public spdlog::logger
{
public:
    using spdlog::logger::logger;

protected:
    void sink_it_(spdlog::details::log_msg const& msg) override
    {
        if (msg.level == spdlog::level::warn)
        {
            warning_count.fetch_add(1, std::memory_order_relaxed);
        }
        else if (msg.level == spdlog::level::err || msg.level == spdlog::level::critical)
        {
            error_count.fetch_add(1, std::memory_order_relaxed);
        }
        std::string_view const payload(msg.payload.data(), msg.payload.size());
        if (std::none_of(payload.begin(), payload.end(), isControl))
        {
            spdlog::logger::sink_it_(msg);
            return;
        }
        std::string const escaped = printable(payload);
        spdlog::details::log_msg clean = msg;
        clean.payload = spdlog::string_view_t(escaped.data(), escaped.size());
        spdlog::logger::sink_it_(clean);
    }
};

std::shared_ptr<spdlog::logger> makeConsole()
{
    auto logger = std::make_shared<ConsoleLogger>(
        "inp2veld", std::make_shared<spdlog::sinks::stdout_color_sink_mt>());
    spdlog::initialize_logger(logger); // registered like spdlog's own factories do
    return logger;
}
} // namespace

std::shared_ptr<spdlog::logger> console = makeConsole();

std::size_t warningsLogged()
{
    return warning_count.load(std::memory_order_relaxed);
}

std::size_t errorsLogged()
{
    return error_count.load(std::memory_order_relaxed);
}

std::string printable(std::string_view const text)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (char const c : text)
    {
        if (isControl(c))
        {
            auto const u = static_cast<unsigned char>(c);
            shown += "\\x";
            shown += hex[u >> 4];
            shown += hex[u & 0xf];
        }
        else
        {
            shown += c;
        }
    }
    return shown;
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
            // spdlog takes a plain function: the location line names the handler.
            ZEB_FATAL("spdlog logger error occurred."); // NOLINT(bugprone-lambda-function-name)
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
