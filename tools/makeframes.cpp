// Writes the program's pictures: makeframes FRAMES_DIR [ICON_FILE]
#include "wheel_art.h"

#include <cstdio>
#include <fstream>
#include <string>

// Renders each wheel frame into the given directory, plus the icon when a second path is given,
// and exits 1 if any write failed.
static bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes buffered bytes, so a late disk error is caught by the test below.
    out.close();
    if (!out) std::fprintf(stderr, "makeframes: cannot write %s\n", path.c_str());
    return bool(out);
}

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: makeframes FRAMES_DIR [ICON_FILE]\n");
        return 2;
    }
    bool ok = true;
    for (const art::Frame& f : art::Frames())
        ok = Write(std::string(argv[1]) + "/" + f.fileName, art::WheelBitmap(f.degrees)) && ok;
    // With Write left of &&, an earlier failure cannot skip it.
    if (argc == 3) ok = Write(argv[2], art::IconBitmap()) && ok;
    return ok ? 0 : 1;
}
