// SPDX-License-Identifier: MIT
// Writing an output file the way ordinary Unix tools do, for the tools that
// make files (the program itself only reads): "-" is standard output, and a
// path that names a descriptor of our own (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N) is written through that descriptor as "-" is; a FIFO, a
// device or another file that is not a regular one is opened and written in
// place; a symbolic link is followed to the file it finally names; a
// regular file, or a new one, is written beside its final place and renamed
// over it, so that a failure leaves it as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace files {

class Output {
public:
    explicit Output(std::string path);
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    Output(Output&& other) noexcept;
    Output& operator=(Output&&) = delete;
    // Removes a scratch file that was never put in place.
    ~Output();

    // Writes all of `bytes`: into a scratch file beside the final target
    // when that is a regular file or does not exist yet, else in place.
    // Returns 0 or the errno of the failure.
    int Write(const std::vector<uint8_t>& bytes);
    // Renames the scratch file over the target (nothing to do for a target
    // written in place). Returns 0 or the errno of the failure.
    int Commit();

private:
    std::string path_;
    std::string scratch_;  // empty when nothing waits to be renamed
    std::string target_;   // where the scratch file goes
};

// Write and Commit in one; 0 or an errno.
int WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Standard streams closed when the tool starts are opened read-only on
// /dev/null: no file the tool opens takes their number, and writing to a
// closed standard output fails (EBADF) instead of going astray.
void GuardStandardStreams();

}  // namespace files
