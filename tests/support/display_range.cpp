// SPDX-License-Identifier: MIT
// Keeps the Xwayland of a compositor that picks its display number itself
// (weston, mutter: the lowest one free, from 0, with no option to say
// otherwise) to VELTRANO_TEST_DISPLAYS=FIRST-LAST, preloaded into the
// compositor by tests/support/displays.py. Both take a number by creating
// its lock file /tmp/.XN-lock exclusively, and take the next when the file
// is there and names a live process: below FIRST, every lock file is made
// to look held by the compositor itself; above LAST, creating one is
// refused, which ends the search with the compositor's own error.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>

namespace {

struct Range {
    long first = -1;
    long last = -1;
};

Range GetRange() {
    Range range;
    const char* value = getenv("VELTRANO_TEST_DISPLAYS");
    if (value == nullptr || sscanf(value, "%ld-%ld", &range.first, &range.last) != 2) {
        return Range{};
    }
    return range;
}

// The display number of an X lock file's path, or -1 for any other path.
long LockNumber(const char* path) {
    const char* const kPrefix = "/tmp/.X";
    const char* const kSuffix = "-lock";
    if (strncmp(path, kPrefix, strlen(kPrefix)) != 0) {
        return -1;
    }
    char* end = nullptr;
    const long number = strtol(path + strlen(kPrefix), &end, 10);
    if (end == path + strlen(kPrefix) || strcmp(end, kSuffix) != 0) {
        return -1;
    }
    return number;
}

// A lock file's content as an X server writes it, naming this process.
int HeldByUs() {
    const int fd = memfd_create("x-lock", MFD_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    char text[16];
    const int length = snprintf(text, sizeof text, "%10d\n", static_cast<int>(getpid()));
    if (write(fd, text, static_cast<size_t>(length)) != length || lseek(fd, 0, SEEK_SET) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

using OpenFunction = int (*)(const char*, int, ...);

int Open(const char* name, OpenFunction* real, const char* path, int flags, mode_t mode) {
    if (*real == nullptr) {
        *real = reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, name));
    }
    const long number = LockNumber(path);
    const Range range = GetRange();
    if (number >= 0 && range.first >= 0) {
        const bool creates = (flags & O_CREAT) != 0;
        if (number < range.first) {
            if (creates) {
                errno = EEXIST;
                return -1;
            }
            return HeldByUs();
        }
        if (number > range.last && creates) {
            fprintf(stderr, "display_range: no free display number in %ld-%ld\n", range.first,
                    range.last);
            errno = EACCES;
            return -1;
        }
    }
    return (*real)(path, flags, mode);
}

}  // namespace

// mutter gives up after 50 numbers, too few to reach a range far from 0:
// there its own override of the first number to try, which its tests use,
// starts it at FIRST.
__attribute__((constructor)) void StartMutterAtTheRange() {
    const Range range = GetRange();
    using Override = void (*)(int);
    auto* const start_at =
        reinterpret_cast<Override>(dlsym(RTLD_DEFAULT, "meta_xwayland_override_display_number"));
    if (range.first >= 0 && start_at != nullptr) {
        start_at(static_cast<int>(range.first));
    }
}

namespace {

// The mode that follows the flags where they make a file.
mode_t ModeArgument(int flags, va_list arguments) {
    const bool makes = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    return makes ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

// The C library's entry points, as the compositor calls them; their
// parameters are named as everywhere here, not with the library's reserved
// names.
extern "C" {

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
__attribute__((visibility("default"))) int open(const char* path, int flags, ...) {
    static OpenFunction real = nullptr;
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    return Open("open", &real, path, flags, mode);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
__attribute__((visibility("default"))) int open64(const char* path, int flags, ...) {
    static OpenFunction real = nullptr;
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    return Open("open64", &real, path, flags, mode);
}
}
