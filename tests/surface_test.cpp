// SPDX-License-Identifier: MIT
// The drawing surface's own pixel writing and the memory it can live in.
#include "platform/Surface.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr TColor kBackground = 13421772;

uint32_t Word(const TSurface& s, int x, int y) {
    uint32_t w = 0;
    std::memcpy(&w, s.Bits() + size_t(s.BytesPerLine()) * size_t(y) + size_t(x) * 4, 4);
    return w;
}

TEST(SurfacePixels, AFillCoversExactlyTheRectangleCutToTheSurface) {
    const TRect rows[] = {
        Rect(10, 5, 30, 25),   Rect(-5, -5, 3, 2),  Rect(45, 35, 80, 90),
        Rect(-10, 20, 60, 21), Rect(0, 0, 50, 40),  Rect(20, 10, 20, 30),
        Rect(30, 30, 10, 10),  Rect(60, 0, 70, 40), Rect(-20, -20, -1, -1),
    };
    const TBrush red{0x0000FF, bsSolid};
    for (const TRect& r : rows) {
        TSurface s(50, 40, kBackground);
        s.FillRect(red, r);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 50; ++x) {
                const bool inside = x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
                ASSERT_EQ(s.Pixel(x, y), inside ? 0x0000FF : kBackground)
                    << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom << " at " << x
                    << "," << y;
                ASSERT_EQ(Word(s, x, y), inside ? 0xFFFF0000u : 0xFFCCCCCCu);
            }
    }
}

TEST(SurfacePixels, DrawsClippedAndReportsOnlyTheChangedRectangle) {
    TSurface surface(50, 40, 13421772);
    std::vector<TRect> changed;
    surface.OnChanged = [&](const TRect& r) { changed.push_back(r); };
    TBrush red{0x0000FF, bsSolid};
    surface.FillRect(red, Rect(40, 30, 80, 90));
    surface.FillRect(red, Rect(0, 0, 0, 0));
    EXPECT_EQ(surface.Pixel(49, 39), 0x0000FF);
    EXPECT_EQ(surface.Pixel(39, 39), 13421772);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], Rect(40, 30, 50, 40));

    const uint32_t picture[4] = {0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00};
    surface.Copy(-1, -1, 2, 2, picture);
    EXPECT_EQ(surface.Pixel(0, 0), 0x00FF00);
    EXPECT_EQ(surface.Pixel(1, 1), 13421772);
    EXPECT_EQ(changed.back(), Rect(0, 0, 1, 1));

    surface.Resize(60, 40);  // growing keeps the old part
    EXPECT_EQ(surface.Pixel(49, 39), 0x0000FF);
    EXPECT_EQ(surface.Pixel(55, 39), 13421772);
    surface.Resize(45, 40);
    surface.Resize(60, 40);  // what the shrink cut off is gone
    EXPECT_EQ(surface.Pixel(47, 39), 13421772);
    EXPECT_EQ(surface.Pixel(44, 39), 0x0000FF);
}

TEST(SurfacePixels, ALineReportsOnlyThePiecesItChanged) {
    TSurface surface(471, 330, 13421772);
    uint64_t reported = 0;
    std::vector<TRect> changed;
    surface.OnChanged = [&](const TRect& r) { changed.push_back(r); };
    TPen green{43520, 2, psSolid, pmCopy};
    surface.Line(green, {20, 320}, {451, 213});
    for (const TRect& r : changed) {
        reported += uint64_t(r.Right - r.Left) * uint64_t(r.Bottom - r.Top);
        // Every green pixel lies in a reported rectangle.
    }
    EXPECT_LT(reported, 431u * 107u / 4);  // far less than the bounding box
    for (int x = 20; x <= 451; ++x) {
        int y = 320 - (x - 20) / 4;
        bool covered = false;
        for (const TRect& r : changed)
            covered = covered || (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom);
        ASSERT_TRUE(covered) << x << "," << y;
    }
    changed.clear();
    surface.Line(green, {20, 320}, {451, 213});  // over itself: nothing changes
    EXPECT_TRUE(changed.empty());
    TBrush window{13421772, bsSolid};
    surface.FillRect(window, Rect(100, 200, 220, 300));
    changed.clear();
    surface.Line(green, {20, 320}, {451, 213});  // only where the fill erased it
    ASSERT_FALSE(changed.empty());
    for (const TRect& r : changed) {
        EXPECT_LT(r.Left, 220 + 32);
        EXPECT_GT(r.Right, 100 - 32);
    }
}

// Pixels a picture's file never reached may come as the all-zero word.
TEST(SurfacePixels, ACopyIsOpaqueWhateverThePicturesTopByteHolds) {
    TSurface s(4, 2, kBackground);
    const uint32_t picture[6] = {0x00000000, 0x00123456, 0x80FFFFFF, 0xFF00FF00, 0x01000001, 0};
    s.Copy(1, 0, 3, 2, picture);
    const uint32_t expected[2][4] = {{0xFFCCCCCC, 0xFF000000, 0xFF123456, 0xFFFFFFFF},
                                     {0xFFCCCCCC, 0xFF00FF00, 0xFF000001, 0xFF000000}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Word(s, x, y), expected[y][x]) << x << "," << y;
    EXPECT_EQ(s.Pixel(1, 0), 0);
    EXPECT_EQ(s.Pixel(2, 0), 0x563412);
}

// A fill is written only where the picture copied next does not cover it:
// whatever the two overlap like, the pixels end as the fill and then the
// picture written in turn. The surface starts as noise, so that any pixel
// of the fill left unwritten shows.
TEST(SurfacePixels, AFillThenAPictureEndAsWrittenInTurn) {
    constexpr int kW = 60, kH = 50;
    struct Case {
        TRect fill;
        int x = 0, y = 0, w = 0, h = 0;  // the picture
    };
    const Case cases[] = {
        {Rect(10, 10, 40, 35), 18, 10, 20, 25},   // inside, as the wheel's next frame
        {Rect(10, 10, 40, 35), 15, 15, 10, 10},   // inside, all four bands left
        {Rect(10, 10, 40, 35), 5, 5, 50, 40},     // over all of it
        {Rect(10, 10, 40, 35), 0, 0, 8, 8},       // apart
        {Rect(10, 10, 40, 35), 30, 20, 20, 25},   // over its right and bottom edges
        {Rect(10, 10, 40, 35), 2, 2, 15, 12},     // over its top-left corner
        {Rect(10, 10, 40, 35), 20, 0, 5, 50},     // a column through it
        {Rect(10, 10, 40, 35), 0, 20, 60, 3},     // a row through it
        {Rect(-5, -5, 70, 60), -10, 40, 30, 30},  // both cut by the surface's edges
        {Rect(10, 10, 40, 35), 40, 10, 10, 25},   // touching it on the right
    };
    for (const Case& c : cases) {
        TSurface s(kW, kH, kBackground);
        std::vector<uint32_t> noise(size_t(kW) * kH), picture(size_t(c.w) * size_t(c.h));
        for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint32_t(i * 2654435761u) >> 8;
        for (size_t i = 0; i < picture.size(); ++i) picture[i] = 0x010000u * uint32_t(i % 200 + 1);
        s.Copy(0, 0, kW, kH, noise.data());
        s.FillRect({0x00FF00, bsSolid}, c.fill);
        s.Copy(c.x, c.y, c.w, c.h, picture.data());
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                uint32_t expected = noise[size_t(y) * kW + size_t(x)] | 0xFF000000u;
                if (x >= c.fill.Left && x < c.fill.Right && y >= c.fill.Top && y < c.fill.Bottom)
                    expected = 0xFF00FF00u;
                if (x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h)
                    expected =
                        picture[size_t(y - c.y) * size_t(c.w) + size_t(x - c.x)] | 0xFF000000u;
                ASSERT_EQ(Word(s, x, y), expected)
                    << "fill " << c.fill.Left << "," << c.fill.Top << " picture " << c.x << ","
                    << c.y << " at " << x << "," << y;
            }
    }
}

// Whatever follows a fill, the pixels are those of the fill written at once.
TEST(SurfacePixels, AFillHeldBackEndsAsOneWrittenAtOnce) {
    using Step = void (*)(TSurface&);
    const Step steps[] = {
        [](TSurface& s) {
            s.Line({43520, 2, psSolid, pmCopy}, {0, 45}, {59, 5});
        },
        [](TSurface& s) {
            s.Ellipse({153, 2, psSolid, pmCopy}, {0xFFFFFF, bsSolid}, Rect(5, 5, 45, 40));
        },
        [](TSurface& s) {
            s.FillRect({0x0000FF, bsSolid}, Rect(20, 20, 50, 45));
        },
        [](TSurface& s) { s.Resize(70, 30); },
        [](TSurface& s) { s.Resize(40, 60); },
        [](TSurface& s) { s.Copy(5, 5, 0, 10, nullptr); },
        [](TSurface& s) { s.Clear(); },
        [](TSurface&) {},
    };
    int n = 0;
    for (Step step : steps) {
        TSurface held(60, 50, kBackground), atOnce(60, 50, kBackground);
        for (TSurface* s : {&held, &atOnce}) {
            s->FillRect({0x00FF00, bsSolid}, Rect(10, 10, 40, 35));
            if (s == &atOnce) s->Settle();
            step(*s);
        }
        ASSERT_EQ(held.Width(), atOnce.Width());
        ASSERT_EQ(held.Height(), atOnce.Height());
        for (int y = 0; y < held.Height(); ++y)
            for (int x = 0; x < held.Width(); ++x)
                ASSERT_EQ(Word(held, x, y), Word(atOnce, x, y))
                    << "step " << n << " at " << x << "," << y;
        ++n;
    }
}

// The pixels the surface writes itself are those a painter would write.
TEST(SurfacePixels, AFillAndALineMatchWhatAPainterDraws) {
    TSurface s(120, 90, kBackground);
    s.FillRect({0x123456, bsSolid}, Rect(7, 9, 61, 44));
    s.Line({43520, 2, psSolid, pmCopy}, {5, 80}, {110, 20});
    s.Line({153, 1, psSolid, pmCopy}, {100, 3}, {10, 70});
    QImage painted(120, 90, QImage::Format_RGB32);
    painted.fill(QColor(204, 204, 204));
    {
        QPainter p(&painted);
        p.fillRect(QRect(7, 9, 54, 35), QColor(0x56, 0x34, 0x12));
        p.setPen(QPen(QColor(0, 170, 0), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(5.5, 80.5), QPointF(110.5, 20.5));
        p.setPen(QPen(QColor(153, 0, 0), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(100.5, 3.5), QPointF(10.5, 70.5));
    }
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x)
            ASSERT_EQ(Word(s, x, y), painted.pixel(x, y)) << x << "," << y;
}

// Memory lent by a presenter: handed out per size, given back when left.
class Lender {
public:
    struct Block final : TSurface::Memory {
        // Sizes past `held` pixels get memory in name only, as memory mapped
        // but never touched would be.
        Block(Lender& lender, int32_t w, int32_t h)
            : owner(lender), bytes(std::min<size_t>(size_t(w) * size_t(h), held) * 4) {
            ++owner.live;
        }
        ~Block() override { --owner.live; }
        uint8_t* Bits() override { return bytes.data(); }
        Lender& owner;
        std::vector<uint8_t> bytes;
    };
    TSurface::Lender Function() {
        return [this](int32_t w, int32_t h) -> std::unique_ptr<TSurface::Memory> {
            asked.push_back({w, h});
            if (refuse) return nullptr;
            return std::make_unique<Block>(*this, w, h);
        };
    }
    std::vector<TPoint> asked;
    int live = 0;
    bool refuse = false;
    static constexpr size_t held = size_t(1) << 24;
};

std::vector<TColor> Snapshot(const TSurface& s) {
    std::vector<TColor> all;
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) all.push_back(s.Pixel(x, y));
    return all;
}

TEST(SurfaceMemory, MovesIntoLentMemoryKeepingItsPixelsAndGivesItBack) {
    Lender lender;
    {
        TSurface s(60, 50, kBackground);
        s.FillRect({0x0000FF, bsSolid}, Rect(10, 10, 40, 30));
        s.Ellipse({153, 2, psSolid, pmCopy}, {kBackground, bsSolid}, Rect(35, 25, 58, 48));
        const std::vector<TColor> drawn = Snapshot(s);

        s.SetLender(lender.Function());
        ASSERT_EQ(lender.asked.size(), 1u);
        EXPECT_EQ(lender.asked[0], (TPoint{60, 50}));
        ASSERT_NE(s.LentMemory(), nullptr);
        EXPECT_EQ(s.Bits(), const_cast<TSurface::Memory*>(s.LentMemory())->Bits());
        EXPECT_EQ(s.BytesPerLine(), 60 * 4);
        EXPECT_EQ(Snapshot(s), drawn);

        s.Resize(80, 50);  // a new size, new memory: the old is given back
        EXPECT_EQ(lender.asked.back(), (TPoint{80, 50}));
        EXPECT_EQ(lender.live, 1);
        EXPECT_EQ(s.Pixel(20, 20), 0x0000FF);
        EXPECT_EQ(s.Pixel(70, 20), kBackground);
        s.FillRect({0x00FF00, bsSolid}, Rect(0, 0, 80, 1));  // drawing goes to the lent memory
        EXPECT_EQ(Word(s, 79, 0), 0xFF00FF00u);

        lender.refuse = true;  // none to lend: the surface's own memory
        s.Resize(90, 60);
        EXPECT_EQ(s.LentMemory(), nullptr);
        EXPECT_EQ(lender.live, 0);
        EXPECT_EQ(s.Pixel(20, 20), 0x0000FF);
        EXPECT_EQ(s.Pixel(79, 0), 0x00FF00);
        EXPECT_EQ(s.Pixel(85, 55), kBackground);

        lender.refuse = false;
        s.Resize(0, 0);  // nothing to hold: nothing asked
        const size_t asked = lender.asked.size();
        EXPECT_EQ(s.LentMemory(), nullptr);
        s.Resize(30, 20);
        EXPECT_EQ(lender.asked.size(), asked + 1);
        EXPECT_EQ(lender.live, 1);
        EXPECT_EQ(s.Pixel(29, 19), kBackground);
    }
    EXPECT_EQ(lender.live, 0);
}

// A row of INT32_MAX words is more than an image can hold: the allocation
// fails at once, as one larger than the memory left does.
TEST(SurfaceMemory, ASizeWithoutMemoryKeepsThePixelsItHasAndTheNextResizeTriesAgain) {
    Lender lender;
    TSurface s(60, 50, kBackground);
    s.SetLender(lender.Function());
    s.FillRect({0x0000FF, bsSolid}, Rect(10, 10, 40, 30));
    const std::vector<TColor> drawn = Snapshot(s);
    const TSurface::Memory* memory = s.LentMemory();
    for (bool lends : {true, false}) {
        lender.refuse = !lends;
        SCOPED_TRACE(lends ? "lent memory for the size" : "no memory lent");
        EXPECT_FALSE(s.Resize(INT32_MAX, 2));
        EXPECT_EQ(s.Width(), 60);
        EXPECT_EQ(s.Height(), 50);
        EXPECT_EQ(Snapshot(s), drawn);
        EXPECT_EQ(s.LentMemory(), memory);
        EXPECT_EQ(lender.live, 1);
    }
    // Drawing stays inside what exists.
    std::vector<TRect> changed;
    s.OnChanged = [&](const TRect& r) { changed.push_back(r); };
    s.FillRect({0x00FF00, bsSolid}, Rect(50, 40, 5000, 5000));
    s.Line({0x00FF00, 3, psSolid, pmCopy}, {0, 49}, {100000, 49});
    s.Ellipse({0x00FF00, 2, psSolid, pmCopy}, {0x00FF00, bsSolid}, Rect(55, 45, 3000, 3000));
    ASSERT_FALSE(changed.empty());
    for (const TRect& r : changed)
        EXPECT_TRUE(r.Left >= 0 && r.Top >= 0 && r.Right <= 60 && r.Bottom <= 50)
            << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
    EXPECT_EQ(s.Pixel(59, 49), 0x00FF00);

    lender.refuse = false;
    EXPECT_TRUE(s.Resize(70, 55));
    EXPECT_EQ(s.Width(), 70);
    EXPECT_EQ(s.Pixel(20, 20), 0x0000FF);
    EXPECT_EQ(s.Pixel(59, 49), 0x00FF00);
    EXPECT_EQ(s.Pixel(65, 52), kBackground);
    EXPECT_NE(s.LentMemory(), nullptr);
    EXPECT_EQ(lender.live, 1);
}

}  // namespace
