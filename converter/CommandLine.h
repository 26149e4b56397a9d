#pragma once

#include "converter/ConversionOptions.h"

#include <string>
#include <string_view>

/// The command line read into what the program does (through CLI11). Options
/// are GNU style: long ones spelled out, short ones single letters that may be
/// grouped ("-qh"), anywhere among the file arguments; "--" ends the options.
struct CommandLine
{
    enum class Action
    {
        Convert,
        Help,
        Version,
        /// Wrong use: no input deck, an unknown option or a third argument.
        Usage,
    };

    Action action = Action::Usage;
    std::string input_path;
    std::string output_directory = ".";
    /// Show only warnings, errors and the closing report.
    bool quiet = false;
    /// --log: the whole log, uncapped, every level from info up; empty for none.
    std::string log_path;
    /// --report: the closing report as JSON; empty for none.
    std::string report_path;
    ConversionOptions conversion;
    /// What was wrong, for Action::Usage; empty when the deck is missing.
    std::string problem;
};

CommandLine parseCommandLine(int argc, char const* const* argv);

/// "Usage: inp2veld <input.inp> [output_directory]" and a line feed.
std::string_view usageLine();

/// The usage line, what the program does and the options, for --help; the
/// options are listed from their definitions.
std::string helpText();

/// The version of the program ("1.0.0").
std::string_view programVersion();
