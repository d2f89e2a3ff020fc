// SPDX-License-Identifier: MIT
// veltrano-frames: makes and checks the wheel pictures the way veltrano reads
// them. See `veltrano-frames --help`.
#include "Exceptions.h"
#include "Graphics.h"
#include "PngWriter.h"
#include "wheel_art.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs one of three commands chosen in main, whose return value becomes the exit status. Make
// renders the frames from art::Frames() to disk, while Check and Export load pictures through
// TBitmap and turn its exceptions into messages. Usage yields 2 and Fail yields 1, so callers can
// return either directly.
const char kUsage[] =
    "usage: veltrano-frames make DIR\n"
    "       veltrano-frames check [DIR]\n"
    "       veltrano-frames export FILE.bmp OUT.png\n"
    "       veltrano-frames --help | --version\n";

const char kHelp[] =
    "\n"
    "  make DIR      write the six default wheel pictures K0.bmp ... K75.bmp into DIR\n"
    "  check [DIR]   load the six pictures in DIR (default: the current directory)\n"
    "                exactly as veltrano does at start-up, in its order; print each\n"
    "                one's size or the message veltrano would show, and stop where\n"
    "                veltrano stops. Exit status 0 only when veltrano would start\n"
    "                without a message.\n"
    "  export FILE.bmp OUT.png\n"
    "                write the picture as veltrano decodes and draws it\n"
    "\n"
    "Exit status: 0 on success, 1 when a picture or file fails, 2 for a usage error.\n";

// Check loads in this order and stops at the first failure, so the order decides which message
// appears.
const char* const kNames[] = {"K0.bmp", "K15.bmp", "K30.bmp", "K45.bmp", "K60.bmp", "K75.bmp"};

int Usage(const char* problem) {
    std::fprintf(stderr, "veltrano-frames: %s\n%s", problem, kUsage);
    return 2;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "veltrano-frames: %s\n", message.c_str());
    return 1;
}

// All six files or none: each goes to a scratch file first.
int Make(const std::string& dir) {
    struct stat st;
    if (stat(dir.c_str(), &st) != 0) return Fail(dir + ": " + SysErrorMessage(errno));
    if (!S_ISDIR(st.st_mode)) return Fail(dir + ": " + SysErrorMessage(ENOTDIR));
    std::vector<std::string> scratch;
    // Captures scratch by reference, so it removes whatever has been listed by the time it is
    // called.
    auto discard = [&] {
        for (const std::string& s : scratch) unlink(s.c_str());
    };
    for (const art::Frame& frame : art::Frames()) {
        // The scratch file sits in the target directory, so the later rename stays within one
        // filesystem.
        std::string path = dir + "/." + frame.fileName + ".partial";
        std::vector<uint8_t> bytes = art::WheelBitmap(frame.degrees);
        // O_EXCL makes open fail if the scratch name already exists, for instance after an
        // interrupted run, rather than overwrite that file.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        bool ok = fd >= 0 && write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
        // Saved before close, which may change errno.
        int error = errno;
        // A close error counts only if the write succeeded; otherwise the earlier error is kept
        // for the message.
        if (fd >= 0 && close(fd) != 0 && ok) ok = false, error = errno;
        // Listed only once opened here, so discard never deletes a file that was already there and
        // made open fail.
        if (fd >= 0) scratch.push_back(path);
        if (!ok) {
            discard();
            return Fail(path + ": " + SysErrorMessage(error));
        }
    }
    // Reached only when every frame was written, so scratch[i] and Frames()[i] name the same
    // picture: index 1 is the second frame in both.
    for (size_t i = 0; i < scratch.size(); ++i) {
        std::string final = dir + "/" + art::Frames()[i].fileName;
        // rename replaces an existing picture of that name in one step.
        if (rename(scratch[i].c_str(), final.c_str()) != 0) {
            int error = errno;
            discard();
            return Fail(final + ": " + SysErrorMessage(error));
        }
    }
    return 0;
}

int Check(const std::string& dir) {
    // Changing directory lets the loop load by bare file name. An empty dir means staying in the
    // current one.
    if (!dir.empty() && chdir(dir.c_str()) != 0) return Fail(dir + ": " + SysErrorMessage(errno));
    for (const char* name : kNames) {
        TBitmap bitmap;
        try {
            bitmap.LoadFromFile(name);
        } catch (const Exception& e) {
            // The load message is part of the report, so it goes to standard output, unlike the
            // errors sent through Fail.
            std::printf("%s: %s\n", name, BoxText(e.Message()).c_str());
            return 1;
        }
        // An empty picture is reported but is not a failure, so the loop goes on and the status
        // can still be 0.
        if (bitmap.Empty()) {
            std::printf("%s: empty (length 0), draws nothing\n", name);
        } else {
            std::printf("%s: %d x %d\n", name, bitmap.Width(), bitmap.Height());
        }
    }
    return 0;
}

int Export(const std::string& from, const std::string& to) {
    TBitmap bitmap;
    try {
        bitmap.LoadFromFile(from);
    } catch (const Exception& e) {
        return Fail(from + ": " + BoxText(e.Message()));
    }
    // Unlike in Check, an empty picture is an error here, since a PNG cannot have zero width or
    // height.
    if (bitmap.Empty()) return Fail(from + ": empty (length 0): no picture to export");
    int error = png::WriteFile(to, png::Encode(bitmap.Width(), bitmap.Height(), bitmap.Pixels(), false));
    if (error != 0) return Fail(to + ": " + SysErrorMessage(error));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Drops the program name, so args[0] is the command and each size check below counts it:
    // export with two files makes 3.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage("a command is needed");
    const std::string& command = args[0];
    if (command == "--help" || command == "-h") {
        std::printf("%s%s", kUsage, kHelp);
        return 0;
    }
    if (command == "--version") {
        std::printf("veltrano-frames %s\n", VELTRANO_VERSION);
        return 0;
    }
    if (command == "make") {
        if (args.size() != 2) return Usage("make takes one directory");
        return Make(args[1]);
    }
    if (command == "check") {
        if (args.size() > 2) return Usage("check takes at most one directory");
        return Check(args.size() == 2 ? args[1] : "");
    }
    if (command == "export") {
        if (args.size() != 3) return Usage("export takes a BMP file and a PNG file");
        return Export(args[1], args[2]);
    }
    return Usage(("unknown command: " + command).c_str());
}
