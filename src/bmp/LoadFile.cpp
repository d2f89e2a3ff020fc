// SPDX-License-Identifier: MIT
// The file-opening policy: only regular files are read, and opening never
// blocks or touches a device.
#include "bmp/BmpReader.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bmp {
namespace {

// The error to report for something that is not a regular file.
int NotRegularError(mode_t mode) {
    if (S_ISDIR(mode)) return EISDIR;
    if (S_ISFIFO(mode) || S_ISSOCK(mode)) return ESPIPE;
    return ENODEV;
}

}  // namespace

Result LoadFile(const std::string& path) {
    // Looked at before opening, so that opening never blocks or touches a
    // device; checked again on the open descriptor against a swap meanwhile.
    struct stat st = {};
    if (stat(path.c_str(), &st) != 0) return Result::Failure(Status::OpenError, errno);
    if (!S_ISREG(st.st_mode))
        return Result::Failure(Status::OpenError, NotRegularError(st.st_mode));
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return Result::Failure(Status::OpenError, errno);
    Result result;
    if (fstat(fd, &st) != 0) {
        result = Result::Failure(Status::OpenError, errno);
    } else if (!S_ISREG(st.st_mode)) {
        result = Result::Failure(Status::OpenError, NotRegularError(st.st_mode));
    } else {
        // Read front to back once: the system may read ahead further.
        posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        FileSource source(fd, uint64_t(st.st_size));
        result = Decode(source);
        if (source.Failed() && result.status != Status::Empty)
            result = Result::Failure(Status::ReadError);
    }
    close(fd);
    return result;
}

}  // namespace bmp
