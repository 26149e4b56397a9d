#include "BaseLib/Logging.h"
#include "LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
