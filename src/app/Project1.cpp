// SPDX-License-Identifier: MIT
// The program's start: --help and --version, then the main window's run.
#include "app/Unit1.h"
#include "platform/Application.h"
#include "platform/UserTexts.h"

#include <cstdio>
#include <cstring>

static void Project1() {
    Application->Initialize();
    Application->CreateForm(Form1);
    Application->Run();
}

// --help and --version: answered without a display; 0 once printed.
static int Answer(int argc, const char* option) {
    if (argc != 2) {
        std::fprintf(stderr, msg::kOptionAloneFormat, option);
        return 2;
    }
    if (std::strcmp(option, "--version") == 0) {
        std::printf(msg::kVersionFormat, VELTRANO_VERSION);
    } else {
        std::fputs(msg::kHelp, stdout);
    }
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

int main(int argc, char* argv[]) {
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "--version") == 0))
        return Answer(argc, argv[1]);
    return TApplication::Execute(argc, argv, Project1);
}
