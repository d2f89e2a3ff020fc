// SPDX-License-Identifier: MIT
// The platform's exceptions, and the errors made from a system error code.
#include "platform/Exceptions.h"

#include "platform/CurrentFolder.h"
#include "platform/Text.h"
#include "platform/UserTexts.h"

// Kept out of the header: inlined, the builtin would give the return address of the function it
// was inlined into.
Exception::Exception(std::string message)
    : message_(std::move(message)), address_(__builtin_return_address(0)) {}

EFOpenError MakeFOpenError(const std::string& name, int error) {
    std::string path = name;
    // "a.txt" becomes "/home/a.txt" in "/home" and "/a.txt" in "/"; when no directory can be told,
    // the name stays relative.
    if (name.empty() || name[0] != '/') {
        std::string dir = CurrentDirectory();
        if (!dir.empty()) path = dir + (dir.back() == '/' ? "" : "/") + name;
    }
    return EFOpenError(Format(msg::kFOpenError, path.c_str(), SysErrorMessage(error).c_str()));
}

EOSError MakeOSError(int error) {
    return EOSError(Format(msg::kOSError, error, SysErrorMessage(error).c_str()));
}
