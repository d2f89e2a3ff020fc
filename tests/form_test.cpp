// SPDX-License-Identifier: MIT
// The real main window on Qt's offscreen platform: commands chosen through
// the real menu actions, ticks delivered through the timer's own dispatch,
// results read from the client area's pixels.
#include "app/Unit1.h"

#include "platform/Surface.h"
#include "support/bmp_builder.h"
#include "support/form_fixture.h"
#include "support/roll_model.h"

#include "app/FrameFiles.h"

#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <sys/stat.h>

namespace {

constexpr TColor kWindow = 13421772;
constexpr TColor kDarkRed = 153;
constexpr TColor kGreen = 43520;
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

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

TEST_F(FormTest, StartsWithTheLayoutAndAllSixFrames) {
    WriteFrames();
    Start();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(Form1->Caption, "  Veltrano");
    EXPECT_EQ(Form1->Color(), kWindow);
    EXPECT_EQ(Form1->Canvas()->Brush.Color, kWindow);
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(Window()->frameGeometry(), QRect(382, 177, 479, 355));
    EXPECT_TRUE(Form1->Visible());
    EXPECT_FALSE(Form1->TM1->Enabled());
    EXPECT_EQ(Form1->TM1->Interval(), 100u);
    for (int k = 1; k <= 6; ++k) {
        ASSERT_NE(WheelFrames[k], nullptr);
        EXPECT_EQ(WheelFrames[k]->Width(), 100);
        EXPECT_EQ(WheelFrames[k]->Height(), 100);
        EXPECT_EQ(WheelFrames[k]->Pixels()[0] & 0xFFFFFF,
                  uint32_t((kFrame[k] & 0xFF) << 16 | (kFrame[k] & 0xFF00) | kFrame[k] >> 16));
    }
    EXPECT_EQ(WipeRect, Rect(20, 20, 130, 130));

    QMenuBar* bar = MenuBarOf(kCaption);
    ASSERT_NE(bar, nullptr);
    QStringList top, drop;
    for (QAction* a : bar->actions()) top << a->text();
    EXPECT_EQ(top, QStringList({"Действия", "Выход"}));
    EXPECT_EQ(bar->actions()[1]->menu(), nullptr);
    for (QAction* a : bar->actions()[0]->menu()->actions()) drop << a->text();
    EXPECT_EQ(drop, QStringList({"Круг", "Показать Круг[&1]", "Крутить круг"}));

    std::vector<TColor> shown = Snapshot();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), kWindow), std::ptrdiff_t(shown.size()));
}

TEST_F(FormTest, MissingK0IsBoxedBeforeTheWindowOpensAndLeavesAllFramesEmpty) {
    Application->OnException = nullptr;
    BoxWatcher watcher;
    bool windowShownDuringBox = true;
    watcher.whileOpen = [&] { windowShownDuringBox = Form1->Visible(); };
    Start();
    ASSERT_EQ(watcher.seen.size(), 1u);
    EXPECT_EQ(watcher.seen[0].text, "Cannot open file \"" + dir.Path().string() +
                                        "/K0.bmp\". No such file or directory.");
    EXPECT_EQ(watcher.seen[0].title, Application->Title);
    EXPECT_FALSE(windowShownDuringBox);
    for (int k = 1; k <= 6; ++k) {
        ASSERT_NE(WheelFrames[k], nullptr);
        EXPECT_TRUE(WheelFrames[k]->Empty());
    }
    EXPECT_EQ(WipeRect, TRect{});
    EXPECT_TRUE(Form1->Visible());
    EXPECT_EQ(MenuBarOf(kCaption)->actions().size(), 2);
    std::vector<TColor> before = Snapshot();
    Picture();
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(FormTest, AFailingLoadEndsTheLoadsAndAnEmptyFileDoesNot) {
    const struct {
        const char* file;
        bool missing;  // else of length 0
        int loaded;    // frames 1 to `loaded` hold pictures
        bool emptyError;
    } rows[] = {{"K45.bmp", true, 3, false}, {"K30.bmp", false, 6, true}};
    for (const auto& row : rows) {
        WriteFrames();
        if (row.missing) {
            std::filesystem::remove(row.file);
        } else {
            dir.Write(row.file, {});
        }
        errors.clear();
        Start();
        for (int k = 1; k <= 6; ++k) {
            bool expected = k <= row.loaded && !(kFrameFiles[k - 1] == std::string(row.file));
            EXPECT_EQ(!WheelFrames[k]->Empty(), expected) << row.file << " frame " << k;
        }
        if (row.missing) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], "Cannot open file \"" + dir.Path().string() + "/" + row.file +
                                     "\". No such file or directory");
            EXPECT_EQ(WipeRect, TRect{});
        } else {
            EXPECT_TRUE(errors.empty());
            EXPECT_EQ(WipeRect, Rect(20, 20, 130, 130));
        }
        Application->DestroyForms();  // releases all six, loaded or not
        for (int k = 1; k <= 6; ++k) EXPECT_EQ(WheelFrames[k], nullptr);
        EXPECT_TRUE(errors.size() <= 1);
        WipeRect = {};
    }
}

// Whatever "K0.bmp" is, start-up ends without hanging and with at most the
// one message, and the window then works.
TEST_F(FormTest, AHostileFirstFrameCostsAtMostOneMessage) {
    const std::string open = "Cannot open file \"" + dir.Path().string() + "/K0.bmp\". ";
    const struct {
        const char* kind;
        std::function<void()> make;
        std::string message;  // empty: none
        bool loads;
    } rows[] = {
        {"directory", [] { std::filesystem::create_directory("K0.bmp"); }, open + "Is a directory",
         false},
        {"FIFO", [] { ASSERT_EQ(mkfifo("K0.bmp", 0600), 0); }, open + "Illegal seek", false},
        {"link to a device", [] { std::filesystem::create_symlink("/dev/zero", "K0.bmp"); },
         open + "No such device", false},
        {"empty file", [this] { dir.Write("K0.bmp", {}); }, "", false},
        {"truncated file",
         [this] { dir.Write("K0.bmp", Cut(SolidBmp(100, 100, 0xFF), 54 + 15000)); }, "", true},
        {"2 GiB sparse file",
         [] { std::filesystem::resize_file("K0.bmp", std::uintmax_t{2} << 30); }, "", true},
    };
    for (const auto& row : rows) {
        WriteFrames();
        if (row.loads) {
            row.make();
        } else {
            std::filesystem::remove("K0.bmp");
            row.make();
        }
        errors.clear();
        Start();
        if (row.message.empty()) {
            EXPECT_TRUE(errors.empty()) << row.kind;
        } else {
            EXPECT_EQ(errors, std::vector<std::string>{row.message}) << row.kind;
        }
        EXPECT_EQ(!WheelFrames[1]->Empty(), row.loads) << row.kind;
        if (row.loads) {
            EXPECT_EQ(WheelFrames[1]->Width(), 100) << row.kind;
        }
        Circle();
        EXPECT_EQ(Px(20, 70), kDarkRed) << row.kind;
        Application->DestroyForms();
        std::filesystem::remove("K0.bmp");
        FrameNo = RollX = RollY = 0;
        WipeRect = {};
    }
}

TEST_F(FormTest, PressingOneInTheOpenDropDownShowsThePicture) {
    WriteFrames();
    Start();
    QMenu* menu = MenuAction(MenuBarOf(kCaption), kActions)->menu();
    menu->popup(Window()->mapToGlobal(QPoint(0, 0)));
    Pump();
    QTest::keyClick(menu, Qt::Key_1);
    Pump();
    EXPECT_EQ(Px(20, 20), kFrame[1]);
    EXPECT_EQ(Px(119, 119), kFrame[1]);
    EXPECT_EQ(Px(120, 120), kWindow);
}

// F10, like a lone Alt, lights the first menu-bar item; Down opens it, Return
// chooses its first command, Escape leaves the menu bar again.
TEST_F(FormTest, F10AndALoneAltTakeTheKeyboardIntoTheMenuBar) {
    WriteFrames();
    Start();
    QMenuBar* bar = MenuBarOf(kCaption);
    ASSERT_NE(bar, nullptr);
    QAction* actions = bar->actions()[0];
    QWindow* window = Window()->windowHandle();
    const auto key = [](QWindow* target, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyPress(target, k, m);
        QTest::keyRelease(target, k, k == Qt::Key_Alt ? Qt::NoModifier : m);
        Pump();
    };
    for (Qt::Key enter : {Qt::Key_F10, Qt::Key_Alt}) {
        SCOPED_TRACE(enter == Qt::Key_F10 ? "F10" : "Alt");
        key(window, enter, enter == Qt::Key_Alt ? Qt::AltModifier : Qt::NoModifier);
        EXPECT_EQ(bar->activeAction(), actions);
        EXPECT_EQ(QApplication::focusWidget(), bar);
        EXPECT_FALSE(actions->menu()->isVisible());
        key(window, Qt::Key_Down);
        ASSERT_TRUE(actions->menu()->isVisible());
        key(actions->menu()->windowHandle(), Qt::Key_Escape);  // closes the drop-down
        EXPECT_FALSE(actions->menu()->isVisible());
        key(window, Qt::Key_Escape);  // leaves the menu bar
        EXPECT_EQ(bar->activeAction(), nullptr);
        key(window, Qt::Key_Down);
        EXPECT_FALSE(actions->menu()->isVisible());
    }
    key(window, Qt::Key_F10);
    key(window, Qt::Key_F10);  // again: out of the menu bar
    EXPECT_EQ(bar->activeAction(), nullptr);
    key(window, Qt::Key_Down);
    EXPECT_FALSE(actions->menu()->isVisible());
    key(window, Qt::Key_F10);
    key(window, Qt::Key_Down);
    ASSERT_TRUE(actions->menu()->isVisible());
    key(actions->menu()->windowHandle(), Qt::Key_Return);  // "Круг"
    EXPECT_EQ(Px(20, 70), kDarkRed);
}

TEST_F(FormTest, CircleDrawsTwoDarkRedRingsTwoPixelsWide) {
    WriteFrames();
    Start();
    Circle();
    auto ring = [&](int x0, int x1) {
        std::vector<int> xs;
        for (int x = x0; x < x1; ++x)
            if (Px(x, 70) == kDarkRed) xs.push_back(x);
        return xs;
    };
    // Inside the bounding rectangles, whose right and bottom edges stay out.
    EXPECT_EQ(ring(0, 35), (std::vector<int>{20, 21}));
    EXPECT_EQ(ring(35, 70), (std::vector<int>{50, 51}));
    EXPECT_EQ(ring(70, 100), (std::vector<int>{88, 89}));
    EXPECT_EQ(ring(100, 140), (std::vector<int>{118, 119}));
    for (auto [x, y] : {std::pair{70, 70}, {35, 70}, {10, 70}, {70, 10}, {70, 35}})
        EXPECT_EQ(Px(x, y), kWindow) << x << "," << y;
    EXPECT_EQ(Form1->Canvas()->Pen.Color, kDarkRed);
    EXPECT_EQ(Form1->Canvas()->Pen.Width, 2);
    std::vector<TColor> once = Snapshot();
    Circle();
    EXPECT_EQ(Snapshot(), once);
}

TEST_F(FormTest, CircleAndPictureCoverEachOther) {
    WriteFrames(50);  // frame 1 covers (20, 20) to (69, 69) only
    Start();
    Picture();
    Circle();
    EXPECT_EQ(Px(70 - 10, 70 - 10), kWindow);  // inside the circle: filled over
    EXPECT_EQ(Px(21, 21), kFrame[1]);          // outside it: stays
    Picture();
    for (int y = 20; y < 70; ++y)
        for (int x = 20; x < 70; ++x) ASSERT_EQ(Px(x, y), kFrame[1]) << x << "," << y;
    EXPECT_TRUE(Near(119, 70, kDarkRed));  // the rings' right half stays
    EXPECT_TRUE(Near(89, 70, kDarkRed));
    EXPECT_TRUE(errors.empty());
}

TEST_F(FormTest, EmptyFrameOneDrawsNothing) {
    WriteFrames();
    dir.Write("K0.bmp", {});
    Start();
    Circle();
    std::vector<TColor> before = Snapshot();
    Picture();
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(errors.empty());
}

TEST_F(FormTest, ASmallClientAreaCutsTheRingsOff) {
    WriteFrames();
    Start();
    SetClient(60, 50);
    Circle();
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(Near(58, 21, kDarkRed));  // the top of the outer ring, cut at x 60
    EXPECT_EQ(Px(70, 70), -1);
}

TEST_F(FormTest, RepaintsLoseTheDrawing) {
    WriteFrames();
    Start();
    SetClient(300, 200);
    Circle();
    Picture();
    Window()->showMinimized();
    Pump();
    Window()->showNormal();
    Pump();
    std::vector<TColor> restored = Snapshot();
    EXPECT_EQ(std::count(restored.begin(), restored.end(), kWindow),
              std::ptrdiff_t(restored.size()));

    Picture();
    SetClient(400, 250);  // growing keeps the old part, the new part is empty
    EXPECT_EQ(Px(119, 119), kFrame[1]);
    EXPECT_EQ(Px(350, 220), kWindow);
    SetClient(60, 250);  // a shrink then a grow loses the strip cut off
    SetClient(400, 250);
    EXPECT_EQ(Px(59, 59), kFrame[1]);
    EXPECT_EQ(Px(60, 59), kWindow);
    EXPECT_EQ(Px(119, 119), kWindow);
}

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

TEST_F(FormTest, ATickThatFailsEveryTimeOpensOneBoxAtATime) {
    StartAt(471);
    Roll();
    Application->OnException = nullptr;
    BoxWatcher watcher;
    int nested = 0;
    watcher.whileOpen = [&] {
        for (int i = 0; i < 5; ++i, ++nested) timers.Tick();  // fail again, box still open
    };
    Form1->DestroyHandle();  // no window: drawing fails
    timers.Tick();
    ASSERT_EQ(watcher.seen.size(), 1u);
    EXPECT_EQ(nested, 5);
    EXPECT_EQ(watcher.seen[0].text, "Error creating window device context.");
    EXPECT_TRUE(Form1->TM1->Enabled());
    EXPECT_EQ(RollX, 0);  // the wipe failed first
    timers.Tick();        // the box was closed: the next failure is boxed
    EXPECT_EQ(watcher.seen.size(), 2u);
}

}  // namespace
