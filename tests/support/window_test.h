// SPDX-License-Identifier: MIT
// The main window's tests: the window started from frames of one colour each,
// commands chosen through its real menu, pixels read from its client area.
#pragma once

#include "app/Unit1.h"

#include "platform/Surface.h"
#include "support/bmp_builder.h"
#include "support/form_fixture.h"

#include "app/FrameFiles.h"

#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

constexpr TColor kWindow = 13421772;
constexpr TColor kDarkRed = 153;
constexpr TColor kGreen = 43520;
// One colour per frame, so that a probe tells which frame stands where.
constexpr TColor kFrame[7] = {0, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0x000080, 0x808000};
const QString kCaption = QStringLiteral("  Veltrano");
const QString kActions = QStringLiteral("Действия");

class FormTest : public testing::Test, protected FormFixture {
protected:
    void SetUp() override { Begin(); }
    void TearDown() override { End(); }

    void WriteFrames(int firstSize = 100) {
        for (int k = 1; k <= 6; ++k) {
            int size = k == 1 ? firstSize : 100;
            dir.Write(kFrameFiles[k - 1], SolidBmp(size, size, uint32_t(kFrame[k])));
        }
    }
    void Start() {
        Application->CreateForm(Form1);
        Form1->Show();
        Pump();
    }
    QWidget* Window() { return WindowOf(kCaption); }
    void Choose(const QString& top, const QString& item = QString()) {
        ::Choose(kCaption, top, item);
    }
    void Circle() { Choose(kActions, "Круг"); }
    void Picture() { Choose(kActions, "Показать Круг[1]"); }
    void Roll() { Choose(kActions, "Крутить круг"); }

    // The six frames written, the window started, its client area sized.
    void StartAt(int width, int height = 400) {
        WriteFrames();
        Start();
        SetClient(width, height);
    }
    void SetClient(int width, int height) {
        Form1->SetClientWidth(width);
        Form1->SetClientHeight(height);
        Pump();
        ASSERT_EQ(Form1->ClientWidth(), width);
        ASSERT_EQ(Form1->ClientHeight(), height);
    }
    TColor Px(int x, int y) { return Form1->ClientSurface()->Pixel(x, y); }
    bool Near(int x, int y, TColor color) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (Px(x + dx, y + dy) == color) return true;
        return false;
    }
    std::vector<TColor> Snapshot() {
        TSurface* s = Form1->ClientSurface();
        std::vector<TColor> all;
        for (int y = 0; y < s->Height(); ++y)
            for (int x = 0; x < s->Width(); ++x) all.push_back(s->Pixel(x, y));
        return all;
    }
    // Ticks until the run stops; how many it took.
    int TicksToStop() {
        int ticks = 0;
        while (Form1->TM1->Enabled() && ticks < 10000) {
            timers.Tick();
            ++ticks;
        }
        return ticks;
    }
};
