/*
 * Reads the program's arguments into a CommandLine and produces its usage, help and version texts.
 * The options are defined once, in Definitions, and both the parse and the help text build on
 * that, so the two cannot drift apart. Parsing writes option values straight into the result; the
 * checks that follow choose the action and fill in the paths. Wrong use is reported through the
 * returned action and problem text, not through an exception from the parse.
 */
#include "converter/CommandLine.h"

#include "converter/Version.h"

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace
{
// Shared by usageLine and the top of the help text, so both show the same line.
constexpr std::string_view usage = "Usage: inp2veld <input.inp> [output_directory]\n";

/// The help layout: the usage line and what the program does, the options
/// as CLI11 lists them from their definitions, then the exit statuses.
class HelpFormatter final : public CLI::Formatter
{
public:
    HelpFormatter()
    {
        column_width(24);
        label("REQUIRED", "");
    }

    std::string make_usage(CLI::App const* /*app*/, std::string /*name*/) const override
    {
        return std::string(usage) +
               "Converts an Abaqus input deck (.inp, or gzip-compressed .inp.gz) into the\n"
               "domain mesh, the sub-meshes (.vtu) and the project file (.prj) of the solver.\n"
               "The output directory defaults to the current directory.\n";
    }
    // Returns nothing because make_usage already describes the program; the positionals are left
    // out likewise, as the usage line names them.
    std::string make_description(CLI::App const* /*app*/) const override { return {}; }
    std::string make_positionals(CLI::App const* /*app*/) const override { return {}; }
    // The "--" marker is not a defined option, so CLI11 would not list it and its line is written
    // by hand.
    std::string make_footer(CLI::App const* /*app*/) const override
    {
        return "  --                    end of options: every later argument is a file name\n"
               "\n"
               "Exit status: 0 on success, 1 on failure or wrong use, 3 when --strict finds\n"
               "something left out.\n";
    }
};

/// The options of the program, bound to where the parse puts them.
struct Definitions
{
    // The app keeps references to the members below and to the caller's CommandLine, so both must
    // stay in place and alive until parsing ends.
    CLI::App app{"", "inp2veld"};
    bool help = false;
    bool version = false;
    std::vector<std::string> files;

    explicit Definitions(CommandLine& command_line)
    {
        app.formatter(std::make_shared<HelpFormatter>());
        // Removes CLI11's built-in help flag, which would leave the parse by an exception and
        // would clash with the -h defined below. Help is then an ordinary flag, weighed against
        // the others after the parse.
        app.set_help_flag();
        // Unknown options are collected instead of thrown, so parseCommandLine can word the
        // message itself.
        app.allow_extras();
        // Applies to options added later, so it must come before the flags. It makes a flag with a
        // value, such as --quiet=false, a parse error.
        app.option_defaults()->disable_flag_override();
        app.add_flag("-h,--help", help, "show this help and exit");
        app.add_flag("--version", version, "show the version and exit");
        app.add_flag("-q,--quiet", command_line.quiet,
                     "show only warnings, errors and the closing report");
        app.add_flag("--all-sets", command_line.conversion.all_sets,
                     "also write a mesh of every node set, element set and surface (the project "
                     "file stays the same)");
        app.add_flag("--strict", command_line.conversion.strict,
                     "exit with status 3 when anything was skipped or left out");
        app.add_flag("--compress", command_line.conversion.compress,
                     "write zlib-compressed VTU files");
        app.add_flag("--dry-run", command_line.conversion.dry_run,
                     "read, assemble and plan, print the closing report; write no mesh, no "
                     "project and no folder");
        app.add_option("--log", command_line.log_path,
                       "write the whole log, every line from info up, uncapped, to FILE")
            ->type_name("FILE");
        app.add_option("--report", command_line.report_path,
                       "write the closing report as JSON to FILE (schema in the README)")
            ->type_name("FILE.json");
        // Takes any number of file names; the limit of two is checked after the parse, where the
        // surplus one can be named.
        app.add_option("files", files);
    }
};
} // namespace

// The order of the checks sets the precedence: parse errors, unknown options and surplus files
// come before help, help before version, and both before a missing deck. So "-h --version" shows
// the help, while "-h --bogus" reports the unknown option.
CommandLine parseCommandLine(int argc, char const* const* argv)
{
    CommandLine command_line;
    Definitions definitions(command_line);
    try
    {
        definitions.app.parse(argc, argv);
    }
    catch (CLI::ParseError const& e)
    {
        // Option values stored before the error may remain in the result, so callers should go by
        // the action first.
        command_line.problem = e.what();
        command_line.action = CommandLine::Action::Usage;
        return command_line;
    }
    // What CLI11 did not take: options it does not know, and the "--" that
    // ended the options.
    for (auto const& extra : definitions.app.remaining())
    {
        if (extra == "--")
            continue;
        command_line.problem = "unknown option '" + extra + "'";
        command_line.action = CommandLine::Action::Usage;
        return command_line;
    }
    auto const& files = definitions.files;
    // For "a.inp out more" the message names "more", the first argument beyond the two allowed.
    if (files.size() > 2)
    {
        command_line.problem = "unexpected argument '" + files[2] + "'";
        command_line.action = CommandLine::Action::Usage;
        return command_line;
    }
    if (definitions.help)
    {
        command_line.action = CommandLine::Action::Help;
        return command_line;
    }
    if (definitions.version)
    {
        command_line.action = CommandLine::Action::Version;
        return command_line;
    }
    if (files.empty())
    {
        // Leaves problem empty, which sets a missing deck apart from the other kinds of wrong use.
        command_line.action = CommandLine::Action::Usage;
        return command_line;
    }
    command_line.input_path = files[0];
    // Without a second name the default output directory from CommandLine stays in force.
    if (files.size() > 1)
    {
        command_line.output_directory = files[1];
    }
    command_line.action = CommandLine::Action::Convert;
    return command_line;
}

std::string_view usageLine()
{
    return usage;
}

std::string helpText()
{
    // Definitions needs somewhere to bind its options; nothing is parsed here, so this object only
    // has to outlive the call to help().
    CommandLine ignored;
    Definitions definitions(ignored);
    return definitions.app.help();
}

std::string_view programVersion()
{
    return INP2VELD_VERSION;
}
