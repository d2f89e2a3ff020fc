// SPDX-License-Identifier: MIT
// veltrano-frames: makes and checks the wheel pictures the way veltrano reads
// them. See `veltrano-frames --help` and veltrano-frames(1).
#include "app/FrameFiles.h"
#include "art/wheel_art.h"
#include "frames/output_file.h"
#include "platform/Exceptions.h"
#include "platform/LoadPicture.h"
#include "platform/PngWriter.h"
#include "platform/Text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Printed by Usage on standard error after a mistake, and by PrintHelp at the head of the general
// help on standard output. It ends with its own newline, so the "\n" that PrintHelp adds after it
// makes a blank line.
const char kUsage[] =
    "Usage: veltrano-frames make DIR\n"
    "       veltrano-frames check [DIR]\n"
    "       veltrano-frames export FILE.bmp OUT.png\n"
    "       veltrano-frames --help | --version\n";

// The manual page, veltrano-frames(1), says the same.
struct Command {
    const char* name;
    const char* synopsis;
    // Printed as it stands, so each text carries its own indentation and final newline.
    const char* description;
};
// Run looks the first argument up here and the general help lists the entries in this order. The
// table does not choose the function: Run tests for make and check by name and lets what is left
// go to Export, so a new entry needs a branch there as well.
const Command kCommands[] = {
    {"make", "make DIR",
     "      Write the six default wheel pictures K0.bmp ... K75.bmp into DIR,\n"
     "      made when it is missing (its parent must exist): all six, or none\n"
     "      when one fails.\n"},
    {"check", "check [DIR]",
     "      Load the six pictures in DIR (default: the current directory)\n"
     "      exactly as veltrano does at start-up, in its order; print each one's\n"
     "      size or the message veltrano would show, and stop where veltrano\n"
     "      stops. The exit status is 0 only when veltrano would start without a\n"
     "      message.\n"},
    {"export", "export FILE.bmp OUT.png",
     "      Write the picture as veltrano decodes and draws it, as a PNG file.\n"
     "      OUT.png - is standard output, and so is /dev/stdout (/dev/fd/N and\n"
     "      /proc/self/fd/N write to our descriptor N); a FIFO or a device is\n"
     "      written in place; a symbolic link is followed by the kernel's rules\n"
     "      (fs.protected_symlinks applies) and the file it leads to is replaced.\n"},
};

const char kOptions[] =
    "Options:\n"
    "  --help, -h\n"
    "      Show this help; after a command, that command's help.\n"
    "  --version\n"
    "      Show the version.\n"
    "  --\n"
    "      End the options: what follows are operands, even when they begin\n"
    "      with a dash.\n";

const char kExitStatus[] =
    "Exit status:\n"
    "  0\n"
    "      Success.\n"
    "  1\n"
    "      A picture or a file failed; the message says which and why. Nothing\n"
    "      is written, and a regular file at the output path is left as it was.\n"
    "  2\n"
    "      A usage error: an unknown command or option, or a wrong number of\n"
    "      operands.\n";

// Returns the exit status for a usage error, so that a caller can report and leave in one return
// statement.
int Usage(const std::string& problem) {
    std::fprintf(stderr, "veltrano-frames: %s\n%s", problem.c_str(), kUsage);
    return 2;
}

// The counterpart of Usage for a picture or file that failed: no usage text, and status 1.
int Fail(const std::string& message) {
    std::fprintf(stderr, "veltrano-frames: %s\n", message.c_str());
    return 1;
}

void PrintHelp() {
    std::printf(
        "%s\nMakes and checks the wheel pictures of veltrano the way it reads them.\n\n"
        "Commands:\n",
        kUsage);
    for (const Command& c : kCommands) std::printf("  %s\n%s", c.synopsis, c.description);
    std::printf("\n%s\n%s", kOptions, kExitStatus);
}

void PrintHelp(const Command& c) {
    std::printf("Usage: veltrano-frames %s\n\n  %s\n%s\n%s", c.synopsis, c.synopsis, c.description,
                kExitStatus);
}

// A command's arguments: --help alone, or operands; "--" ends the options.
struct Arguments {
    bool help = false;
    std::vector<std::string> operands;
};

// Sorts what follows the command name into `out`. On false, `problem` holds the text for Usage and
// `out` may be partly filled. The number of operands is left to Run, since it differs by command.
bool Parse(const std::vector<std::string>& args, Arguments& out, std::string& problem) {
    bool options = true;
    for (const std::string& a : args) {
        // Only the first "--" is dropped. After it everything is an operand, so "-- --" yields the
        // single operand "--".
        if (options && a == "--") {
            options = false;
        } else if (options && (a == "--help" || a == "-h")) {
            out.help = true;
        } else if (options && a.size() > 1 && a[0] == '-') {
            // A lone "-" fails the length test above and becomes an operand, which export needs
            // for standard output.
            problem = "unknown option: " + a;
            return false;
        } else {
            out.operands.push_back(a);
        }
    }
    // Counts the raw arguments, not the operands, so "--help --" is refused too.
    if (out.help && args.size() != 1) {
        problem = "--help takes no other argument";
        return false;
    }
    return true;
}

// All six files or none: each is written beside its place first. A missing
// DIR is made (its parent must exist), and removed again when a file fails.
int Make(const std::string& dir) {
    struct stat st = {};
    bool made = false;
    if (stat(dir.c_str(), &st) != 0) {
        // errno is stat's when the path failed for a reason other than being absent, and mkdir's
        // when making the directory failed. mkdir makes one level only, hence the need for an
        // existing parent.
        if (errno != ENOENT || mkdir(dir.c_str(), 0777) != 0)
            return Fail(dir + ": " + SysErrorMessage(errno));
        // Set only when this call made the directory, so that one which was there before is not
        // removed below.
        made = true;
    } else if (!S_ISDIR(st.st_mode)) {
        return Fail(dir + ": " + SysErrorMessage(ENOTDIR));
    }
    int status = 0;
    {
        // Lives in an inner block so that the destructors remove uncommitted scratch files before
        // rmdir runs, which takes only an empty directory.
        std::vector<files::Output> outputs;
        for (const art::Frame& frame : art::Frames()) {
            std::string path = dir + "/" + frame.fileName;
            outputs.emplace_back(path);
            if (int error = outputs.back().Write(art::WheelBitmap(frame.degrees))) {
                status = Fail(path + ": " + SysErrorMessage(error));
                break;
            }
        }
        // Reached with status 0 only when every Write succeeded, so no target is renamed over
        // before all the pictures are on disk. Outputs were added in the order of art::Frames(),
        // so index i names the same picture in both.
        for (size_t i = 0; status == 0 && i < outputs.size(); ++i) {
            if (int error = outputs[i].Commit())
                status =
                    Fail(dir + "/" + art::Frames()[i].fileName + ": " + SysErrorMessage(error));
        }
    }  // the scratch files of a failed make are gone here
    if (status != 0 && made) rmdir(dir.c_str());
    return status;
}

// Changes the process's own directory, so that the pictures are loaded, and named in messages, by
// their bare file names. An empty `dir` means to stay where we are.
int Check(const std::string& dir) {
    if (!dir.empty() && chdir(dir.c_str()) != 0) return Fail(dir + ": " + SysErrorMessage(errno));
    for (const char* name : kFrameFiles) {
        std::optional<bmp::Image> picture;
        try {
            picture = LoadPicture(name);
        } catch (const Exception& e) {
            // The message is the result of the check, so it goes to standard output rather than
            // through Fail. Returning here leaves the later pictures untried.
            std::printf("%s: %s\n", name, BoxText(e.Message()).c_str());
            return 1;
        }
        if (!picture) {
            // An empty file is no error: the loop goes on and the status can still be 0.
            std::printf("%s: empty (length 0), draws nothing\n", name);
        } else {
            std::printf("%s: %d x %d\n", name, picture->width, picture->height);
        }
    }
    return 0;
}

int Export(const std::string& from, const std::string& to) {
    std::optional<bmp::Image> picture;
    try {
        picture = LoadPicture(from);
    } catch (const EFOpenError& e) {
        return Fail(BoxText(e.Message()));  // it names the file
    } catch (const Exception& e) {
        return Fail(from + ": " + BoxText(e.Message()));
    }
    // Must come before the encoding, which dereferences `picture`.
    if (!picture) return Fail(from + ": empty (length 0): no picture to export");
    std::vector<uint8_t> bytes =
        png::Encode(picture->width, picture->height, picture->pixels.get(), false);
    // An empty result is the encoder's only sign of failure used here, and is reported as lack of
    // memory.
    if (bytes.empty()) return Fail(to + ": " + SysErrorMessage(ENOMEM));
    if (int error = files::WriteFile(to, bytes)) {
        return Fail((to == "-" ? std::string("standard output") : to) + ": " +
                    SysErrorMessage(error));
    }
    return 0;
}

// Returns the exit status: 0, 1 from a command that failed, or 2 from Usage.
int Run(const std::vector<std::string>& args) {
    if (args.empty()) return Usage("a command is needed");
    const std::string& command = args[0];
    if (command == "--help" || command == "-h" || command == "--version") {
        if (args.size() != 1) return Usage(command + " takes no other argument");
        if (command == "--version") {
            std::printf("veltrano-frames %s\n", VELTRANO_VERSION);
        } else {
            PrintHelp();
        }
        return 0;
    }
    const Command* found = nullptr;
    for (const Command& c : kCommands) {
        if (command == c.name) found = &c;
    }
    if (!found) return Usage("unknown command: " + command);
    Arguments a;
    std::string problem;
    // Skipping the first element is valid because an empty `args` has returned above.
    if (!Parse(std::vector<std::string>(args.begin() + 1, args.end()), a, problem))
        return Usage(command + ": " + problem);
    // Comes before the operand counts, so that "make --help" works without a directory.
    if (a.help) {
        PrintHelp(*found);
        return 0;
    }
    const std::vector<std::string>& o = a.operands;
    if (command == "make") {
        if (o.size() != 1) return Usage("make takes one directory");
        return Make(o[0]);
    }
    if (command == "check") {
        if (o.size() > 1) return Usage("check takes at most one directory");
        return Check(o.empty() ? "" : o[0]);
    }
    // Only export is left here, as unknown names were refused above.
    if (o.size() != 2) return Usage("export takes a BMP file and a PNG file");
    return Export(o[0], o[1]);
}

}  // namespace

int main(int argc, char** argv) {
    // Has to run before anything opens a file, which could otherwise be given the number of a
    // closed standard stream.
    files::GuardStandardStreams();
    int status = Run(std::vector<std::string>(argv + 1, argv + argc));
    // What was printed must have arrived, as with any output file.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        // Saved first, because the work of reporting may change errno.
        int error = errno;
        Fail("standard output: " + SysErrorMessage(error));
        // A status already set by the command is kept, so a usage error stays 2.
        if (status == 0) status = 1;
    }
    return status;
}
