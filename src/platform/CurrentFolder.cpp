// SPDX-License-Identifier: MIT
// The current folder, as a message names it.
#include "platform/CurrentFolder.h"

#include <cerrno>
#include <vector>

#include <unistd.h>

namespace {

std::string ProcessDirectoryLink() {
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t n = readlink("/proc/self/cwd", buffer.data(), buffer.size());
        if (n < 0) return std::string();
        // readlink cuts a long target short without an error, so a result that fills the buffer
        // may be incomplete and is read again at twice the size.
        if (size_t(n) < buffer.size()) return std::string(buffer.data(), size_t(n));
        if (buffer.size() > (1u << 20)) return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

std::string CurrentDirectory() {
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        // ERANGE means only that the buffer is too small; sizes double from 4096 up to 2097152
        // bytes before the fallback.
        if (errno != ERANGE || buffer.size() > (1u << 20)) return ProcessDirectoryLink();
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}
