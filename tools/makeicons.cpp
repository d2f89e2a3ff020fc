// SPDX-License-Identifier: MIT
// Writes the program's icons: makeicons OUT_DIR
//   OUT_DIR/MAINICON.bmp           the window icon (32 x 32, 16 colours)
//   OUT_DIR/<N>x<N>/veltrano.png   for the desktop's icon theme
//   OUT_DIR/scalable/veltrano.svg
#include "art/wheel_art.h"
#include "frames/output_file.h"
#include "platform/PngWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include <filesystem>

// Renders the icon as a BMP, as PNGs in seven sizes and as an SVG, all under one output directory.
// Each picture reaches Write as a byte vector; Write creates the parent directory, and main
// combines the results into the exit status.
static bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    // The first failure wins: directory creation, then an empty vector, reported as ENOMEM, then
    // the file write. Zero means success.
    int code = error ? error.value() : bytes.empty() ? ENOMEM : files::WriteFile(path, bytes);
    if (code != 0) std::fprintf(stderr, "makeicons: %s: %s\n", path.c_str(), std::strerror(code));
    return code == 0;
}

int main(int argc, char** argv) {
    files::GuardStandardStreams();
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeicons OUT_DIR\n");
        return 2;
    }
    const std::string out = argv[1];
    bool ok = Write(out + "/MAINICON.bmp", art::IconBitmap());
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        std::vector<uint32_t> pixels = art::IconPixels(size);
        std::string dir = out + "/" + std::to_string(size) + "x" + std::to_string(size);
        // Write runs before ok is tested, so one failed size does not stop the rest.
        ok = Write(dir + "/veltrano.png", png::Encode(size, size, pixels.data(), true)) && ok;
    }
    std::string svg = art::IconSvg();
    ok = Write(out + "/scalable/veltrano.svg", std::vector<uint8_t>(svg.begin(), svg.end())) && ok;
    return ok ? 0 : 1;
}
