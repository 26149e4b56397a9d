/*
 * Sends each log message to the sinks that should have it and keeps tallies of what was logged. A
 * call on the console logger passes spdlog's level check and reaches sink_it_, which counts and
 * escapes the line; toSinks then picks the sinks by a thread-local route set for the length of one
 * call. Messages of a repeating form first go through a table with its own mutex, which
 * logCappedCounts later empties into summary lines. setFullLog changes the sink list that toSinks
 * walks without a lock, so call it while no other thread logs.
 */
#include "BaseLib/Logging.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <unordered_map>
#include <vector>

namespace BaseLib
{
namespace
{
std::atomic<std::size_t> warning_count{0};
std::atomic<std::size_t> error_count{0};

/// Where the message being logged on this thread goes.
enum class Route
{
    Everywhere,
    NotConsole,  ///< a capped message beyond the first few: the full log only
    ConsoleOnly, ///< the count lines of capped messages: not counted
    Closing      ///< the closing report: shown also by a quiet console
};
// Per thread, so that one thread's capped message does not divert what another logs. This works
// because sink_it_ runs on the thread that made the log call.
thread_local Route route = Route::Everywhere;

/// Sets the route for the messages logged while it lives.
class RouteScope
{
public:
    explicit RouteScope(Route r) : previous_(route) { route = r; }
    ~RouteScope() { route = previous_; }
    RouteScope(RouteScope const&) = delete;
    RouteScope& operator=(RouteScope const&) = delete;

private:
    Route previous_;
};

std::shared_ptr<spdlog::sinks::sink> console_sink;
std::shared_ptr<spdlog::sinks::sink> full_log_sink;
std::atomic<void (*)()> before_console_line{nullptr};
std::atomic<void (*)()> after_console_line{nullptr};

void count(spdlog::level::level_enum level)
{
    if (level == spdlog::level::warn)
    {
        warning_count.fetch_add(1, std::memory_order_relaxed);
    }
    else if (level == spdlog::level::err || level == spdlog::level::critical)
    {
        error_count.fetch_add(1, std::memory_order_relaxed);
    }
}

/// The capped messages of each form, in the order their forms first came.
struct CappedForm
{
    std::size_t count = 0;
    spdlog::level::level_enum level = spdlog::level::warn;
    std::string first;
};
struct CappedForms
{
    std::mutex mutex;
    // Maps a form to its position in forms. Positions stay valid while the vector grows, which
    // pointers to its elements would not; both must be emptied together.
    std::unordered_map<std::string, std::size_t> index;
    std::vector<CappedForm> forms;
};
CappedForms& cappedForms()
{
    static CappedForms forms;
    return forms;
}

bool isControl(char const c)
{
    // Where char is signed, bytes from 0x80 up are negative and would pass the test below 0x20:
    // 0xc3, which starts some UTF-8 letters, is -61 there but 195 after the cast.
    auto const u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\t') || u == 0x7f;
}

/// spdlog's logger that counts the warning, error and critical lines it logs,
/// escapes control bytes in every message before any sink sees it, so each
/// sink gets the same clean line, and routes each message: a capped one
/// beyond the first few goes only to the full log, the closing report passes
/// a quiet console.
class ConsoleLogger final : public spdlog::logger
{
public:
    using spdlog::logger::logger;

protected:
    void sink_it_(spdlog::details::log_msg const& msg) override
    {
        if (route != Route::ConsoleOnly)
        {
            count(msg.level);
        }
        std::string_view const payload(msg.payload.data(), msg.payload.size());
        if (std::none_of(payload.begin(), payload.end(), isControl))
        {
            toSinks(msg);
            return;
        }
        std::string const escaped = printable(payload);
        // The copy's payload only points at escaped, which therefore has to live until the sinks
        // return.
        spdlog::details::log_msg clean = msg;
        clean.payload = spdlog::string_view_t(escaped.data(), escaped.size());
        toSinks(clean);
    }

private:
    void toSinks(spdlog::details::log_msg const& msg)
    {
        for (auto& sink : sinks_)
        {
            bool const is_console = sink == console_sink;
            bool const is_full_log = sink == full_log_sink;
            if ((route == Route::NotConsole && is_console) ||
                (route == Route::ConsoleOnly && is_full_log))
            {
                continue;
            }
            // Closing overrides only the console sink's own level. The logger's level was checked
            // before sink_it_, so logReport has to raise that one itself.
            if (!sink->should_log(msg.level) && !(route == Route::Closing && is_console))
            {
                continue;
            }
            if (!is_console)
            {
                sink->log(msg);
                continue;
            }
            // Loaded once into a local, so that the null test and the call use the same pointer
            // even if setConsoleLineHooks runs in between.
            auto* const before = before_console_line.load();
            if (before != nullptr)
                before();
            sink->log(msg);
            auto* const after = after_console_line.load();
            if (after != nullptr)
                after();
        }
        if (should_flush_(msg))
        {
            flush_();
        }
    }
};

std::shared_ptr<spdlog::logger> makeConsole()
{
    console_sink = std::make_shared<spdlog::sinks::stdout_color_sink_mt>();
    auto logger = std::make_shared<ConsoleLogger>("inp2veld", console_sink);
    spdlog::initialize_logger(logger); // registered like spdlog's own factories do
    return logger;
}

spdlog::level::level_enum levelOf(std::string const& level_string)
{
    static std::map<std::string, spdlog::level::level_enum> const levels = {
        {"none", spdlog::level::off},  {"critical", spdlog::level::critical},
        {"error", spdlog::level::err}, {"warn", spdlog::level::warn},
        {"info", spdlog::level::info}, {"debug", spdlog::level::debug},
        {"all", spdlog::level::trace}};

    // The match is exact, so "warning" or "Info" is refused. ZEB_FATAL throws before the callers
    // have changed a level.
    auto const it = levels.find(level_string);
    if (it == levels.end())
    {
        ZEB_ERR("'{:s}' is not a valid log level!", level_string);
        ZEB_FATAL("Wrong log level string.");
    }
    return it->second;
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
            // Byte 0x1b gives the digits 1 and b; a newline becomes \x0a, which keeps a message on
            // one line. The result holds no control bytes, so escaping it again changes nothing.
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
    console->set_level(levelOf(level_string));
    spdlog::set_default_logger(console);
}

void setConsoleSinkLevel(std::string const& level_string)
{
    console_sink->set_level(levelOf(level_string));
}

void setFullLog(std::ostream* stream)
{
    auto& sinks = console->sinks();
    if (full_log_sink)
    {
        full_log_sink->flush();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), full_log_sink), sinks.end());
        full_log_sink.reset();
    }
    if (stream == nullptr)
    {
        return;
    }
    full_log_sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(*stream);
    full_log_sink->set_pattern("%l: %v");
    full_log_sink->set_level(spdlog::level::info);
    sinks.push_back(full_log_sink);
}

// The hooks run on whichever thread logs, under no lock of this code, so they must stand
// concurrent calls. A hook that logs to the console would call itself again without end.
void setConsoleLineHooks(void (*before)(), void (*after)())
{
    before_console_line = before;
    after_console_line = after;
}

std::string groupedThousands(std::size_t const value)
{
    std::string const digits = std::to_string(value);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i)
    {
        // For 17099 the comma goes in at i = 2, where 5 - 2 = 3 digits remain. The test i > 0
        // keeps 123 from becoming ",123".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

void logCappedCounts()
{
    std::vector<CappedForm> forms;
    {
        auto& capped = cappedForms();
        std::lock_guard const lock(capped.mutex);
        // Taken out under the lock but logged after it, so console output does not hold up threads
        // that admit messages. The index is cleared in the same step because its positions refer
        // to the old vector.
        forms.swap(capped.forms);
        capped.index.clear();
    }
    RouteScope const console_only(Route::ConsoleOnly);
    for (auto const& form : forms)
    {
        if (form.count > capped_messages_shown)
        {
            console->log(form.level, "{:s} more like \"{:s}\"",
                         groupedThousands(form.count - capped_messages_shown), form.first);
        }
    }
}

namespace detail
{
Capped admitCapped(std::string_view const form, spdlog::level::level_enum const level)
{
    auto& capped = cappedForms();
    std::lock_guard const lock(capped.mutex);
    // The size before the insertion is the position that push_back fills next. The first message
    // of a form returns First, the second to fifth Shown, the sixth onward Hidden.
    auto const [it, added] = capped.index.try_emplace(std::string(form), capped.forms.size());
    if (added)
    {
        capped.forms.push_back({1, level, {}});
        return Capped::First;
    }
    auto const seen = ++capped.forms[it->second].count;
    return seen <= capped_messages_shown ? Capped::Shown : Capped::Hidden;
}

void keepFirstCapped(std::string_view const form, std::string const& text)
{
    auto& capped = cappedForms();
    std::lock_guard const lock(capped.mutex);
    // The text is formatted outside the lock, after admitCapped. If logCappedCounts emptied the
    // table meanwhile, the form may be gone and the text is dropped.
    auto const it = capped.index.find(std::string(form));
    if (it != capped.index.end())
        capped.forms[it->second].first = printable(text);
}

bool sinksBesidesTheConsole()
{
    return console->sinks().size() > 1;
}

void logBesidesTheConsole(spdlog::level::level_enum const level, std::string_view const text)
{
    RouteScope const not_console(Route::NotConsole);
    console->log(level, "{:s}", text);
}

void countHidden(spdlog::level::level_enum const level)
{
    // The same level test that spdlog makes before sink_it_, so a hidden message is counted just
    // when a shown one would be.
    if (console->should_log(level))
        count(level);
}

void logClosing(std::string_view const text)
{
    RouteScope const closing(Route::Closing);
    console->info("{:s}", text);
}
} // namespace detail

void initZEBLogger(std::string const& level_string)
{
    setConsoleLogLevel(level_string);
    // Replaces the pattern of every sink the logger has at this moment. A full log added earlier
    // would lose its own "level: message" form, so setFullLog belongs after this call.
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
