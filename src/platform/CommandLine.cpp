// SPDX-License-Identifier: MIT
// The program's command line against the toolkit's options it takes.
#include "platform/CommandLine.h"

#include "platform/Text.h"
#include "platform/UserTexts.h"

#include <cstring>

namespace {

struct ToolkitOption {
    const char* name;
    bool takesValue;
};

// The toolkit's options that work for the program (veltrano(1) names them).
// The toolkit also reads each with two dashes.
constexpr ToolkitOption kToolkitOptions[] = {
    {"-display", true},  {"-platform", true}, {"-name", true},
    {"-geometry", true}, {"-reverse", false},
};

const ToolkitOption* FindToolkitOption(const char* arg) {
    if (std::strncmp(arg, "--", 2) == 0) ++arg;
    for (const ToolkitOption& o : kToolkitOptions)
        if (std::strcmp(arg, o.name) == 0) return &o;
    return nullptr;
}

bool IsOwn(const char* arg) {
    return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0 ||
           std::strcmp(arg, "--version") == 0;
}

TCommandLine Error(std::string problem) { return {TCommand::UsageError, std::move(problem)}; }

}  // namespace

TCommandLine ReadCommandLine(int argc, const char* const* argv) {
    // "--" ends the options, as in GNU programs; the program takes no
    // operand, so whatever follows it is one too many.
    int options = argc;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--") == 0) {
            options = i;
            break;
        }
        const ToolkitOption* option = FindToolkitOption(arg);
        if (option != nullptr && option->takesValue) ++i;
    }
    const bool operands = options + 1 < argc;
    if (options == 2 && IsOwn(argv[1]) && !operands)
        return {std::strcmp(argv[1], "--version") == 0 ? TCommand::Version : TCommand::Help, {}};
    for (int i = 1; i < options; ++i) {
        const char* arg = argv[i];
        if (IsOwn(arg)) return Error(Format(msg::kOptionAloneFormat, arg));
        const ToolkitOption* option = FindToolkitOption(arg);
        if (option == nullptr)
            return Error(Format(
                arg[0] == '-' && arg[1] != '\0' ? msg::kUnknownOptionFormat : msg::kOperandFormat,
                arg));
        if (option->takesValue && ++i == options)
            return Error(Format(msg::kMissingValueFormat, arg));
    }
    if (operands) return Error(Format(msg::kOperandFormat, argv[options + 1]));
    return {};
}
