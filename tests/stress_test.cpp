// SPDX-License-Identifier: MIT
// The event flow under a long random mix of user actions and ticks, against
// a model of what the animation's state must be after every tick.
#include "app/Unit1.h"

#include "support/bmp_builder.h"
#include "support/form_fixture.h"
#include "support/roll_model.h"

#include "app/FrameFiles.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <random>

namespace {

const QString kCaption = QStringLiteral("  Veltrano");
const QString kActions = QStringLiteral("Действия");

QWidget* Window() { return WindowOf(kCaption); }

void Trigger(const QString& top, const QString& item = QString()) { Choose(kCaption, top, item); }

// The parameter is the random seed, so a failing run can be repeated exactly from the test's name.
class Stress : public testing::TestWithParam<unsigned>, protected FormFixture {
protected:
    void SetUp() override {
        Begin();
        for (int k = 0; k < 6; ++k)
            dir.Write(kFrameFiles[k], SolidBmp(100, 100, 0x101010u * (k + 1)));
    }
    void TearDown() override { End(); }
};

TEST_P(Stress, EveryTickFollowsTheFormulasUntilAQuitAtARandomMoment) {
    std::mt19937 random(GetParam());
    // The generator's sequence is fixed by the standard, unlike that of the library's
    // distributions, so plain remainders give the same mix everywhere.
    auto chance = [&](int percent) { return int(random() % 100) < percent; };
    Application->CreateForm(Form1);
    Form1->Show();
    Pump();

    const int steps = 4000;
    // At most 1000 + 2999 = 3999, below steps, so the loop always leaves through the quit.
    const int quitAt = 1000 + int(random() % 3000);
    int ticksSinceStart = -1;  // no run started yet
    bool running = false;
    int runningTicks = 0;
    for (int step = 0; step < steps; ++step) {
        if (step == quitAt) {
            Trigger("Выход");
            break;
        }
        if (chance(5)) Trigger(kActions, "Круг");
        if (chance(5)) Trigger(kActions, "Показать Круг[1]");
        if (chance(4)) {
            Trigger(kActions, "Крутить круг");
            // Also chosen in the middle of a run, which starts the count again. It is raised
            // before use, so the first tick is t = 1.
            ticksSinceStart = 0;
            running = true;
            ASSERT_EQ(FrameNo, 1);
            ASSERT_EQ(RollX, 0);
            ASSERT_EQ(RollY, 0);
        }
        if (chance(8)) {
            Form1->SetClientWidth(40 + int(random() % 700));
            Form1->SetClientHeight(50 + int(random() % 400));
        }
        if (chance(2)) {
            Window()->showMinimized();
            Pump();
            // Otherwise the window stays minimised, and the run must go on all the same.
            if (chance(70)) Window()->showNormal();
        }
        Pump();
        timers.Tick();
        if (!running) {
            ASSERT_FALSE(Form1->TM1->Enabled()) << "step " << step;
            continue;
        }
        const int t = ++ticksSinceStart;
        ++runningTicks;
        const RollAfter roll(t);
        ASSERT_EQ(FrameNo, roll.frameNo) << "step " << step;
        ASSERT_EQ(RollX, roll.rollX) << "step " << step;
        ASSERT_EQ(RollY, roll.rollY) << "step " << step;
        ASSERT_EQ(WipeRect, roll.wipe) << "step " << step;
        // Judged after the tick and by the present width, as resizing moves the stop. At width
        // 200, RollX 72 goes on (197) and 80 stops (205).
        running = !(Form1->ClientWidth() < RollX + 125);
        ASSERT_EQ(Form1->TM1->Enabled(), running) << "step " << step;
    }
    ASSERT_TRUE(Application->Terminated());
    EXPECT_GT(runningTicks, 300) << "the mix rolled the wheel too little to tell";

    const TRect before = WipeRect;
    const int32_t rollX = RollX;
    int destroys = 0;
    TNotifyEvent formDestroy = Form1->OnDestroy;
    Form1->OnDestroy = [&](TObject* sender) {
        ++destroys;
        // The first goes through the timer source, the second straight to the timer as a late tick
        // would. Neither may move the wheel once destruction has begun.
        timers.Tick();
        Form1->TM1->DeliverTick();
        EXPECT_EQ(RollX, rollX);
        EXPECT_EQ(WipeRect, before);
        formDestroy(sender);
    };
    Application->DestroyForms();
    EXPECT_EQ(destroys, 1);
    EXPECT_TRUE(timers.running.empty());
    EXPECT_TRUE(errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Seeds, Stress, testing::Values(1u, 2u, 3u));

}  // namespace
