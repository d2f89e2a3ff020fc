// SPDX-License-Identifier: MIT
// The platform's exceptions. Handlers never catch them: the application
// object reports whatever leaves a handler in the exception box.
#pragma once

#include <stdexcept>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::string message);
    const std::string& Message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }
    virtual const char* ClassName() const { return "Exception"; }
    // The code address that constructed the exception (the constructor's
    // caller), for the start-up failure box.
    const void* Address() const { return address_; }

private:
    std::string message_;
    const void* address_;
};

// The arguments name a class and its base, which take no parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define VELTRANO_EXCEPTION(Name, Base)                           \
    class Name : public Base {                                   \
    public:                                                      \
        using Base::Base;                                        \
        const char* ClassName() const override { return #Name; } \
    }
// NOLINTEND(bugprone-macro-parentheses)

VELTRANO_EXCEPTION(EStreamError, Exception);
VELTRANO_EXCEPTION(EFOpenError, EStreamError);
VELTRANO_EXCEPTION(EReadError, EStreamError);
VELTRANO_EXCEPTION(EInvalidGraphic, Exception);
VELTRANO_EXCEPTION(EOSError, Exception);
VELTRANO_EXCEPTION(EOutOfResources, Exception);
VELTRANO_EXCEPTION(EOutOfMemory, Exception);

#undef VELTRANO_EXCEPTION

// "Cannot open file "<full path>". <system text>"; the full path is the
// current directory joined with a relative name, links left as they are. A
// deleted current directory is named as the system still knows it, for
// example "/tmp/work (deleted)".
EFOpenError MakeFOpenError(const std::string& name, int error);
// "System Error.  Code: <n>." CR LF "<system text>"
EOSError MakeOSError(int error);
