// SPDX-License-Identifier: MIT
// The real main window on Qt's offscreen platform: commands chosen through
// the real menu actions, ticks delivered through the timer's own dispatch,
// results read from the client area's pixels.
#include "app/Unit1.h"

#include "support/menu_table.h"
#include "support/window_test.h"

#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <sys/stat.h>

namespace {

// Keeps the first `size` bytes. The vector comes by value, so the caller's copy stays whole.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

TEST_F(FormTest, StartsWithTheLayoutAndAllSixFrames) {
    // The files must be there before Start, which loads them as the form is created.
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
        // A TColor has red in its low byte and a pixel has blue there, so the outer bytes are
        // swapped: 0x332211 is expected as 0x112233.
        EXPECT_EQ(WheelFrames[k]->Pixels()[0] & 0xFFFFFF,
                  uint32_t((kFrame[k] & 0xFF) << 16 | (kFrame[k] & 0xFF00) | kFrame[k] >> 16));
    }
    EXPECT_EQ(WipeRect, Rect(20, 20, 130, 130));

    QMenuBar* bar = MenuBarOf(kCaption);
    ASSERT_NE(bar, nullptr);
    const auto table = MenuTable();
    // Asserted, not just expected, because the loop below indexes the bar's actions by the table's
    // length.
    ASSERT_EQ(bar->actions().size(), qsizetype(table.size())) << "the menu table " << kMenuTable;
    for (size_t i = 0; i < table.size(); ++i) {
        QAction* a = bar->actions()[qsizetype(i)];
        EXPECT_EQ(a->text(), table[i].first) << "the menu table " << kMenuTable;
        // An item without a drop-down must have an empty list in the table, and one with a
        // drop-down a list that is not empty.
        EXPECT_EQ(a->menu() == nullptr, table[i].second.isEmpty())
            << "the menu table " << kMenuTable;
        QStringList drop;
        if (a->menu() != nullptr)
            for (QAction* sub : a->menu()->actions()) drop << sub->text();
        EXPECT_EQ(drop, table[i].second) << "the menu table " << kMenuTable;
    }

    std::vector<TColor> shown = Snapshot();
    // Loading the frames draws nothing: the whole client area is still background.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), kWindow), std::ptrdiff_t(shown.size()));
}

TEST_F(FormTest, MissingK0IsBoxedBeforeTheWindowOpensAndLeavesAllFramesEmpty) {
    // With no handler set, the failed load is reported in a message box, which the watcher
    // records, instead of reaching the fixture's list of errors.
    Application->OnException = nullptr;
    BoxWatcher watcher;
    // Starts as true so that the check below fails if the callback never runs.
    bool windowShownDuringBox = true;
    watcher.whileOpen = [&] { windowShownDuringBox = Form1->Visible(); };
    Start();
    ASSERT_EQ(watcher.seen.size(), 1u);
    // The box ends the message with a full stop; the same message handed to the exception handler
    // has none.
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
    // With frame 1 empty, choosing the picture must leave the window as it was and raise no
    // further trouble.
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
    // Each row starts the application afresh in the same process, so files, errors, forms and
    // globals are all put back by hand around it.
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
            // Frames count from 1 and the file names from 0. Without K45.bmp, frames 1 to 3 hold
            // pictures and the rest are empty; with K30.bmp empty, only frame 3 is, and the loads
            // go on after it.
            bool expected = k <= row.loaded && !(kFrameFiles[k - 1] == std::string(row.file));
            EXPECT_EQ(!WheelFrames[k]->Empty(), expected) << row.file << " frame " << k;
        }
        if (row.missing) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], "Cannot open file \"" + dir.Path().string() + "/" + row.file +
                                     "\". No such file or directory");
            // The rectangle is set only when the loads run to their end, so a load that fails
            // leaves it empty.
            EXPECT_EQ(WipeRect, TRect{});
        } else {
            EXPECT_TRUE(errors.empty());
            EXPECT_EQ(WipeRect, Rect(20, 20, 130, 130));
        }
        // Must come before the next Start, and has to set the pointers of empty frames to null as
        // well as those of loaded ones.
        Application->DestroyForms();  // releases all six, loaded or not
        for (int k = 1; k <= 6; ++k) EXPECT_EQ(WheelFrames[k], nullptr);
        EXPECT_TRUE(errors.size() <= 1);
        // A global that outlives the form; left set, it could hide a start that fails to set it or
        // wrongly keeps it.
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
        // Rows that load write over or lengthen the good file just written. For the others the
        // name must be free first, since a directory, FIFO or link cannot be created over an
        // existing file.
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
            // Comparing the whole list checks the count too: exactly one message, with this text.
            EXPECT_EQ(errors, std::vector<std::string>{row.message}) << row.kind;
        }
        EXPECT_EQ(!WheelFrames[1]->Empty(), row.loads) << row.kind;
        if (row.loads) {
            EXPECT_EQ(WheelFrames[1]->Width(), 100) << row.kind;
        }
        // Drawing the rings shows that the window still obeys commands after the odd file.
        Circle();
        EXPECT_EQ(Px(20, 70), kDarkRed) << row.kind;
        Application->DestroyForms();
        // Removes the directory, FIFO or link itself, not what a link points to, so that the next
        // row can write a plain file under the name.
        std::filesystem::remove("K0.bmp");
        // These globals keep their values when the form is destroyed, and would carry one row's
        // state into the next.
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
    // The key goes to the open menu, not to the window, so it is the drop-down that has to match
    // the digit to its command.
    QTest::keyClick(menu, Qt::Key_1);
    Pump();
    EXPECT_EQ(Px(20, 20), kFrame[1]);
    // Frame 1 is 100 pixels square with its corner at (20, 20): its last pixel is (119, 119), and
    // (120, 120) is background again.
    EXPECT_EQ(Px(119, 119), kFrame[1]);
    EXPECT_EQ(Px(120, 120), kWindow);
}

// F10 opens the first drop-down, as in GNOME's and KDE's programs; a lone
// Alt lights the first menu-bar item, and Down opens it. In the drop-down
// Down lights its first command; Escape closes it and leaves the bar lit,
// Escape again leaves the bar; F10 leaves it from every step at once, and
// opens the first drop-down though the pointer lights another item.
TEST_F(FormTest, F10AndALoneAltTakeTheKeyboardIntoTheMenuBar) {
    WriteFrames();
    Start();
    QMenuBar* bar = MenuBarOf(kCaption);
    ASSERT_NE(bar, nullptr);
    QAction* actions = bar->actions()[0];
    QMenu* menu = actions->menu();
    QWindow* window = Window()->windowHandle();
    const auto key = [](QWindow* target, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyPress(target, k, m);
        QTest::keyRelease(target, k, k == Qt::Key_Alt ? Qt::NoModifier : m);
        Pump();
    };
    // Where a user's key goes: to the drop-down while it is open.
    const auto press = [&](Qt::Key k) {
        key(menu->isVisible() ? menu->windowHandle() : window, k);
    };
    const auto out = [&] {
        EXPECT_EQ(bar->activeAction(), nullptr);
        EXPECT_FALSE(menu->isVisible());
        press(Qt::Key_Down);
        EXPECT_FALSE(menu->isVisible()) << "Down, out of the menu bar";
    };
    struct Entry {
        const char* name = "";
        Qt::Key key = Qt::Key_unknown;
        Qt::KeyboardModifiers modifiers;
        bool opens = false;
    };
    for (const Entry& entry : {Entry{"F10", Qt::Key_F10, Qt::NoModifier, true},
                               Entry{"Alt", Qt::Key_Alt, Qt::AltModifier, false}}) {
        SCOPED_TRACE(entry.name);
        key(window, entry.key, entry.modifiers);
        EXPECT_EQ(bar->activeAction(), actions);
        EXPECT_EQ(menu->isVisible(), entry.opens);
        if (!entry.opens) {
            EXPECT_EQ(QApplication::focusWidget(), bar);
            press(Qt::Key_Down);
        }
        ASSERT_TRUE(menu->isVisible());
        if (entry.opens) {
            press(Qt::Key_Down);
            ASSERT_FALSE(menu->actions().isEmpty());
            EXPECT_EQ(menu->activeAction(), menu->actions()[0]) << "Down, in the drop-down";
        }
        press(Qt::Key_Escape);  // closes the drop-down
        EXPECT_FALSE(menu->isVisible());
        EXPECT_EQ(bar->activeAction(), actions);
        press(Qt::Key_Escape);  // leaves the menu bar
        out();
    }
    // F10 again leaves: from the open drop-down, from the lit bar.
    for (const bool closedFirst : {false, true}) {
        SCOPED_TRACE(closedFirst ? "F10 on the lit bar" : "F10 in the open drop-down");
        press(Qt::Key_F10);
        ASSERT_TRUE(menu->isVisible());
        if (closedFirst) press(Qt::Key_Escape);
        EXPECT_EQ(bar->activeAction(), actions);
        press(Qt::Key_F10);
        out();
    }
    // An item lit under the pointer is no use of the bar: F10 opens the first.
    QTest::mouseMove(window, bar->mapTo(Window(), bar->actionGeometry(bar->actions()[1]).center()));
    Pump();
    ASSERT_EQ(bar->activeAction(), bar->actions()[1]) << "lit under the pointer";
    press(Qt::Key_F10);
    EXPECT_EQ(bar->activeAction(), actions);
    ASSERT_TRUE(menu->isVisible());
    press(Qt::Key_Down);
    press(Qt::Key_Return);  // "Круг"
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(Px(20, 70), kDarkRed);
}

TEST_F(FormTest, CircleDrawsTwoDarkRedRingsTwoPixelsWide) {
    WriteFrames();
    Start();
    Circle();
    // Collects the dark red columns from x0 up to but not including x1 on row 70, which runs
    // through the rings' centre, so that each call catches one edge of one ring.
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
    // The centre, points between the rings and points outside both: all background, so neither the
    // fill nor the pen strays.
    for (auto [x, y] : {std::pair{70, 70}, {35, 70}, {10, 70}, {70, 10}, {70, 35}})
        EXPECT_EQ(Px(x, y), kWindow) << x << "," << y;
    EXPECT_EQ(Form1->Canvas()->Pen.Color, kDarkRed);
    EXPECT_EQ(Form1->Canvas()->Pen.Width, 2);
    // Drawing the rings a second time must change no pixel.
    std::vector<TColor> once = Snapshot();
    Circle();
    EXPECT_EQ(Snapshot(), once);
}

TEST_F(FormTest, CircleAndPictureCoverEachOther) {
    WriteFrames(50);  // frame 1 covers (20, 20) to (69, 69) only
    Start();
    Picture();
    Circle();
    // (60, 60) is about 14 pixels from the centre (70, 70), within the inner ring's radius of 20.
    // (21, 21) is about 69 away, beyond the outer radius of 50.
    EXPECT_EQ(Px(70 - 10, 70 - 10), kWindow);  // inside the circle: filled over
    EXPECT_EQ(Px(21, 21), kFrame[1]);          // outside it: stays
    // Drawn again, the picture hides the part of the rings it covers: the last drawing wins,
    // whichever command it was.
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
    // The rings are drawn first so that a picture command that erased or filled anything would
    // show against them.
    Circle();
    std::vector<TColor> before = Snapshot();
    Picture();
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(errors.empty());
}

TEST_F(FormTest, ASmallClientAreaCutsTheRingsOff) {
    WriteFrames();
    Start();
    // Smaller than the rings need: the client area ends at x 60 and y 50, short of their centre at
    // (70, 70).
    SetClient(60, 50);
    Circle();
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(Near(58, 21, kDarkRed));  // the top of the outer ring, cut at x 60
    // A point outside the client area reads as -1, which confirms that the window really is that
    // small.
    EXPECT_EQ(Px(70, 70), -1);
}

TEST_F(FormTest, RepaintsLoseTheDrawing) {
    WriteFrames();
    Start();
    SetClient(300, 200);
    Circle();
    Picture();
    // Minimising and restoring makes the window paint itself again, and that gives bare
    // background, as the drawing is not kept anywhere to be repeated.
    Window()->showMinimized();
    Pump();
    Window()->showNormal();
    Pump();
    std::vector<TColor> restored = Snapshot();
    EXPECT_EQ(std::count(restored.begin(), restored.end(), kWindow),
              std::ptrdiff_t(restored.size()));

    // Drawn afresh, since the restore above wiped the window.
    Picture();
    SetClient(400, 250);  // growing keeps the old part, the new part is empty
    EXPECT_EQ(Px(119, 119), kFrame[1]);
    EXPECT_EQ(Px(350, 220), kWindow);
    SetClient(60, 250);  // a shrink then a grow loses the strip cut off
    SetClient(400, 250);
    // Column 59 survived the narrow width of 60. Column 60 was cut off, and comes back as
    // background when the window grows.
    EXPECT_EQ(Px(59, 59), kFrame[1]);
    EXPECT_EQ(Px(60, 59), kWindow);
    EXPECT_EQ(Px(119, 119), kWindow);
}

}  // namespace
