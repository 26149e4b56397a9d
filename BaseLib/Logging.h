#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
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

/// Shows the console (standard output) only messages from `level_string`
/// up (a level string as for setConsoleLogLevel), leaving the logger's own
/// level, and so what a full log receives, as it is.
void setConsoleSinkLevel(std::string const& level_string);

/// From now on every message from info up is also written, uncapped, to
/// `stream` as "level: message" lines, whatever the console shows; nullptr
/// ends that. The stream must outlive its use.
void setFullLog(std::ostream* stream);

/// How many messages of one form the console shows before it only counts
/// them.
constexpr std::size_t capped_messages_shown = 5;

/// One line per form of capped message that the console did not show in
/// full: "{count} more like \"{first message}\"" at that message's level,
/// on the console only and not counted as a warning or error. The counts
/// start again afterwards.
void logCappedCounts();

/// `value` with a comma between groups of three digits ("17,099").
std::string groupedThousands(std::size_t value);

/// Called before and after the console writes a line, so that something
/// drawn on the terminal (a progress line) can step aside; nullptr for none.
void setConsoleLineHooks(void (*before)(), void (*after)());

namespace detail
{
/// Writes the critical location line "{file}:{line} {function}() ".
void logFatalLocation(char const* file, int line, char const* function);

/// Counts one message of `form` and tells how to route it.
enum class Capped
{
    First, ///< the first one: shown, its text kept for the count line
    Shown, ///< one of the first few: shown
    Hidden ///< beyond them: only counted (and written to a full log)
};
Capped admitCapped(std::string_view form, spdlog::level::level_enum level);
void keepFirstCapped(std::string_view form, std::string const& text);
/// Whether any sink besides the console (a full log, a test's capture)
/// receives the messages the console leaves out.
bool sinksBesidesTheConsole();
/// Logs `text` to every sink but the console (counted as usual).
void logBesidesTheConsole(spdlog::level::level_enum level, std::string_view text);
/// Counts a message that goes nowhere.
void countHidden(spdlog::level::level_enum level);
/// Logs `text` at info level to every sink, also to a console that shows
/// only warnings and errors.
void logClosing(std::string_view text);
} // namespace detail

/// A message that repeats per element, node or data line: the console shows
/// the first few of each `form`, counts the others and names their number
/// in logCappedCounts(); every other sink (a full log) gets all. The form is what makes two
/// messages "the same", whatever their arguments.
template <typename... Args>
void logCappedAs(spdlog::level::level_enum level, std::string_view form,
                 fmt::format_string<Args...> format, Args&&... args)
{
    switch (detail::admitCapped(form, level))
    {
    case detail::Capped::First:
    {
        std::string text = fmt::format(format, std::forward<Args>(args)...);
        console->log(level, "{:s}", text);
        detail::keepFirstCapped(form, text);
        return;
    }
    case detail::Capped::Shown:
        console->log(level, format, std::forward<Args>(args)...);
        return;
    case detail::Capped::Hidden:
        if (detail::sinksBesidesTheConsole())
            detail::logBesidesTheConsole(level, fmt::format(format, std::forward<Args>(args)...));
        else
            detail::countHidden(level);
        return;
    }
}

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

/// Warnings and errors that repeat per element, node or data line, capped by
/// their format string (see logCappedAs).
#define ZEB_WARN_CAPPED(format, ...)                                                               \
    ::BaseLib::logCappedAs(spdlog::level::warn, format, format __VA_OPT__(, ) __VA_ARGS__)
#define ZEB_ERR_CAPPED(format, ...)                                                                \
    ::BaseLib::logCappedAs(spdlog::level::err, format, format __VA_OPT__(, ) __VA_ARGS__)

#define ZEB_ERR(...) ::BaseLib::console->error(__VA_ARGS__)
#define ZEB_WARN(...) ::BaseLib::console->warn(__VA_ARGS__)
#define ZEB_INFO(...) ::BaseLib::console->info(__VA_ARGS__)
#define ZEB_DBUG(...) ::BaseLib::console->debug(__VA_ARGS__)
