// SPDX-License-Identifier: MIT
// The program's command line, read before any display is opened: its own
// options (--help, -h, --version) stand alone; everything else must be one
// of the toolkit's options that veltrano(1) names, with its value where it
// takes one. An operand, an unknown option or a missing value is a usage
// error, said on standard error with exit status 2.
#pragma once

#include <string>

enum class TCommand { Run, Help, Version, UsageError };

struct TCommandLine {
    TCommand command = TCommand::Run;
    std::string problem;  // for a usage error: what is wrong, naming the argument
};

TCommandLine ReadCommandLine(int argc, const char* const* argv);
