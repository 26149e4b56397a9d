/*
 * Checks the logger by catching its output as text and comparing it with the expected lines:
 * prefixes, level threshold, escaping of control bytes and error count. A LogCapture is created
 * before anything is logged and its text is read afterwards. Level and counter belong to the
 * shared logger and outlive a test, so tests that change the level set it back to "info", and the
 * counter is compared by difference.
 */
#include "BaseLib/Logging.h"
#include "LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using ::testing::HasSubstr;
using testing_helpers::LogCapture;

TEST(Logging, InvalidLevelIsReportedThenFatal)
{
    LogCapture log;
    try
    {
        BaseLib::setConsoleLogLevel("verbose");
        FAIL() << "expected a fatal error";
    }
    catch (std::runtime_error const& e)
    {
        EXPECT_STREQ(e.what(), "Wrong log level string.");
    }
    EXPECT_THAT(log.text(), HasSubstr("error: 'verbose' is not a valid log level!\n"));
    EXPECT_THAT(log.text(), HasSubstr("critical: "));
    BaseLib::setConsoleLogLevel("info");
}

TEST(Logging, FatalWritesTheLocationLineAndThrowsTheMessage)
{
    LogCapture log;
    try
    {
        ZEB_FATAL_IN("MeshLib::getBulkIDString", "value {:d} is {:s}", 7, "bad");
        FAIL() << "expected a fatal error";
    }
    catch (std::runtime_error const& e)
    {
        EXPECT_STREQ(e.what(), "value 7 is bad");
    }
    // The critical line carries only the location and ends with "() ".
    EXPECT_THAT(log.text(), ::testing::MatchesRegex("critical: .*test_logging\\.cpp:[0-9]+ "
                                                    "MeshLib::getBulkIDString\\(\\) \n"));
}

TEST(Logging, LevelTableSetsTheThreshold)
{
    LogCapture log;
    BaseLib::setConsoleLogLevel("warn");
    ZEB_INFO("hidden");
    ZEB_WARN("shown");
    BaseLib::setConsoleLogLevel("info");
    EXPECT_EQ(log.text(), "warning: shown\n");
}

TEST(Logging, PrintableEscapesControlBytesOnly)
{
    struct Case
    {
        std::string text;
        std::string shown;
    };
    // "\a" stands for byte 0x07 because "\x07EEL" would take both E's as further hex digits. The
    // explicit length 7 keeps the bytes after the NUL, where a plain C string would end. Tab and
    // bytes from 0x80 up pass unchanged.
    for (auto const& c :
         {Case{"plain name-1.inp", "plain name-1.inp"},
          Case{"ST\x1b]0;title\aEEL", "ST\\x1b]0;title\\x07EEL"},
          Case{"a\nb\rc\td", "a\\x0ab\\x0dc\td"}, Case{std::string("nul\0end", 7), "nul\\x00end"},
          Case{"del\x7f", "del\\x7f"}, Case{"Stra\u00dfe \xe9", "Stra\u00dfe \xe9"}})
    {
        EXPECT_EQ(BaseLib::printable(c.text), c.shown) << c.shown;
    }
}

// Names from a deck reach the terminal through every log line; none may
// carry an escape sequence or break its line.
TEST(Logging, EveryMessageHasItsControlBytesEscaped)
{
    LogCapture log;
    ZEB_WARN("NSET '{:s}' resolved to empty set", "A\x1b[2J\nB");
    ZEB_INFO("plain");
    // Only the newline inside the name becomes \x0a; the one ending the log line stays real.
    EXPECT_EQ(log.text(), "warning: NSET 'A\\x1b[2J\\x0aB' resolved to empty set\n"
                          "info: plain\n");
}

TEST(Logging, ErrorCountCountsErrorAndCriticalLinesFromAnyThread)
{
    LogCapture log; // keeps the lines off the console
    auto const before = BaseLib::errorsLogged();
    ZEB_INFO("not counted");
    ZEB_WARN("not counted");
    ZEB_ERR("counted");
    // Logged directly, because ZEB_FATAL_IN would also throw.
    BaseLib::console->critical("counted");
    EXPECT_EQ(BaseLib::errorsLogged() - before, 2u);

    std::vector<std::thread> threads;
    threads.reserve(4);
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            []
            {
                for (int i = 0; i < 250; ++i)
                {
                    ZEB_ERR("counted {:d}", i);
                }
            });
    }
    for (auto& thread : threads)
    {
        thread.join();
    }
    // 2 from above plus 4 * 250 from the threads; a lost update would give less. The joins must
    // come first.
    EXPECT_EQ(BaseLib::errorsLogged() - before, 1002u);
}
