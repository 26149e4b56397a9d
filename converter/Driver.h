#pragma once

#include <string>

/// The program: argument handling, the conversion stages in their fixed
/// order, the one exception handler. Returns the process exit status.
int runInp2veld(int argc, char const* const* argv);

/// The conversion stages after the banner: read, build and write the domain
/// mesh, write the sub-meshes and the project file, log the summary. Every
/// exception ends here as "Error: {:s}" with status 1.
int convertDeck(std::string const& input_path, std::string const& output_directory);

/// Final component of `path` without its last extension (a leading dot does
/// not start an extension); a compressed deck also drops ".gz" before it
/// ("beam.inp.gz" gives "beam").
std::string fileStem(std::string const& path);
