#pragma once

#include "converter/ConversionOptions.h"

#include <string>

struct RunReport;

/// The program: the command line (usage, help, version, options), the
/// conversion stages in their fixed order, the one exception handler.
/// Returns the process exit status.
int runInp2veld(int argc, char const* const* argv);

/// The conversion stages after the banner: read, build and write the domain
/// mesh, write the sub-meshes and the project file, log the summary and the
/// cost. Every exception ends here as "Error: {:s}" with status 1; a
/// finished conversion returns finishedStatus. With `report`, the run's
/// report is kept there, also for a run that failed. A dry run writes
/// nothing and makes no folder, and otherwise runs and reports the same.
int convertDeck(std::string const& input_path, std::string const& output_directory,
                ConversionOptions const& options = {}, RunReport* report = nullptr);

/// What a finished conversion did not carry into its output.
struct ConversionReport
{
    /// Something of the deck was skipped or left out.
    bool left_out = false;
};

/// The exit status of a conversion that ran to its end: 3 when --strict is
/// given and something was left out, else 0.
int finishedStatus(ConversionReport const& report, ConversionOptions const& options);

/// Final component of `path` without its last extension (a leading dot does
/// not start an extension); a compressed deck also drops ".gz" before it
/// ("beam.inp.gz" gives "beam").
std::string fileStem(std::string const& path);
