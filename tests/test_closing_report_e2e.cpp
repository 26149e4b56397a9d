// The program's closing report as a person reads it (a capped console, the
// whole log in --log) and as a program reads it (--report JSON, checked
// field by field against the console's own closing lines); --dry-run; the
// progress line; included files that are not regular files.

#include "TestHelpers.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sys/stat.h>

using namespace testing_helpers;
using ::testing::HasSubstr;
using Json = nlohmann::json;

namespace
{
char const* const knee = "hml_knee_soils_tie_Job-1.inp";

std::size_t countLines(std::string const& text, std::string const& part)
{
    std::size_t count = 0;
    for (auto const& line : splitLines(text))
    {
        if (line.find(part) != std::string::npos)
            ++count;
    }
    return count;
}

/// The lines of `text` with the prefix `prefix`, the prefix taken off.
std::vector<std::string> linesAfter(std::string const& text, std::string const& prefix)
{
    std::vector<std::string> found;
    for (auto const& line : splitLines(text))
    {
        if (line.starts_with(prefix))
            found.push_back(line.substr(prefix.size()));
    }
    return found;
}

/// Checks the JSON report against the closing lines of the same run's
/// console log and against the files on disk.
void expectReportMatchesLog(Json const& report, ProgramRun const& run, fs::path const& output)
{
    EXPECT_EQ(report.at("format"), 1);
    EXPECT_EQ(report.at("status"), run.status);
    bool const completed = report.at("completed");
    EXPECT_EQ(completed, run.out.find("=== Conversion report ===") != std::string::npos);
    if (!completed)
    {
        std::string const failure = report.at("failure");
        EXPECT_FALSE(failure.empty());
        EXPECT_THAT(run.out, HasSubstr("error: " + failure));
        return;
    }

    // Elements converted per type, and skipped with their reason.
    std::size_t converted = 0;
    std::string types;
    std::vector<std::string> skipped;
    for (auto const& element : report.at("elements"))
    {
        std::size_t const count = element.at("converted");
        std::size_t const left = element.at("skipped");
        std::string const type = element.at("type");
        if (count > 0)
        {
            converted += count;
            types += (types.empty() ? "" : ", ") + type + ": " + std::to_string(count);
        }
        if (left > 0)
            skipped.push_back(std::to_string(left) + " of type " + type + " (" +
                              element.at("reason").get<std::string>() + ")");
    }
    EXPECT_EQ(linesAfter(run.out, "info: Elements converted: "),
              std::vector<std::string>{std::to_string(converted) + " (" + types + ")"});
    EXPECT_EQ(linesAfter(run.out, "warning: Elements skipped: "), skipped);

    // Keywords not converted, named in the console's line.
    auto const& keywords = report.at("keywords_not_converted");
    if (keywords.empty())
    {
        EXPECT_TRUE(linesAfter(run.out, "warning: Keywords not converted: ").empty());
    }
    else
    {
        std::string names;
        for (auto const& keyword : keywords)
        {
            names += (names.empty() ? "" : ", ") + keyword.at("keyword").get<std::string>();
            EXPECT_GT(keyword.at("count").get<std::size_t>(), 0u);
            EXPECT_THAT(keyword.at("first").get<std::string>(), HasSubstr(":"));
        }
        EXPECT_EQ(linesAfter(run.out, "warning: Keywords not converted: "),
                  std::vector<std::string>{std::to_string(keywords.size()) + " (" + names + ")"});
    }

    // Every condition left out that the log names is in the report, with
    // its mesh and why.
    auto const& conditions = report.at("conditions_left_out");
    std::regex const left_out(
        R"re(warning: (.*) is left out of the project: its mesh '(.*)' was not written \((.*)\))re");
    for (auto const& line : splitLines(run.out))
    {
        std::smatch named;
        if (!std::regex_match(line, named, left_out))
            continue;
        Json const entry = {{"condition", named[1]}, {"mesh", named[2]}, {"reason", named[3]}};
        EXPECT_NE(std::find(conditions.begin(), conditions.end(), entry), conditions.end()) << line;
    }
    auto const conditions_line =
        linesAfter(run.out, "warning: Conditions left out of the project: ");
    if (conditions.empty())
        EXPECT_TRUE(conditions_line.empty());
    else
        EXPECT_THAT(conditions_line, ::testing::ElementsAre(::testing::StartsWith(
                                         std::to_string(conditions.size()) + " (")));

    // Files: the domain, the sub-meshes and the project, each on disk with
    // the points and cells the report gives.
    auto const& files = report.at("files");
    std::size_t sub_meshes = 0;
    std::map<std::string, int> kinds;
    for (auto const& file : files)
    {
        std::string const name = file.at("file");
        std::string const kind = file.at("kind");
        ++kinds[kind];
        EXPECT_TRUE(fs::exists(output / name)) << name;
        if (kind == "project")
            continue;
        std::smatch piece;
        // The header, before the appended data.
        std::string const text = readFile(output / name).substr(0, 4096);
        ASSERT_TRUE(std::regex_search(
            text, piece, std::regex(R"re(NumberOfPoints="([0-9]+)" *NumberOfCells="([0-9]+)")re")))
            << name;
        EXPECT_EQ(std::stoul(piece[1]), file.at("points").get<std::size_t>()) << name;
        EXPECT_EQ(std::stoul(piece[2]), file.at("cells").get<std::size_t>()) << name;
        if (kind != "domain")
            ++sub_meshes;
    }
    EXPECT_EQ(kinds["domain"], 1);
    EXPECT_EQ(kinds["project"], 1);
    EXPECT_EQ(
        linesAfter(run.out, "info: Meshes written: "),
        std::vector<std::string>{"the domain and " + std::to_string(sub_meshes) + " sub-meshes"});

    // Warnings and errors counted, the cost.
    std::string const counts =
        "Warnings: " + std::to_string(report.at("warnings").get<std::size_t>()) +
        ", errors: " + std::to_string(report.at("errors").get<std::size_t>());
    EXPECT_EQ(countLines(run.out, counts), 1u) << counts;
    std::smatch cost;
    ASSERT_TRUE(std::regex_search(
        run.out, cost, std::regex("Converted in ([0-9.]+) s, peak memory ([0-9]+) MiB")));
    EXPECT_NEAR(std::stod(cost[1]), report.at("wall_seconds").get<double>(), 0.006);
    EXPECT_NEAR(std::stod(cost[2]), report.at("peak_memory_mib").get<double>(), 0.51);
    std::vector<std::string> stages;
    for (auto const& stage : report.at("stages"))
    {
        stages.push_back(stage.at("stage"));
        EXPECT_GE(stage.at("seconds").get<double>(), 0.0);
    }
    EXPECT_EQ(stages,
              (std::vector<std::string>{"read", "assemble", "domain", "sub-meshes", "project"}));
}

Json readJson(fs::path const& path)
{
    return Json::parse(readFile(path));
}
} // namespace

TEST(ClosingReport, ConsoleCapsPerElementMessagesAndTheLogKeepsThemAll)
{
    if (auto const missing = corpusMissing(knee); !missing.empty())
        GTEST_SKIP() << missing;
    TempDir dir;
    auto const run = runInp2veldProgram({corpusPath(knee), "out", "--log", "full.log"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    std::string const log = readFile(dir / "full.log");

    // The deck's 17,104 R3D3 elements give two messages each.
    for (char const* form :
         {"warning: Unsupported ABAQUS element type: ", "warning: Skipping unsupported element "})
    {
        SCOPED_TRACE(form);
        EXPECT_EQ(countLines(run.out, form), 5u);
        EXPECT_EQ(countLines(log, form), 17104u);
    }
    EXPECT_THAT(run.out,
                HasSubstr("warning: 17,099 more like \"Unsupported ABAQUS element type: R3D3\"\n"));
    EXPECT_THAT(run.out, HasSubstr("warning: 17,099 more like \"Skipping unsupported element "));
    // The keywords not converted: five lines, and the report names all six.
    auto const keyword_lines = [](std::string const& text)
    {
        std::size_t count = 0;
        for (auto const& line : splitLines(text))
            count += line.starts_with("warning: *") && line.ends_with(") is not converted");
        return count;
    };
    EXPECT_EQ(keyword_lines(run.out), 5u);
    EXPECT_EQ(keyword_lines(log), 6u);
    EXPECT_THAT(run.out, HasSubstr("warning: 1 more like \"*SYSTEM "));

    // Conditions, ties and meshes are never capped: the console has every
    // one that the whole log has.
    for (char const* part : {" is left out of the project", "Tie '", "resolved to empty set"})
    {
        SCOPED_TRACE(part);
        EXPECT_EQ(countLines(run.out, part), countLines(log, part));
        EXPECT_GT(countLines(run.out, part), 0u);
    }
    // Each condition counted as left out is named on the console: on a line
    // of its own, or in the one line of conditions on DOFs the project has
    // no room for, which gives their number.
    std::size_t named = countLines(run.out, " is left out of the project: its mesh ");
    for (auto const& line : splitLines(run.out))
    {
        if (line.find(" conditions on DOFs left out of the project") != std::string::npos)
            named += std::stoul(line.substr(std::string("warning: ").size()));
    }
    EXPECT_EQ(named, 20u);
    EXPECT_THAT(run.out, HasSubstr("warning: Conditions left out of the project: 20 (8 whose "
                                   "meshes were not written, 12 the project cannot express)\n"));

    // The log is the console's lines uncapped, without the count lines.
    EXPECT_EQ(log.find("more like"), std::string::npos);
    EXPECT_THAT(log, HasSubstr("info: === Conversion complete ===\n"));
    EXPECT_THAT(log, HasSubstr("warning: Warnings: 34243, errors: 0\n"));
}

TEST(ClosingReport, QuietConsoleAndAWholeLog)
{
    TempDir dir;
    auto const deck = sourcePath("examples/block.inp");
    auto const run = runInp2veldProgram({"-q", deck, "out", "--log=run.log"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.find("Writing VTU file"), std::string::npos);
    std::string const log = readFile(dir / "run.log");
    EXPECT_THAT(log, ::testing::StartsWith("info: === INP to VELD Converter ===\n"));
    EXPECT_THAT(log, HasSubstr("info: Writing VTU file: out/block_domain.vtu\n"));
    // Written whole under its name: no temporary file is left beside it.
    std::size_t entries = 0;
    for ([[maybe_unused]] auto const& entry : fs::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 2u); // out/ and run.log
}

TEST(ClosingReport, JsonReportMatchesTheConsole)
{
    TempDir dir;
    writeFile(dir / "no_mesh.inp", "*HEADING\nnothing to mesh\n*NODE\n1, 0., 0., 0.\n");
    struct Case
    {
        std::string deck;
        int status;
    };
    std::vector<Case> cases = {{sourcePath("examples/block.inp"), 0},
                               {(dir / "missing.inp").string(), 1},
                               {(dir / "no_mesh.inp").string(), 1}};
    if (corpusMissing(knee).empty())
        cases.push_back({corpusPath(knee), 0});
    int index = 0;
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.deck);
        std::string const output = "out" + std::to_string(index);
        std::string const json = "report" + std::to_string(index++) + ".json";
        auto const run = runInp2veldProgram({c.deck, output, "--report", json}, dir.path());
        EXPECT_EQ(run.status, c.status) << run.out;
        ASSERT_TRUE(fs::exists(dir / json));
        auto const report = readJson(dir / json);
        EXPECT_EQ(report.at("input"), c.deck);
        EXPECT_EQ(report.at("output_directory"), output);
        EXPECT_EQ(report.at("dry_run"), false);
        expectReportMatchesLog(report, run, dir / output);
    }
}

TEST(ClosingReport, DryRunReportsTheSameAndWritesNothing)
{
    std::vector<std::string> decks = {sourcePath("examples/block.inp")};
    if (corpusMissing(knee).empty())
        decks.push_back(corpusPath(knee));
    for (auto const& deck : decks)
    {
        SCOPED_TRACE(deck);
        TempDir dir;
        auto const real = runInp2veldProgram({deck, "out", "--report", "real.json"}, dir.path());
        auto const dry =
            runInp2veldProgram({"--dry-run", deck, "dry/a", "--report", "dry.json"}, dir.path());
        EXPECT_EQ(dry.status, real.status);
        EXPECT_FALSE(fs::exists(dir / "dry")) << "a dry run makes no folder";
        EXPECT_THAT(dry.out, HasSubstr("info: === Dry run complete: nothing was written ===\n"));
        auto real_report = readJson(dir / "real.json");
        auto dry_report = readJson(dir / "dry.json");
        EXPECT_EQ(dry_report.at("dry_run"), true);
        for (auto* report : {&real_report, &dry_report})
        {
            for (char const* varies :
                 {"dry_run", "output_directory", "stages", "wall_seconds", "peak_memory_mib"})
                report->erase(varies);
        }
        EXPECT_EQ(dry_report, real_report) << dry_report.dump(1) << "\n" << real_report.dump(1);
    }
}

TEST(ProgressLine, ShownOnATerminalOnly)
{
    if (auto const missing = corpusMissing(knee); !missing.empty())
        GTEST_SKIP() << missing;
    TempDir dir;
    // The line shows only after a moment; the environment shortens that to
    // nothing so that a short run shows it too.
    std::string const convert = "INP2VELD_PROGRESS_AFTER_MS=0 " + shellQuote(INP2VELD_EXECUTABLE) +
                                " " + shellQuote(corpusPath(knee)) + " out";
    // Under a pseudo-terminal (script), standard error is the terminal;
    // standard output goes elsewhere, so that only the progress line shows.
    auto const on_terminal = runCapturing(
        "script -qec " + shellQuote(convert + " >/dev/null; echo status $?") + " /dev/null",
        dir.path());
    EXPECT_THAT(on_terminal.out, HasSubstr("status 0"));
    EXPECT_THAT(on_terminal.out, ::testing::ContainsRegex("\r(Reading|Assembling|Writing)"));
    // It is cleared at the end.
    EXPECT_THAT(on_terminal.out, HasSubstr("\r\x1b[K"));
    // -q shows none.
    auto const quiet = runCapturing(
        "script -qec " + shellQuote(convert + " -q >/dev/null; echo status $?") + " /dev/null",
        dir.path());
    EXPECT_EQ(quiet.out.find('\r'), quiet.out.rfind("status 0") + 8) << quiet.out;

    // Into a pipe or a file: nothing on standard error.
    auto const piped = runCapturing(convert + " 2>&1 >/dev/null | cat", dir.path());
    EXPECT_EQ(piped.out, "");
    auto const to_file = runCapturing(convert, dir.path());
    EXPECT_EQ(to_file.status, 0);
    EXPECT_EQ(to_file.err, "");
    EXPECT_EQ(to_file.out.find('\r'), std::string::npos);
}

TEST(IncludedFiles, ThatAreNotRegularFilesAreRefused)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directories(dir / "folder");
    for (char const* included : {"/dev/urandom", "/dev/zero", "fifo", "folder"})
    {
        SCOPED_TRACE(included);
        writeFile(dir / "deck.inp", std::string("*HEADING\n*INCLUDE, INPUT=") + included + "\n");
        // A hang would end at the time limit with status 124.
        auto const run = runCapturing(
            "timeout 10 " + shellQuote(INP2VELD_EXECUTABLE) + " deck.inp out", dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_THAT(run.out, HasSubstr(std::string("deck.inp:2: included file '") + included +
                                       "' is not a regular file\n"));
        EXPECT_FALSE(fs::exists(dir / "out"));
    }
    // The deck itself may be a pipe.
    auto const piped = runCapturing("cat " + shellQuote(sourcePath("examples/block.inp")) + " | " +
                                        shellQuote(INP2VELD_EXECUTABLE) + " /dev/stdin out",
                                    dir.path());
    EXPECT_EQ(piped.status, 0) << piped.out;
    EXPECT_TRUE(fs::exists(dir / "out/stdin_domain.vtu"));
}

TEST(ClosingReport, RepeatedLineWarningsAreCountedOnTheConsole)
{
    TempDir dir;
    std::string deck = "*NODE\n";
    for (int i = 0; i < 25; ++i)
        deck += "1, 0., 0., 0.\n";
    writeFile(dir / "labels.inp", deck);
    auto const run = runInp2veldProgram({"labels.inp", "out", "--log", "all.log"}, dir.path());
    EXPECT_EQ(linesAfter(run.out, "warning: labels.inp:").size(), 5u);
    EXPECT_THAT(run.out, HasSubstr("warning: 19 more like \"labels.inp:3: "));
    EXPECT_EQ(countLines(readFile(dir / "all.log"), "is defined again"), 24u);
}
