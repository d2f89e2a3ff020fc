// SPDX-License-Identifier: MIT
// Writes the reader test's table of files into a folder, as fuzzing seeds.
#include "support/bmp_cases.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_seeds DIR\n");
        return 2;
    }
    int n = 0;
    for (const bmp_cases::Case& c : bmp_cases::Cases()) {
        std::ofstream out(std::string(argv[1]) + "/case-" + std::to_string(n++) + ".bmp",
                          std::ios::binary);
        out.write(reinterpret_cast<const char*>(c.file.data()), std::streamsize(c.file.size()));
    }
    return 0;
}
