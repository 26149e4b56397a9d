#pragma once

#include "BaseLib/Logging.h"

namespace BaseLib
{
/// Logs an info line that is shown also when the console shows only warnings
/// and errors (a quiet run): the closing report of a run. Nothing is shown
/// when the console logger is off.
template <typename... Args>
void logReport(fmt::format_string<Args...> format, Args&&... args)
{
    auto const level = console->level();
    if (level == spdlog::level::off)
    {
        return;
    }
    if (level <= spdlog::level::info)
    {
        detail::logClosing(fmt::format(format, std::forward<Args>(args)...));
        return;
    }
    // Runs on the main thread after the stages: nothing else logs meanwhile.
    console->set_level(spdlog::level::info);
    detail::logClosing(fmt::format(format, std::forward<Args>(args)...));
    console->set_level(level);
}
} // namespace BaseLib

#define ZEB_REPORT(...) ::BaseLib::logReport(__VA_ARGS__)
