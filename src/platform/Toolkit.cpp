// SPDX-License-Identifier: MIT
// The toolkit the program was linked with.
#include "platform/Toolkit.h"

TToolkit& Toolkit() {
    static TToolkit* toolkit = MakeToolkit().release();  // lives as long as the process
    return *toolkit;
}
