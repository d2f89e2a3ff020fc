// SPDX-License-Identifier: MIT
// Writing an output file the way ordinary Unix tools do, for the tools that
// make files (the program itself only reads): "-" is standard output, and a
// path that leads to a descriptor of our own (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N) is written through that descriptor as "-" is; a FIFO, a
// device or another file that is not a regular one is written in place; a
// regular file, or a new one, is written beside it and renamed over it, so
// that a failure leaves it as it was.
//
// The links on the way are the kernel's to follow: the path is opened as it
// stands, so that the kernel's rules for links (fs.protected_symlinks and
// the like) and its permissions decide where it leads, and the scratch file
// is made in the folder holding the very file that open reached, found
// again through a folder descriptor and checked to hold it. The tool never
// reads a link to work out a path of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>

namespace files {

class Output {
public:
    explicit Output(std::string path);
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    Output(Output&& other) noexcept;
    Output& operator=(Output&&) = delete;
    // Removes a scratch file that was never put in place, and the empty file
    // Write made where nothing was.
    ~Output();

    // Writes all of `bytes`: into a scratch file beside the target when that
    // is a regular file or does not exist yet, else in place. Returns 0 or
    // the errno of the failure.
    int Write(const std::vector<uint8_t>& bytes);
    // Renames the scratch file over the target (nothing to do for a target
    // written in place). Returns 0 or the errno of the failure.
    int Commit();

private:
    int WriteRegular(int fd, bool created, const std::vector<uint8_t>& bytes);

    std::string path_;
    int dir_ = -1;         // the folder holding the target, while a scratch file waits
    std::string name_;     // the target's name in dir_
    int unnamed_ = -1;     // a scratch file without a name yet (O_TMPFILE)
    std::string scratch_;  // or the name of the scratch file in dir_
    bool made_ = false;    // name_ is the empty file Write made
    dev_t made_dev_ = 0;
    ino_t made_ino_ = 0;
};

// Write and Commit in one; 0 or an errno.
int WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Standard streams closed when the tool starts are opened read-only on
// /dev/null: no file the tool opens takes their number, and writing to a
// closed standard output fails (EBADF) instead of going astray.
void GuardStandardStreams();

}  // namespace files
