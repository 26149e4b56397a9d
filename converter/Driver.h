#pragma once

#include <string>

/// The program: argument handling, the conversion stages in their fixed
/// order, the one exception handler. Returns the process exit status.
int runInp2veld(int argc, char const* const* argv);

/// Final component of `path` without its last extension (a leading dot does
/// not start an extension).
std::string fileStem(std::string const& path);
