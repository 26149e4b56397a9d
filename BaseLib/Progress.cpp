/*
 * Draws one status line on standard error from a background thread that wakes at intervals,
 * formats the shared stage atomics and rewrites the line. Stage updates touch only those atomics,
 * so they work with or without a Drawer. start() creates the one Drawer and its thread; stop()
 * ends the thread, removes the console hooks, wipes the line and frees the Drawer, in that order.
 * The terminal mutex keeps the line apart from hooked console output, while wake_mutex guards the
 * stop flag.
 */
#include "BaseLib/Progress.h"

#include "BaseLib/Logging.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace BaseLib::Progress
{
namespace
{
using Clock = std::chrono::steady_clock;

/// A run shorter than this shows no line. The tests shorten it through the
/// environment variable INP2VELD_PROGRESS_AFTER_MS.
std::chrono::milliseconds firstShownAfter()
{
    char const* const text = std::getenv("INP2VELD_PROGRESS_AFTER_MS");
    // Text without leading digits parses as 0, which lets the line appear at the first redraw.
    if (text != nullptr && *text != '\0')
        return std::chrono::milliseconds(std::strtoul(text, nullptr, 10));
    return std::chrono::seconds(1);
}
constexpr auto redraw_interval = std::chrono::milliseconds(100);

// Holds the pointer, not a copy of the text, so a name must stay valid while the thread may still
// draw it.
std::atomic<char const*> stage_name{"Starting"};
std::atomic<std::uint64_t> stage_count{0};
std::atomic<std::uint64_t> stage_total{0};
/// The count is a share of the total (bytes) rather than a number of files.
std::atomic<bool> stage_percent{false};

struct Drawer
{
    std::mutex terminal; ///< held while the line or a console line is written
    bool shown = false;  ///< a line stands on the terminal
    std::mutex wake_mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread thread;
    Clock::time_point started;
    std::chrono::milliseconds shown_after{};
};
Drawer* drawer = nullptr;

void clearLine()
{
    if (drawer->shown)
    {
        std::fputs("\r\x1b[K", stderr);
        std::fflush(stderr);
        drawer->shown = false;
    }
}

// Returns with the terminal mutex held, so draw() cannot put the line back until
// afterConsoleLine() unlocks it on the same thread.
void beforeConsoleLine()
{
    drawer->terminal.lock();
    clearLine();
}

void afterConsoleLine()
{
    drawer->terminal.unlock();
}

void draw()
{
    char buffer[160];
    char const* const text = describe(stage_name.load(), stage_count.load(), stage_total.load(),
                                      stage_percent.load(), buffer, sizeof buffer);
    std::lock_guard const lock(drawer->terminal);
    // The carriage return goes back to column one; the escape sequence erases what a longer
    // earlier text left behind.
    std::fprintf(stderr, "\r%s\x1b[K", text);
    std::fflush(stderr);
    drawer->shown = true;
}

void run()
{
    std::unique_lock lock(drawer->wake_mutex);
    while (!drawer->stopping)
    {
        drawer->wake.wait_for(lock, redraw_interval);
        if (drawer->stopping)
            break;
        if (Clock::now() - drawer->started < drawer->shown_after)
            continue;
        // Released while drawing so that stop() can set the flag without waiting for terminal
        // output; the loop condition tests it again afterwards.
        lock.unlock();
        draw();
        lock.lock();
    }
}
} // namespace

char const* describe(char const* stage, std::uint64_t count, std::uint64_t total, bool percent,
                     char* buffer, unsigned size)
{
    // Also keeps the division below from a zero total. A count of 50 of 120 gives 41%, and 130 of
    // 120 is capped at 100%.
    if (total == 0)
        std::snprintf(buffer, size, "%s ...", stage);
    else if (percent)
        std::snprintf(buffer, size, "%s %u%%", stage,
                      static_cast<unsigned>(std::min<std::uint64_t>(count, total) * 100 / total));
    else
        std::snprintf(buffer, size, "%s %llu/%llu files", stage,
                      static_cast<unsigned long long>(count),
                      static_cast<unsigned long long>(total));
    return buffer;
}

void start(bool const wanted)
{
    if (!wanted || drawer != nullptr || ::isatty(STDERR_FILENO) != 1)
        return;
    drawer = new Drawer; // NOLINT(cppcoreguidelines-owning-memory): ended by stop()
    drawer->started = Clock::now();
    drawer->shown_after = firstShownAfter();
    // Console lines share the terminal only when standard output is one too.
    if (::isatty(STDOUT_FILENO) == 1)
        setConsoleLineHooks(&beforeConsoleLine, &afterConsoleLine);
    drawer->thread = std::thread(run);
}

void stop()
{
    if (drawer == nullptr)
        return;
    {
        std::lock_guard const lock(drawer->wake_mutex);
        drawer->stopping = true;
    }
    drawer->wake.notify_all();
    // The thread reads the Drawer, so it must have ended before the delete.
    drawer->thread.join();
    setConsoleLineHooks(nullptr, nullptr);
    clearLine();
    delete drawer; // NOLINT(cppcoreguidelines-owning-memory)
    drawer = nullptr;
}

void stage(char const* name, std::uint64_t const total, Unit const unit)
{
    stage_count = 0;
    stage_total = total;
    stage_percent = unit == Unit::Bytes;
    stage_name = name;
}

void done(std::uint64_t const count)
{
    stage_count.store(count, std::memory_order_relaxed);
}

void advance()
{
    // An atomic add, so that concurrent calls lose no unit.
    stage_count.fetch_add(1, std::memory_order_relaxed);
}
} // namespace BaseLib::Progress
