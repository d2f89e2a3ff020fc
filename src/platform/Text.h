// SPDX-License-Identifier: MIT
// Text: printf into a string, the system's error texts, the exception box's
// text, and text from outside made readable.
#pragma once

#include <string>

// printf into a string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The system's text for an errno value, with trailing blanks, control
// characters and full stops removed.
std::string SysErrorMessage(int error);

// The exception box's text: a full stop is added when the message is not
// empty and its last byte, unsigned, comes after '.'.
std::string BoxText(const std::string& message);

// Text from outside (a path as the system gives it) made readable without
// losing a byte: well-formed UTF-8 stays as it is, every other byte becomes
// an escape such as "\xFF".
std::string ReadableText(const std::string& bytes);
