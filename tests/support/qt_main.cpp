// SPDX-License-Identifier: MIT
// One application object for every test of the process, on Qt's offscreen
// platform unless the environment chose another, with a runtime folder of
// its own where the session has none (as root in a container), which Qt
// would otherwise warn about in every test.
#include "platform/Application.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string runtime;
    if (getenv("XDG_RUNTIME_DIR") == nullptr) {
        // mkdtemp makes it 0700, as Qt wants it.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "veltrano-runtime-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            runtime = pattern;
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        }
    }
    testing::InitGoogleTest(&argc, argv);
    int status = 0;
    {
        TApplication application(argc, argv);
        status = RUN_ALL_TESTS();
    }
    if (!runtime.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtime, ignored);
    }
    return status;
}
