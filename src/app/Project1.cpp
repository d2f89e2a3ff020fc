// SPDX-License-Identifier: MIT
// The program's start: its command line read, then the main window's run.
#include "app/Unit1.h"
#include "platform/Application.h"
#include "platform/CommandLine.h"
#include "platform/UserTexts.h"

#include <cstdio>

static void Project1() {
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->Run();
}

// Printed answers to --help and --version: 0 once written.
static int Answered() { return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1; }

int main(int argc, char* argv[]) {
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
