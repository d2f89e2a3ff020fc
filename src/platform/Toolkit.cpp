// SPDX-License-Identifier: MIT
// The toolkit the program was linked with.
#include "platform/Toolkit.h"

#include "platform/Text.h"
#include "platform/UserTexts.h"

std::string TToolkit::Refusal(int argc, char** argv, const std::string& program) {
    std::string unreachable = Unreachable(argc, argv);
    if (unreachable.empty()) return unreachable;
    return Format(msg::kNoDisplayFormat, program.c_str(), unreachable.c_str());
}

TToolkit& Toolkit() {
    static TToolkit* toolkit = MakeToolkit().release();  // lives as long as the process
    return *toolkit;
}
