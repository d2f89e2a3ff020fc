// SPDX-License-Identifier: MIT
// What every test of the real main window starts from: a scratch current
// directory, ticks delivered by hand, errors recorded instead of boxed, and
// the window's module state as at program start.
#pragma once

#include "app/Unit1.h"

#include "support/qt_support.h"
#include "support/temp_dir.h"

#include <string>
#include <vector>

class FormFixture {
protected:
    void Begin() {
        SetTimerSource(&timers);
        Application->OnException = [this](const Exception& e) { errors.push_back(e.Message()); };
        FrameNo = RollX = RollY = 0;
        WipeRect = {};
    }
    void End() {
        Application->DestroyForms();
        Application->OnException = nullptr;
        SetTimerSource(nullptr);
    }

    TempDir dir;
    ManualTimers timers;
    std::vector<std::string> errors;
};
