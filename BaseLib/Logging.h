#pragma once

#include <cstddef>
#include <memory>
#include <spdlog/spdlog.h>
#include <stdexcept>
#include <string>
#include <string_view>

namespace BaseLib
{
/// The one console logger of the program: colour-capable, thread-safe,
/// writing to standard output. It exists from static initialisation on.
extern std::shared_ptr<spdlog::logger> console;

/// Sets the console level from one of "none", "critical", "error", "warn",
/// "info", "debug", "all" and makes the console the default logger.
/// Any other string is a fatal error ("Wrong log level string.").
void setConsoleLogLevel(std::string const& level_string);

/// Level, line pattern "%^%l:%$ %v" and the logger error handler.
void initZEBLogger(std::string const& level_string);

/// How many lines the console logged at warning level, and at error or
/// critical level, since the program started. A stage that reports a
/// failure only in the log is seen by the caller as the error count growing.
/// Threads may log meanwhile.
std::size_t warningsLogged();
std::size_t errorsLogged();

/// `text` with every control byte (below 0x20 except tab, and 0x7f) written
/// as an escape such as "\x1b", so names from a deck or a path cannot move
/// the cursor or retitle a terminal. The console applies this to every
/// message it logs.
std::string printable(std::string_view text);

namespace detail
{
/// Writes the critical location line "{file}:{line} {function}() ".
void logFatalLocation(char const* file, int line, char const* function);
} // namespace detail

/// A violated contract of the mesh library: the critical location line,
/// then a std::runtime_error carrying the formatted message.
template <typename... Args>
[[noreturn]] void fatal(char const* file, int line, char const* function,
                        fmt::format_string<Args...> format, Args&&... args)
{
    detail::logFatalLocation(file, line, function);
    throw std::runtime_error(fmt::format(format, std::forward<Args>(args)...));
}
} // namespace BaseLib

/// Fatal error at the calling location; the function name is the qualified
/// name where the compiler gives one.
#define ZEB_FATAL(...) ::BaseLib::fatal(__FILE__, __LINE__, ZEB_FUNCTION_NAME, __VA_ARGS__)
/// Fatal error with an explicitly named function (for messages whose
/// location line must carry a fixed qualified name).
#define ZEB_FATAL_IN(function_name, ...)                                                           \
    ::BaseLib::fatal(__FILE__, __LINE__, function_name, __VA_ARGS__)

#define ZEB_FUNCTION_NAME __func__

#define ZEB_ERR(...) ::BaseLib::console->error(__VA_ARGS__)
#define ZEB_WARN(...) ::BaseLib::console->warn(__VA_ARGS__)
#define ZEB_INFO(...) ::BaseLib::console->info(__VA_ARGS__)
#define ZEB_DBUG(...) ::BaseLib::console->debug(__VA_ARGS__)
