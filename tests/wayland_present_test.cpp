// SPDX-License-Identifier: MIT
// The Wayland presenter against a real compositor (weston headless with the
// pixman renderer, tests/support/in_weston.py): what it commits is what the
// compositor's screenshot then shows, beside the window it belongs to, and
// no buffer the compositor holds is ever written.
#include "platform/Surface.h"
#include "platform/toolkit/wayland/WaylandPresenter.h"
#include "support/presenter_drawing.h"

#include <qpa/qplatformnativeinterface.h>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr TColor kBackground = 13421772;
const QColor kWindowColour(255, 0, 255);  // nowhere in what the tests draw

// The window the presenter's surface sits in, all one colour.
class Parent final : public QRasterWindow {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(QPoint(0, 0), size()), kWindowColour);
        ++paints;
    }
};

class WaylandPresenterTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QGuiApplication::platformName().startsWith("wayland")) << "not on Wayland";
        window = std::make_unique<Parent>();
        window->resize(kWindowWidth, kWindowHeight);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
        presenter =
            TWaylandPresenter::Create(native->nativeResourceForIntegration("wl_display"),
                                      native->nativeResourceForIntegration("compositor"),
                                      native->nativeResourceForWindow("surface", window.get()));
        ASSERT_NE(presenter, nullptr);
        // In the window's surface, which holds the toolkit's decorations too.
        const QMargins m = window->frameMargins();
        presenter->Place(kX + m.left(), kY + m.top());
        // The place holds from the window's next commit.
        const int paints = window->paints;
        window->update();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->paints > paints; }));
        QTest::qWait(50);
    }
    void TearDown() override {
        presenter.reset();
        window.reset();
        // The compositor's answers to what went, taken before the next test
        // or the end: the protocol's objects are freed once it confirms them.
        QTest::qWait(100);
    }

    // The compositor's whole output once everything sent has been taken.
    QImage Screenshot() {
        presenter->Sync();
        QTemporaryDir dir;
        QProcess shooter;
        shooter.setWorkingDirectory(dir.path());
        shooter.start("weston-screenshooter", {});
        EXPECT_TRUE(shooter.waitForFinished(10000));
        const QStringList shots = QDir(dir.path()).entryList({"*.png"});
        if (shots.isEmpty()) return QImage();
        return QImage(dir.filePath(shots.first())).convertToFormat(QImage::Format_RGB32);
    }
    // Where the window's top-left pixel is on the output.
    static QPoint WindowOrigin(const QImage& shot) {
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixel(x, y) == kWindowColour.rgb()) return {x, y};
        return {-1, -1};
    }
    static QRgb Rgb(TColor c) { return qRgb(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF); }
    // Every pixel of the box, in surface coordinates, shows `expected`'s.
    static void ExpectShows(const QImage& shot, const TSurface& expected, const TRect& box,
                            const char* where) {
        const QPoint at = WindowOrigin(shot) + QPoint(kX, kY);
        ASSERT_GE(at.x(), kX) << "window not found";
        for (int y = box.Top; y < box.Bottom; ++y)
            for (int x = box.Left; x < box.Right; ++x)
                ASSERT_EQ(shot.pixel(at.x() + x, at.y() + y), Rgb(expected.Pixel(x, y)))
                    << where << " at " << x << "," << y;
    }
    static void Draw(TSurface& s) { DrawForPresenting(s); }
    // The bytes of each buffer the compositor holds, with its count of releases.
    struct Snapshot {
        std::vector<uint8_t> bytes;
        uint64_t releases;
    };
    static std::vector<Snapshot> Held(const TWaylandPresenter& p) {
        std::vector<Snapshot> held;
        for (const auto& b : p.Buffers()) {
            const size_t bytes = b.held ? size_t(b.width) * size_t(b.height) * 4 : 0;
            held.push_back({std::vector<uint8_t>(b.bits, b.bits + bytes), b.releases});
        }
        return held;
    }

    static constexpr int kX = 10, kY = 20, kWidth = 160, kHeight = 120;
    static constexpr int kWindowWidth = 300, kWindowHeight = 220;
    std::unique_ptr<Parent> window;
    std::unique_ptr<TWaylandPresenter> presenter;
};

TEST_F(WaylandPresenterTest, PutsLandWhereTheyShouldAndNothingElseChanges) {
    TSurface s(kWidth, kHeight, kBackground);
    presenter->Put(s, Rect(0, 0, kWidth, kHeight));
    presenter->Flush();
    QImage shot = Screenshot();
    ExpectShows(shot, s, Rect(0, 0, kWidth, kHeight), "background");
    const QPoint origin = WindowOrigin(shot);
    EXPECT_EQ(shot.pixel(origin + QPoint(kX + kWidth, kY)), kWindowColour.rgb()) << "right of it";
    EXPECT_EQ(shot.pixel(origin + QPoint(kX, kY + kHeight)), kWindowColour.rgb()) << "below it";

    TSurface before(kWidth, kHeight, kBackground);
    Draw(s);
    presenter->Put(s, Rect(20, 15, 65, 62));
    presenter->Put(s, Rect(100, 50, 500, 500));  // cut to the surface
    presenter->Put(s, Rect(30, 30, 30, 40));     // empty
    presenter->Flush();
    shot = Screenshot();
    ExpectShows(shot, s, Rect(20, 15, 65, 62), "the box");
    ExpectShows(shot, s, Rect(100, 50, kWidth, kHeight), "the cut box");
    // Drawn but not put: still what was shown before, in both buffers' turn.
    ExpectShows(shot, before, Rect(10, 10, 20, 15), "outside the boxes");
    ExpectShows(shot, before, Rect(65, 40, 80, 60), "outside the boxes");
    s.FillRect({0x00FF00, bsSolid}, Rect(140, 5, 150, 15));
    presenter->Put(s, Rect(140, 5, 150, 15));
    presenter->Flush();
    shot = Screenshot();
    ExpectShows(shot, before, Rect(10, 10, 20, 15), "outside the boxes, next buffer");
    ExpectShows(shot, s, Rect(20, 15, 65, 62), "the first box, next buffer");
    ExpectShows(shot, s, Rect(140, 5, 150, 15), "the second box");
}

TEST_F(WaylandPresenterTest, HeldBuffersAreNeverWrittenAndTheLastPictureShows) {
    TSurface s(kWidth, kHeight, kBackground);
    int flushesWithAHeldBuffer = 0;
    for (int i = 0; i < 60; ++i) {  // faster than the compositor gives buffers back
        const TRect box =
            Rect(i * 2 % kWidth, i * 3 % kHeight, i * 2 % kWidth + 40, i * 3 % kHeight + 30);
        s.FillRect({TColor(0x101010 * (i % 15 + 1)), bsSolid}, box);
        presenter->Put(s, box);
        const auto held = Held(*presenter);
        presenter->Flush();
        const auto after = presenter->Buffers();
        for (size_t b = 0; b < held.size(); ++b) {
            if (held[b].bytes.empty()) continue;
            ASSERT_LT(b, after.size());
            if (after[b].releases != held[b].releases) continue;  // given back meanwhile
            ++flushesWithAHeldBuffer;
            ASSERT_EQ(std::memcmp(after[b].bits, held[b].bytes.data(), held[b].bytes.size()), 0)
                << "held buffer " << b << " written at flush " << i;
        }
        if (i % 20 == 19) presenter->Sync();
    }
    EXPECT_GT(flushesWithAHeldBuffer, 0);
    EXPECT_LE(presenter->Buffers().size(), 3u);
    // What was still queued shows once a buffer comes back.
    presenter->Sync();
    presenter->Flush();
    EXPECT_FALSE(presenter->Pending());
    ExpectShows(Screenshot(), s, Rect(0, 0, kWidth, kHeight), "the last picture");
}

TEST_F(WaylandPresenterTest, ResizedTheSurfaceShowsAtItsNewSizeOnly) {
    TSurface s(kWidth, kHeight, kBackground);
    Draw(s);
    presenter->Put(s, Rect(0, 0, kWidth, kHeight));
    presenter->Flush();
    struct Case {
        int width, height;
    };
    for (const Case c : {Case{kWidth + 60, kHeight + 40}, Case{90, 70}, Case{kWidth, 30}}) {
        s.Resize(c.width, c.height);
        // Only a corner put: the new size is new everywhere all the same.
        presenter->Put(s, Rect(0, 0, 5, 5));
        presenter->Flush();
        const QImage shot = Screenshot();
        ExpectShows(shot, s, Rect(0, 0, c.width, c.height), "resized");
        const QPoint origin = WindowOrigin(shot);
        EXPECT_EQ(shot.pixel(origin + QPoint(kX + c.width, kY + 2)), kWindowColour.rgb())
            << c.width << "x" << c.height << ": right of it";
        EXPECT_EQ(shot.pixel(origin + QPoint(kX + 2, kY + c.height)), kWindowColour.rgb())
            << c.width << "x" << c.height << ": below it";
    }
    // No pixels at all: the subsurface shows nothing.
    s.Resize(0, 0);
    presenter->Put(s, Rect(0, 0, 5, 5));
    presenter->Flush();
    const QImage shot = Screenshot();
    const QPoint origin = WindowOrigin(shot);
    EXPECT_EQ(origin, WindowOrigin(shot));
    EXPECT_EQ(shot.pixel(origin + QPoint(kX + 3, kY + 3)), kWindowColour.rgb());
}

TEST_F(WaylandPresenterTest, ResizesFasterThanTheCompositorHoldAtMostThreeBuffers) {
    TSurface s(kWidth, kHeight, kBackground);
    size_t most = 0;
    for (int i = 0; i < 60; ++i) {  // a new size at every flush, no wait for the compositor
        s.Resize(kWidth - i % 30, kHeight - i % 20);
        Draw(s);
        presenter->Put(s, Rect(0, 0, s.Width(), s.Height()));
        presenter->Flush();
        most = std::max(most, presenter->Buffers().size());
    }
    EXPECT_LE(most, 3u) << "buffers alive at once, those of earlier sizes the compositor holds too";
    // What could not be shown meanwhile shows once a buffer comes back.
    for (int i = 0; i < 3 && presenter->Pending(); ++i) {
        presenter->Sync();
        presenter->Flush();
    }
    EXPECT_FALSE(presenter->Pending());
    ExpectShows(Screenshot(), s, Rect(0, 0, s.Width(), s.Height()), "the last size");
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
