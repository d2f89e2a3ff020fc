// SPDX-License-Identifier: MIT
// The rolling wheel in the real main window on Qt's offscreen platform:
// started through the real menu, ticks delivered through the timer's own
// dispatch, every step read from the client area's pixels.
#include "support/roll_model.h"
#include "support/window_test.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <algorithm>
#include <csignal>

namespace {

TEST_F(FormTest, TheWorkedRunAtClientWidth471) {
    StartAt(471);
    Roll();
    EXPECT_EQ(FrameNo, 1);
    EXPECT_EQ(RollX, 0);
    EXPECT_EQ(RollY, 0);
    EXPECT_EQ(WipeRect, Rect(20, 20, 130, 130));
    EXPECT_TRUE(Form1->TM1->Enabled());
    EXPECT_EQ(Px(21, 201), kFrame[1]);
    EXPECT_TRUE(Near(21, 320, kGreen));

    for (int t = 1; t <= 44; ++t) {
        timers.Tick();
        const RollAfter roll(t);
        ASSERT_EQ(FrameNo, roll.frameNo) << "tick " << t;
        ASSERT_EQ(RollX, roll.rollX);
        ASSERT_EQ(RollY, roll.rollY);
        ASSERT_EQ(WipeRect, roll.wipe);
        ASSERT_EQ(Px(roll.left, roll.top), kFrame[roll.frameNo]) << "tick " << t;
        if (t >= 2) {
            ASSERT_EQ(Px(8 * t + 5, 250 - 2 * t), kWindow) << "wiped at tick " << t;
        }
        // The ramp is drawn over the new frame.
        const int x = std::min(8 * t + 116, 450);
        ASSERT_TRUE(Near(x, 320 - (x - 20) / 4, kGreen)) << "tick " << t;
        ASSERT_EQ(Form1->TM1->Enabled(), t < 44) << "tick " << t;
    }
    EXPECT_EQ(Px(21, 201), kWindow);  // the start command's frame went at tick 2
    EXPECT_EQ(FrameNo, 3);
    EXPECT_EQ(RollX, 352);
    EXPECT_EQ(RollY, 88);
    EXPECT_EQ(WipeRect, Rect(364, 114, 484, 214));
    EXPECT_EQ(Px(372, 114), kFrame[3]);
    EXPECT_EQ(Px(470, 213), kFrame[3]);
    EXPECT_EQ(Px(371, 150), kWindow);
    EXPECT_TRUE(Near(20, 320, kGreen));
    EXPECT_TRUE(Near(451, 213, kGreen));
    EXPECT_EQ(Px(456, 216), kWindow);
    EXPECT_TRUE(timers.running.empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(FormTest, TheRunStopsWhereTheClientWidthSays) {
    WriteFrames();
    Start();
    const struct {
        int width, ticks;
    } rows[] = {{100, 1}, {132, 1}, {133, 2}, {140, 2}, {141, 3}, {200, 10}};
    for (const auto& row : rows) {
        SetClient(row.width, 400);
        Roll();
        EXPECT_EQ(TicksToStop(), row.ticks) << "width " << row.width;
    }
    SetClient(132, 400);
    Roll();
    timers.Tick();
    EXPECT_EQ(Px(28, 200), kFrame[2]);
}

TEST_F(FormTest, TheRampEndsAtTheClientWidthLess20) {
    StartAt(37);
    Roll();
    EXPECT_EQ(Form1->Canvas()->PenPos().X, 17);
    EXPECT_EQ(Form1->Canvas()->PenPos().Y, 320);  // q is 0, not -1
    for (int x = 17; x <= 20; ++x) EXPECT_TRUE(Near(x, 320, kGreen)) << x;
    SetClient(471, 400);
    Roll();
    EXPECT_EQ(Form1->Canvas()->PenPos().X, 451);
    EXPECT_EQ(Form1->Canvas()->PenPos().Y, 213);
}

TEST_F(FormTest, ResizingDuringARunMovesTheStop) {
    StartAt(471);
    Roll();
    for (int t = 0; t < 10; ++t) timers.Tick();
    SetClient(200, 400);  // 200 < 88 + 125: the next tick stops
    timers.Tick();
    EXPECT_FALSE(Form1->TM1->Enabled());
    EXPECT_EQ(RollX, 88);

    SetClient(471, 400);
    Roll();
    for (int t = 0; t < 40; ++t) timers.Tick();
    SetClient(600, 400);
    timers.Tick();
    EXPECT_TRUE(Near(580, 320 - (600 - 40) / 4, kGreen));  // the ramp to the new width
    EXPECT_EQ(41 + TicksToStop(), ::TicksToStop(600));
}

TEST_F(FormTest, CircleDuringARunTurnsTheFollowingRampsDarkRed) {
    StartAt(471);
    Roll();
    timers.Tick();
    Circle();
    timers.Tick();
    EXPECT_TRUE(Near(300, 250, kDarkRed));
    EXPECT_FALSE(Near(300, 250, kGreen));
    Roll();
    EXPECT_TRUE(Near(300, 250, kGreen));
}

TEST_F(FormTest, ASecondStartNeitherRestartsNorDelaysTheTimer) {
    StartAt(471);
    Roll();
    ASSERT_EQ(timers.running.size(), 1u);
    const int id = timers.running.begin()->first;
    for (int t = 0; t < 5; ++t) timers.Tick();
    EXPECT_EQ(Px(150, 250), kFrame[6]);
    Roll();
    EXPECT_EQ(timers.starts, 1);
    ASSERT_EQ(timers.running.size(), 1u);
    EXPECT_EQ(timers.running.begin()->first, id);
    EXPECT_EQ(RollX, 0);
    timers.Tick();  // fills what the interrupted run stored last
    EXPECT_EQ(Px(150, 250), kWindow);
    EXPECT_EQ(RollX, 8);
}

TEST_F(FormTest, ANewRunFirstWipesThePreviousRunsLastWheel) {
    StartAt(471);
    Roll();
    TicksToStop();
    Roll();
    EXPECT_EQ(Px(380, 120), kFrame[3]);
    timers.Tick();
    EXPECT_EQ(Px(380, 120), kWindow);
    EXPECT_EQ(Px(470, 213), kWindow);
}

TEST_F(FormTest, MinimisedTheRunGoesOnByTheRestoredWidth) {
    StartAt(200);
    Roll();
    Window()->showMinimized();
    Pump();
    EXPECT_EQ(Form1->ClientWidth(), 200);
    EXPECT_EQ(TicksToStop(), 10);
    EXPECT_EQ(RollX, 80);
}

TEST_F(FormTest, QuitDuringARunEndsWithNoTickAfterFormDestroy) {
    StartAt(471);
    Roll();
    timers.Tick();
    int destroys = 0;
    size_t timersAtDestroy = 99;
    TNotifyEvent formDestroy = Form1->OnDestroy;
    Form1->OnDestroy = [&](TObject* sender) {
        ++destroys;
        timersAtDestroy = timers.running.size();
        Form1->TM1->DeliverTick();  // a tick still queued must not run
        EXPECT_EQ(RollX, 8);
        formDestroy(sender);
    };
    Choose("Выход");
    EXPECT_TRUE(Application->Terminated());
    EXPECT_NE(WheelFrames[1], nullptr);  // the request only; the loop ends later
    Application->DestroyForms();
    EXPECT_EQ(destroys, 1);
    EXPECT_EQ(timersAtDestroy, 0u);
    EXPECT_EQ(WheelFrames[1], nullptr);
    EXPECT_TRUE(errors.empty());
}

TEST_F(FormTest, NoSystemTimerReportsAndLetsTheNextStartAskAgain) {
    StartAt(471);
    timers.exhausted = true;
    Roll();
    ASSERT_EQ(errors, std::vector<std::string>{"Not enough timers available"});
    EXPECT_EQ(Px(21, 201), kFrame[1]);  // the drawing before the failure stays
    EXPECT_FALSE(Form1->TM1->Enabled());
    timers.exhausted = false;
    Roll();
    EXPECT_TRUE(Form1->TM1->Enabled());
    timers.Tick();
    EXPECT_EQ(RollX, 8);
}

// Drawing fails at every tick: one box at a time, however many ticks come
// while it is open, no windows pile up, and once it is closed the next
// failure is boxed again.
TEST_F(FormTest, ATickThatFailsEveryTimeOpensOneBoxAtATime) {
    const struct { int ticksWhileOpen, rounds; } rows[] = {{5, 2}, {2000, 50}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.ticksWhileOpen);
        StartAt(471);
        Roll();
        Application->OnException = nullptr;
        const auto baseline = QApplication::topLevelWidgets().size();
        BoxWatcher watcher;
        int nested = 0;
        qsizetype mostWindows = 0;
        watcher.whileOpen = [&] {
            for (int i = 0; i < row.ticksWhileOpen; ++i, ++nested) {
                timers.Tick();  // fails again, the box still open
                mostWindows = std::max(mostWindows, QApplication::topLevelWidgets().size());
            }
        };
        Form1->DestroyHandle();  // no window: drawing fails
        timers.Tick();
        ASSERT_EQ(watcher.seen.size(), 1u);
        EXPECT_EQ(nested, row.ticksWhileOpen);
        EXPECT_EQ(watcher.seen[0].text, "Error creating window device context.");
        EXPECT_TRUE(Form1->TM1->Enabled());
        EXPECT_EQ(RollX, 0);                                             // the wipe failed first
        for (int round = 1; round < row.rounds; ++round) timers.Tick();  // each boxed anew
        EXPECT_EQ(watcher.seen.size(), size_t(row.rounds));
        EXPECT_LE(mostWindows, baseline + 1);
        Pump();
        EXPECT_LE(QApplication::topLevelWidgets().size(), baseline);
        EXPECT_TRUE(Form1->TM1->Enabled());
        End();
        Begin();
    }
}

// What ends a session reaches the program wherever it is: with the box of a
// failing tick open, the box closes unanswered, and the shutdown sequence
// then runs OnDestroy with every timer stopped, as after "Выход". Only
// Ctrl+C is kept, so that the process ends by it afterwards.
TEST_F(FormTest, SignalsAndTheSessionsQuitCloseTheOpenBoxAndEndLikeQuit) {
    const struct {
        const char* name;
        int signal;  // 0: the toolkit's quit, as the session manager sends it
        int endSignal;
    } cases[] = {{"SIGTERM", SIGTERM, 0},
                 {"SIGHUP", SIGHUP, 0},
                 {"session quit", 0, 0},
                 {"SIGINT", SIGINT, SIGINT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Application->EndSignal(), 0);
        StartAt(471);
        Roll();
        timers.Tick();
        Application->OnException = nullptr;
        int boxes = 0;
        bool answeredByHand = false;
        QTimer look;
        look.setInterval(5);
        QObject::connect(&look, &QTimer::timeout, [&] {
            QDialog* box = PartsOf(QApplication::activeModalWidget()).box;
            if (box == nullptr || box->property("seen").toBool()) return;
            box->setProperty("seen", true);
            ++boxes;
            if (c.signal != 0) {
                raise(c.signal);
            } else {
                QEvent quit(QEvent::Quit);
                QCoreApplication::sendEvent(qApp, &quit);
            }
            QTimer::singleShot(3000, box, [box, &answeredByHand] {
                answeredByHand = true;
                box->reject();
            });
        });
        look.start();
        Form1->DestroyHandle();  // no window: drawing fails, a box opens
        timers.Tick();
        look.stop();
        EXPECT_EQ(boxes, 1);
        EXPECT_FALSE(answeredByHand);
        EXPECT_TRUE(Application->Terminated());
        EXPECT_EQ(Application->EndSignal(), c.endSignal);

        int destroys = 0;
        size_t timersAtDestroy = 99;
        TNotifyEvent formDestroy = Form1->OnDestroy;
        Form1->OnDestroy = [&](TObject* sender) {
            ++destroys;
            timersAtDestroy = timers.running.size();
            formDestroy(sender);
        };
        Application->DestroyForms();
        EXPECT_EQ(destroys, 1);
        EXPECT_EQ(timersAtDestroy, 0u);
        EXPECT_EQ(WheelFrames[1], nullptr);
        End();
        Begin();
    }
}

}  // namespace
