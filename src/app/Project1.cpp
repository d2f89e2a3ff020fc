// SPDX-License-Identifier: MIT
// The program's start: its command line read, then the main window's run.
#include "app/Unit1.h"
#include "platform/Application.h"
#include "platform/CommandLine.h"
#include "platform/UserTexts.h"

#include "platform/Text.h"

#include <cerrno>
#include <cstdio>

static void Project1() {
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->Run();
}

// Printed answers to --help and --version: 0 once written, else why not.
static int Answered() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    // The error of the write that failed; a stream in error from before has none.
    const int error = errno != 0 ? errno : EIO;
    std::fprintf(stderr, msg::kStandardOutputFormat, SysErrorMessage(error).c_str());
    return 1;
}

// Before the shared libraries' own start (the program's preinit array runs
// first): an end signal during their milliseconds ends the process with 0 too.
static void CatchEndSignalsEarly(int, char**, char**) { TApplication::CatchEndSignals(); }
__attribute__((section(".preinit_array"),
               used)) static void (*const preinit)(int, char**, char**) = CatchEndSignalsEarly;

int main(int argc, char* argv[]) {
    TApplication::CatchEndSignals();  // for a start without the preinit array
    const TCommandLine line = ReadCommandLine(argc, argv);
    switch (line.command) {
        case TCommand::Version:
            std::printf(msg::kVersionFormat, VELTRANO_VERSION);
            return Answered();
        case TCommand::Help:
            std::fputs(msg::kUsage, stdout);
            std::fputs(msg::kHelpText, stdout);
            return Answered();
        case TCommand::UsageError:
            std::fprintf(stderr, msg::kUsageErrorFormat, line.problem.c_str());
            std::fputs(msg::kUsage, stderr);
            return 2;
        case TCommand::Run: break;
    }
    // The desktop entry's name: the window's app id on Wayland, its class on X.
    return TApplication::Execute(argc, argv, Project1, VELTRANO_DESKTOP_ID);
}
