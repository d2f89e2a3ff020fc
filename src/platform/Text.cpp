// SPDX-License-Identifier: MIT
// Text: printf into a string, the system's error texts, the exception box's
// text, and text from outside made readable.
#include "platform/Text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// The length of the well-formed UTF-8 sequence at p (of n bytes), or 0:
// no overlong forms, no surrogates, nothing above U+10FFFF.
size_t Utf8SequenceLength(const unsigned char* p, size_t n) {
    const unsigned c = p[0];
    if (c < 0x80) return 1;
    size_t length = 0;
    unsigned low = 0x80, high = 0xBF;  // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (n < length || p[1] < low || p[1] > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (p[i] < 0x80 || p[i] > 0xBF) return 0;
    return length;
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

std::string SysErrorMessage(int error) {
    char buffer[256];
    // The GNU strerror_r returns its text, which may not be in buffer.
    std::string text = strerror_r(error, buffer, sizeof buffer);
    while (!text.empty() && (static_cast<unsigned char>(text.back()) <= 32 || text.back() == '.'))
        text.pop_back();
    return text;
}

std::string ReadableText(const std::string& bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t i = 0, n = bytes.size(); i < n;) {
        if (size_t length = Utf8SequenceLength(p + i, n - i)) {
            text.append(bytes, i, length);
            i += length;
        } else {
            text += "\\x";
            text += kHex[p[i] >> 4];
            text += kHex[p[i] & 15];
            ++i;
        }
    }
    return text;
}

std::string BoxText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
    return message;
}
