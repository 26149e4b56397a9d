#include "converter/CommandLine.h"

#include "converter/Version.h"

#include <array>
#include <string>
#include <vector>

namespace
{
constexpr std::string_view usage = "Usage: inp2veld <input.inp> [output_directory]\n";

constexpr std::string_view help =
    "Usage: inp2veld <input.inp> [output_directory]\n"
    "Converts an Abaqus input deck (.inp, or gzip-compressed .inp.gz) into the\n"
    "domain mesh, the sub-meshes (.vtu) and the project file (.prj) of the solver.\n"
    "The output directory defaults to the current directory.\n"
    "\n"
    "Options:\n"
    "  -h, --help      show this help and exit\n"
    "      --version   show the version and exit\n"
    "  -q, --quiet     show only warnings, errors and the closing report\n"
    "      --all-sets  also write a mesh of every node set, element set and surface\n"
    "                  (the project file stays the same)\n"
    "      --strict    exit with status 3 when anything was skipped or left out\n"
    "      --compress  write zlib-compressed VTU files\n"
    "  --              end of options: every later argument is a file name\n"
    "\n"
    "Exit status: 0 on success, 1 on failure or wrong use, 3 when --strict finds\n"
    "something left out.\n";

// Help and version are flags of the parse only: they choose the action.
struct Flags
{
    bool help = false;
    bool version = false;
};

/// The flag an option sets, found by its long name or its short letter;
/// nullptr for an unknown option.
bool* flagOf(std::string_view long_name, char short_name, CommandLine& command_line, Flags& flags)
{
    struct Entry
    {
        std::string_view long_name;
        char short_name;
        bool* flag;
    };
    std::array const options = {
        Entry{"help", 'h', &flags.help},
        Entry{"version", '\0', &flags.version},
        Entry{"quiet", 'q', &command_line.quiet},
        Entry{"all-sets", '\0', &command_line.conversion.all_sets},
        Entry{"strict", '\0', &command_line.conversion.strict},
        Entry{"compress", '\0', &command_line.conversion.compress},
    };
    for (auto const& option : options)
    {
        if ((!long_name.empty() && option.long_name == long_name) ||
            (short_name != '\0' && option.short_name == short_name))
        {
            return option.flag;
        }
    }
    return nullptr;
}
} // namespace

CommandLine parseCommandLine(int argc, char const* const* argv)
{
    CommandLine command_line;
    Flags flags;
    std::vector<std::string> files;
    bool options_ended = false;
    for (int i = 1; i < argc; ++i)
    {
        std::string_view const argument = argv[i];
        // A lone "-" is a file name, as in other GNU programs.
        if (options_ended || argument.size() < 2 || argument[0] != '-')
        {
            files.emplace_back(argument);
            continue;
        }
        if (argument == "--")
        {
            options_ended = true;
            continue;
        }
        if (argument[1] == '-')
        {
            bool* const flag = flagOf(argument.substr(2), '\0', command_line, flags);
            if (flag == nullptr)
            {
                command_line.problem = "unknown option '" + std::string(argument) + "'";
                command_line.action = CommandLine::Action::Usage;
                return command_line;
            }
            *flag = true;
            continue;
        }
        for (char const letter : argument.substr(1))
        {
            bool* const flag = flagOf({}, letter, command_line, flags);
            if (flag == nullptr)
            {
                command_line.problem = "unknown option '-" + std::string(1, letter) + "'";
                command_line.action = CommandLine::Action::Usage;
                return command_line;
            }
            *flag = true;
        }
    }

    if (files.size() > 2)
    {
        command_line.problem = "unexpected argument '" + files[2] + "'";
        command_line.action = CommandLine::Action::Usage;
        return command_line;
    }
    if (flags.help)
    {
        command_line.action = CommandLine::Action::Help;
        return command_line;
    }
    if (flags.version)
    {
        command_line.action = CommandLine::Action::Version;
        return command_line;
    }
    if (files.empty())
    {
        command_line.action = CommandLine::Action::Usage;
        return command_line;
    }
    command_line.input_path = files[0];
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

std::string_view helpText()
{
    return help;
}

std::string_view programVersion()
{
    return INP2VELD_VERSION;
}
