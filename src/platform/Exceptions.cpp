// SPDX-License-Identifier: MIT
#include "Exceptions.h"

#include "Messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace {

std::string CurrentDirectory() {
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE || buffer.size() > (1u << 20)) return std::string();
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

}  // namespace

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

Exception::Exception(std::string message)
    : message_(std::move(message)), address_(__builtin_return_address(0)) {}

std::string SysErrorMessage(int error) {
    char buffer[256];
    // The GNU strerror_r returns its text, which may not be in buffer.
    std::string text = strerror_r(error, buffer, sizeof buffer);
    while (!text.empty() && (static_cast<unsigned char>(text.back()) <= 32 || text.back() == '.'))
        text.pop_back();
    return text;
}

EFOpenError MakeFOpenError(const std::string& name, int error) {
    std::string path = name;
    if (name.empty() || name[0] != '/') {
        std::string dir = CurrentDirectory();
        if (!dir.empty()) path = dir + (dir.back() == '/' ? "" : "/") + name;
    }
    return EFOpenError(Format(msg::kFOpenError, path.c_str(), SysErrorMessage(error).c_str()));
}

EOSError MakeOSError(int error) {
    return EOSError(Format(msg::kOSError, error, SysErrorMessage(error).c_str()));
}

std::string BoxText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}
