// The command line: the parser over a table of argument lists, and the
// program's answer to each option and each wrong use (status and streams).

#include "TestHelpers.h"
#include "converter/CommandLine.h"
#include "converter/Driver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <regex>

using namespace testing_helpers;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace
{
// Checks the command line at two levels. The parser cases go through this helper, which puts a
// program name before the listed arguments, calls parseCommandLine and returns a CommandLine whose
// fields the tests compare. The program cases run inp2veld in a temporary directory and compare
// its exit status and its two output streams. Usage, help and version texts are taken from
// usageLine, helpText and programVersion, so their wording can change without touching the tables.
CommandLine parse(std::vector<std::string> const& arguments)
{
    // The first slot is the program name, as in main: parsing {"a.inp"} gives a count of 2 with
    // the deck at index 1.
    std::vector<char const*> argv{"inp2veld"};
    for (auto const& argument : arguments)
    {
        // These pointers refer to the caller's strings, which outlive the parse. The loop variable
        // must stay a reference: a copy would die at the end of each pass and leave its pointer
        // dangling.
        argv.push_back(argument.c_str());
    }
    return parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

using Action = CommandLine::Action;
} // namespace

TEST(CommandLineParser, ReadsOptionsAnywhereAmongTheFiles)
{
    struct Case
    {
        std::vector<std::string> arguments;
        Action action;
        // Empty for rows that do not convert, even when a deck was named: {"a.inp", "--help"}
        // expects no input path.
        char const* input;
        // "." where no second file is given, so the current directory is the default. Rows for
        // help, version and usage keep that default too.
        char const* output;
        /// The flags set: q(uiet), a(ll sets), s(trict), c(ompress), d(ry run).
        std::string flags;
    };
    // Covers precedence as well as position: "-qh" is split into two short options and still
    // records quiet, and "--version --help" ends as Help. Rows without a deck expect Usage.
    Case const cases[] = {
        {{"a.inp"}, Action::Convert, "a.inp", ".", ""},
        {{"a.inp", "out"}, Action::Convert, "a.inp", "out", ""},
        {{"-q", "a.inp"}, Action::Convert, "a.inp", ".", "q"},
        {{"a.inp", "--quiet", "out"}, Action::Convert, "a.inp", "out", "q"},
        {{"a.inp", "out", "--all-sets"}, Action::Convert, "a.inp", "out", "a"},
        {{"--strict", "a.inp"}, Action::Convert, "a.inp", ".", "s"},
        {{"a.inp", "--compress"}, Action::Convert, "a.inp", ".", "c"},
        {{"--dry-run", "a.inp", "out"}, Action::Convert, "a.inp", "out", "d"},
        {{"--compress", "a.inp", "-q", "--strict", "--all-sets"},
         Action::Convert,
         "a.inp",
         ".",
         "qasc"},
        // After "--" everything is a file, also what looks like an option.
        {{"--", "-q"}, Action::Convert, "-q", ".", ""},
        {{"-q", "--", "--x.inp", "--out"}, Action::Convert, "--x.inp", "--out", "q"},
        // A lone dash is a file name.
        {{"-", "out"}, Action::Convert, "-", "out", ""},
        {{"-h"}, Action::Help, "", ".", ""},
        {{"a.inp", "--help"}, Action::Help, "", ".", ""},
        {{"-qh"}, Action::Help, "", ".", "q"},
        {{"--version"}, Action::Version, "", ".", ""},
        {{"--version", "--help"}, Action::Help, "", ".", ""},
        {{}, Action::Usage, "", ".", ""},
        {{"-q"}, Action::Usage, "", ".", "q"},
        {{"--"}, Action::Usage, "", ".", ""},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        auto const command_line = parse(c.arguments);
        EXPECT_EQ(command_line.action, c.action);
        // Usage without a problem text is a valid result: {} and {"-q"} merely lack a deck. Wrong
        // arguments, which do name a problem, are in NamesWhatIsWrong.
        EXPECT_EQ(command_line.problem, "");
        EXPECT_EQ(command_line.input_path, c.input);
        EXPECT_EQ(command_line.output_directory, c.output);
        // Looks up one letter in the row's flags, so a flag that is not listed must be false. For
        // "qasc" the first four checks expect true and dry_run expects false.
        auto const set = [&](char flag) { return c.flags.find(flag) != std::string::npos; };
        EXPECT_EQ(command_line.quiet, set('q'));
        EXPECT_EQ(command_line.conversion.all_sets, set('a'));
        EXPECT_EQ(command_line.conversion.strict, set('s'));
        EXPECT_EQ(command_line.conversion.compress, set('c'));
        EXPECT_EQ(command_line.conversion.dry_run, set('d'));
    }
}

TEST(CommandLineParser, LogAndReportTakeAFileName)
{
    struct Case
    {
        std::vector<std::string> arguments;
        char const* log;
        char const* report;
        char const* output;
    };
    // Both spellings, "--log run.log" and "--log=x.log", must give the same kind of result, before
    // or after the files.
    Case const cases[] = {
        {{"a.inp"}, "", "", "."},
        {{"--log", "run.log", "a.inp", "out"}, "run.log", "", "out"},
        {{"a.inp", "--report=r.json"}, "", "r.json", "."},
        {{"--report", "r.json", "a.inp", "--log=x.log", "out"}, "x.log", "r.json", "out"},
        // The value is taken whole, also when it looks like a deck.
        {{"--log", "a.inp", "b.inp"}, "a.inp", "", "."},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        auto const command_line = parse(c.arguments);
        EXPECT_EQ(command_line.action, Action::Convert) << command_line.problem;
        EXPECT_EQ(command_line.log_path, c.log);
        EXPECT_EQ(command_line.report_path, c.report);
        // Also proves that the option's value was not counted as a file: in the second row
        // "run.log" goes to the log, which leaves "out" as the output directory.
        EXPECT_EQ(command_line.output_directory, c.output);
    }
    // An option that ends the list has no value to take, which is wrong use even though a deck is
    // present.
    for (auto const& arguments : {std::vector<std::string>{"a.inp", "--log"},
                                  std::vector<std::string>{"a.inp", "--report"}})
    {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        auto const command_line = parse(arguments);
        EXPECT_EQ(command_line.action, Action::Usage);
        EXPECT_THAT(command_line.problem, HasSubstr("missing"));
    }
}

TEST(CommandLineParser, NamesWhatIsWrong)
{
    struct Case
    {
        std::vector<std::string> arguments;
        // Compared as a whole string, so any change to the parser's wording has to be made here
        // too.
        char const* problem;
    };
    // Long names must match in full and in case, so "--vers" and "--Help" are unknown. In "-qx"
    // the known q is accepted and only "-x" is named. The files end at two, so a third one is the
    // unexpected argument.
    Case const cases[] = {
        {{"--bogus", "a.inp"}, "unknown option '--bogus'"},
        {{"a.inp", "-x"}, "unknown option '-x'"},
        {{"-qx", "a.inp"}, "unknown option '-x'"},
        {{"--Help"}, "unknown option '--Help'"},
        {{"--vers"}, "unknown option '--vers'"},
        {{"a.inp", "out", "third"}, "unexpected argument 'third'"},
        {{"a.inp", "--", "out", "-q"}, "unexpected argument '-q'"},
        // Wrong use wins over help.
        {{"--help", "--bogus"}, "unknown option '--bogus'"},
        {{"--help", "a", "b", "c"}, "unexpected argument 'c'"},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        auto const command_line = parse(c.arguments);
        EXPECT_EQ(command_line.action, Action::Usage);
        EXPECT_EQ(command_line.problem, c.problem);
    }
    // A flag takes no value; CLI11 words that refusal itself.
    auto const valued_flag = parse({"--quiet=yes", "a.inp"});
    EXPECT_EQ(valued_flag.action, Action::Usage);
    EXPECT_THAT(valued_flag.problem, HasSubstr("quiet"));
}

TEST(CommandLineParser, VersionIsThreeNumbers)
{
    // regex_match must cover the whole string, so "1.2" or a suffix after the third number fails.
    EXPECT_TRUE(std::regex_match(std::string(programVersion()), std::regex(R"(\d+\.\d+\.\d+)")))
        << programVersion();
}

TEST(FinishedStatus, StrictFailsWithThreeOnlyWhenSomethingWasLeftOut)
{
    struct Case
    {
        bool strict;
        bool left_out;
        // Leaving something out is not a failure by itself: without strict the status stays 0.
        int status;
    };
    for (auto const& c :
         {Case{false, false, 0}, Case{false, true, 0}, Case{true, false, 0}, Case{true, true, 3}})
    {
        ConversionOptions options;
        options.strict = c.strict;
        EXPECT_EQ(finishedStatus(ConversionReport{c.left_out}, options), c.status)
            << "strict " << c.strict << ", left out " << c.left_out;
    }
}

// The program itself: each option and each wrong use, with its status and
// what it writes to which stream.
TEST(CommandLineProgram, StatusAndStreams)
{
    TempDir dir;
    std::string const usage(usageLine());
    std::string const help(helpText());
    // The version text after the program name ends in a newline because standard output is
    // compared whole.
    std::string const version = "inp2veld " + std::string(programVersion()) + "\n";
    struct Case
    {
        std::vector<std::string> arguments;
        int status;
        std::string out; ///< the whole of standard output
        std::string err; ///< the whole of standard error
    };
    // Answers that were asked for go to standard output with status 0; wrong use goes to standard
    // error with status 1. A named problem comes on its own line before the usage text.
    Case const cases[] = {
        {{}, 1, "", usage},
        {{"-h"}, 0, help, ""},
        {{"--help"}, 0, help, ""},
        {{"--version"}, 0, version, ""},
        {{"-q"}, 1, "", usage},
        {{"--bogus"}, 1, "", "inp2veld: unknown option '--bogus'\n" + usage},
        {{"block.inp", "-z"}, 1, "", "inp2veld: unknown option '-z'\n" + usage},
        {{"block.inp", "out", "extra"}, 1, "", "inp2veld: unexpected argument 'extra'\n" + usage},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        // The directory is empty, so "block.inp" does not exist there. The expected error speaks
        // only of the arguments, which shows they are refused before the deck is opened.
        auto const run = runInp2veldProgram(c.arguments, dir.path());
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
    }
    EXPECT_FALSE(fs::exists(dir / "out")) << "a wrong use converts nothing";
    EXPECT_THAT(help, StartsWith(usage));
    // The comma matters in "-h," and "-q,": without it the text would already be found inside
    // "--help" and "--quiet".
    for (char const* option :
         {"--help", "--version", "--quiet", "--all-sets", "--strict", "--compress", "--dry-run",
          "--log FILE", "--report FILE.json", "-h,", "-q,", "Exit status:"})
    {
        EXPECT_THAT(help, HasSubstr(option));
    }
}

TEST(CommandLineProgram, OptionsConvertLikeNoOptions)
{
    TempDir dir;
    // The program runs in the temporary directory, so the deck is named by its path in the source
    // tree while "out" stays relative to the run.
    auto const deck = sourcePath("examples/block.inp");
    for (auto const& option : {"--all-sets", "--strict", "--compress"})
    {
        SCOPED_TRACE(option);
        // The closing "--" has no file after it and must add none. All three runs share "out", so
        // the later ones also write over existing results.
        auto const run = runInp2veldProgram({option, deck, "out", "--"}, dir.path());
        // For "--strict" a status of 0 also means that nothing in the deck was left out; otherwise
        // it would be 3.
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_THAT(run.out, StartsWith("info: === INP to VELD Converter ===\n"));
        EXPECT_THAT(run.out, HasSubstr("info: === Conversion complete ===\n"));
        EXPECT_EQ(run.err, "");
    }
}

TEST(CommandLineProgram, QuietShowsOnlyWarningsErrorsAndTheClosingReport)
{
    TempDir dir;
    auto const deck = sourcePath("examples/block.inp");
    auto const run = runInp2veldProgram({deck, "out", "-q"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.out;
    // The last line gives the cost, which differs from run to run.
    auto const cost = run.out.rfind("info: Converted in ");
    // Must stop the test here, because substr throws when given npos.
    ASSERT_NE(cost, std::string::npos) << run.out;
    // The pattern has to match everything from this point on, so nothing may follow the cost line.
    EXPECT_THAT(run.out.substr(cost),
                ::testing::MatchesRegex("info: Converted in [0-9.]+ s, peak memory [0-9]+ MiB\n"));
    // An exact comparison of everything before the cost line: the opening banner and progress
    // messages must be absent. The paths are relative because the output directory was given that
    // way.
    EXPECT_EQ(run.out.substr(0, cost), "info: === Conversion report ===\n"
                                       "info: Elements converted: 8 (C3D8: 8)\n"
                                       "info: Meshes written: the domain and 3 sub-meshes\n"
                                       "info: Warnings: 0, errors: 0\n"
                                       "info: === Conversion complete ===\n"
                                       "info: Domain:    out/block_domain.vtu\n"
                                       "info: Sub-meshes: 3 written, 2 listed in the project\n"
                                       "info: PRJ:       out/block.prj\n");
    EXPECT_EQ(run.err, "");

    auto const missing = runInp2veldProgram({"--quiet", "missing.inp"}, dir.path());
    EXPECT_EQ(missing.status, 1);
    // Quiet does not hide errors. They appear on standard output, first as logged and then again
    // with the "Error:" prefix.
    EXPECT_EQ(missing.out, "error: Cannot open INP file: missing.inp: No such file or directory\n"
                           "error: Error: Cannot open INP file: missing.inp: No such file or "
                           "directory\n");
}
