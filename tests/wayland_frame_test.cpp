// SPDX-License-Identifier: MIT
// The frame a native Wayland window draws itself, on the offscreen platform:
// its look in light and dark themes, focused or not; its window menu where
// no compositor draws one; its minimum size and how it follows the window's
// states. Under a compositor: tests/e2e/wayland_frame.py.
#include "platform/UserTexts.h"
#include "platform/toolkit/wayland/WaylandTitleBar.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Counts the presses it is given.
class Part final : public QWidget {
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// A top-level window framed as the form's is, with a menu bar and a client
// area inside the frame; with a band `outside` the frame, its size holding
// it, as the toolkit gives it where it keeps the band out of the window's
// geometry.
class FramedWindow final : public QWidget {
public:
    explicit FramedWindow(int outside = 0) {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        bar = new TWaylandTitleBar(this, true, true, outside);
        menuBar = new QMenuBar(this);
        menuBar->setNativeMenuBar(false);
        menuBar->addMenu(QStringLiteral("Действия"));
        menuBar->addAction(QStringLiteral("Выход"));
        client = new Part(this);
        resize(479 + 2 * outside, 355 + 2 * outside);
    }
    int closes = 0;
    TWaylandTitleBar* bar = nullptr;
    QMenuBar* menuBar = nullptr;
    Part* client = nullptr;

protected:
    void resizeEvent(QResizeEvent*) override {
        if (client == nullptr) return;  // the frame sets its margins first
        const QRect inside = contentsRect();
        const int menu = menuBar->sizeHint().height();
        menuBar->setGeometry(inside.x(), inside.y(), inside.width(), menu);
        client->setGeometry(inside.adjusted(0, menu, 0, 0));
    }
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::ContentsRectChange) resizeEvent(nullptr);
        QWidget::changeEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        ++closes;
        event->ignore();
    }
};

QPalette Themed(const QColor& window, const QColor& text) {
    QPalette palette;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Button, window);
        palette.setColor(group, QPalette::ButtonText, text);
    }
    return palette;
}

// The themes a desktop gives: light and dark, Adwaita's and Breeze's
// colours, and one of low contrast of its own.
const std::vector<std::pair<const char*, QPalette>>& Themes() {
    static const std::vector<std::pair<const char*, QPalette>> themes = {
        {"Adwaita", Themed(QColor(0xf6, 0xf5, 0xf4), QColor(0x2e, 0x34, 0x36))},
        {"Adwaita dark", Themed(QColor(0x35, 0x35, 0x35), QColor(0xee, 0xee, 0xec))},
        {"Breeze", Themed(QColor(0xef, 0xf0, 0xf1), QColor(0x23, 0x26, 0x29))},
        {"Breeze dark", Themed(QColor(0x31, 0x36, 0x3b), QColor(0xef, 0xf0, 0xf1))},
        {"grey on grey", Themed(QColor(0x60, 0x60, 0x60), QColor(0xd0, 0xd0, 0xd0))},
    };
    return themes;
}

struct Ink {
    QColor back;       // the box's colour
    QRect bounds;      // of the glyph's pixels
    QColor strongest;  // the glyph's pixel furthest from the box's colour
};

// The glyph of a box as drawn: every pixel that differs from the box's
// background (its corner pixel).
Ink InkOf(QAbstractButton& box) {
    const QImage image = box.grab().toImage();
    const QColor back = image.pixelColor(0, 0);
    Ink ink;
    ink.back = back;
    double most = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c == back) continue;
            ink.bounds |= QRect(x, y, 1, 1);
            const double contrast = TWaylandTitleBar::Contrast(c, back);
            if (contrast > most) {
                most = contrast;
                ink.strongest = c;
            }
        }
    return ink;
}

std::vector<QAbstractButton*> Boxes(TWaylandTitleBar& bar) {
    std::vector<QAbstractButton*> boxes;
    for (QAbstractButton* b : bar.findChildren<QAbstractButton*>()) boxes.push_back(b);
    std::sort(boxes.begin(), boxes.end(),
              [](const QAbstractButton* a, const QAbstractButton* b) { return a->x() < b->x(); });
    return boxes;
}

QStringList Texts(const QMenu& menu) {
    QStringList texts;
    for (QAction* a : menu.actions())
        if (!a->isSeparator()) texts << a->text();
    return texts;
}

}  // namespace

TEST(WaylandFrameTest, CaptionAndGlyphsAreLegibleAndTheBarDimsUnfocused) {
    for (const auto& [name, palette] : Themes()) {
        SCOPED_TRACE(name);
        const TWaylandTitleBar::Look active = TWaylandTitleBar::LookOf(palette, true);
        const TWaylandTitleBar::Look inactive = TWaylandTitleBar::LookOf(palette, false);
        EXPECT_GE(TWaylandTitleBar::Contrast(active.ink, active.bar), 3.0);
        EXPECT_GE(TWaylandTitleBar::Contrast(inactive.ink, inactive.bar), 3.0);
        // Unfocused, the caption says less and the bar stands out less from
        // the window below it.
        const QColor window = palette.color(QPalette::Window);
        EXPECT_LT(TWaylandTitleBar::Contrast(inactive.ink, inactive.bar),
                  TWaylandTitleBar::Contrast(active.ink, active.bar));
        EXPECT_LT(TWaylandTitleBar::Contrast(inactive.bar, window),
                  TWaylandTitleBar::Contrast(active.bar, window));
    }
}

TEST(WaylandFrameTest, TheThreeBoxesHaveGlyphsOfOneSizeLegibleInEveryTheme) {
    for (const auto& [name, palette] : Themes()) {
        SCOPED_TRACE(name);
        FramedWindow window;
        window.setPalette(palette);
        window.show();
        const std::vector<QAbstractButton*> boxes = Boxes(*window.bar);
        ASSERT_EQ(boxes.size(), 3u);
        const Ink minimise = InkOf(*boxes[0]), maximise = InkOf(*boxes[1]),
                  close = InkOf(*boxes[2]);
        for (const Ink* ink : {&minimise, &maximise, &close}) {
            ASSERT_FALSE(ink->bounds.isEmpty());
            EXPECT_GE(TWaylandTitleBar::Contrast(ink->strongest, ink->back), 3.0);
        }
        // One width for all three, and the maximise square as tall as the
        // cross: neither bigger than its neighbours.
        EXPECT_EQ(minimise.bounds.width(), maximise.bounds.width());
        EXPECT_NEAR(close.bounds.width(), maximise.bounds.width(), 2);
        EXPECT_NEAR(close.bounds.height(), maximise.bounds.height(), 2);
        // The minimise line as thick as the square's sides.
        int side = 0;
        const QImage square = boxes[1]->grab().toImage();
        const QColor back = square.pixelColor(0, 0);
        for (int x = maximise.bounds.left(); x <= maximise.bounds.right(); ++x)
            if (square.pixelColor(x, maximise.bounds.center().y()) != back) ++side;
        EXPECT_EQ(minimise.bounds.height() * 2, side);
    }
}

TEST(WaylandFrameTest, OwnWindowMenuFromTheTitleBarAndAltSpace) {
    FramedWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    struct Case {
        const char* how;
        std::function<void()> ask;
    };
    const std::vector<Case> cases = {
        {"right-click on the caption",
         [&] { QTest::mouseClick(window.bar, Qt::RightButton, {}, QPoint(60, 10)); }},
        {"Alt+Space", [&] { QTest::keyClick(&window, Qt::Key_Space, Qt::AltModifier); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        c.ask();
        QMenu* menu = window.bar->WindowMenu().Own();
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
        EXPECT_EQ(Texts(*menu), QStringList({QString::fromUtf8(msg::kMinimiseBox),
                                             QString::fromUtf8(msg::kMaximiseBox),
                                             QString::fromUtf8(msg::kCloseBox)}));
        menu->close();
    }
    // Maximised, it offers to restore; Close closes the window as the close
    // box does.
    window.showMaximized();
    window.bar->WindowMenu().Show(QPoint(10, 10));
    QMenu* menu = window.bar->WindowMenu().Own();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
    EXPECT_EQ(Texts(*menu)[1], QString::fromUtf8(msg::kRestoreBox));
    menu->actions().last()->trigger();
    EXPECT_EQ(window.closes, 1);
}

TEST(WaylandFrameTest, BoxesAreNamedInTheMenusLanguage) {
    FramedWindow window;
    window.show();
    QStringList tips;
    for (QAbstractButton* box : Boxes(*window.bar)) tips << box->toolTip();
    EXPECT_EQ(tips, QStringList({QString::fromUtf8(msg::kMinimiseBox),
                                 QString::fromUtf8(msg::kMaximiseBox),
                                 QString::fromUtf8(msg::kCloseBox)}));
    window.showMaximized();
    EXPECT_EQ(Boxes(*window.bar)[1]->toolTip(), QString::fromUtf8(msg::kRestoreBox));
}

TEST(WaylandFrameTest, StatesTakeTheBorderAndTheBarAway) {
    FramedWindow window;
    window.show();
    const int barHeight = window.bar->height();
    struct Case {
        Qt::WindowState state;
        int border;
        bool barShown;
    };
    for (const Case& c : {Case{Qt::WindowNoState, 4, true}, Case{Qt::WindowMaximized, 0, true},
                          Case{Qt::WindowFullScreen, 0, false}, Case{Qt::WindowNoState, 4, true}}) {
        SCOPED_TRACE(int(c.state));
        window.setWindowState(c.state);
        EXPECT_EQ(window.bar->Border(), c.border);
        EXPECT_EQ(window.bar->isVisible(), c.barShown);
        EXPECT_EQ(window.contentsMargins(),
                  QMargins(c.border, c.border + (c.barShown ? barHeight : 0), c.border, c.border));
        // The close box reaches the window's top-right corner.
        if (c.barShown) {
            EXPECT_EQ(window.childAt(window.width() - 1 - c.border, c.border),
                      Boxes(*window.bar).back());
        }
    }
}

TEST(WaylandFrameTest, TiledEdgesLoseTheirBorderAndTheirResizeBand) {
    FramedWindow window;
    window.show();
    const int barHeight = window.bar->height();
    const Qt::Edges none;
    const int w = window.width(), h = window.height();
    // Along a tiled edge, no border and nothing to resize by; the other
    // edges keep both, and the close box the bar's top-right corner.
    const struct {
        Qt::Edges tiled;
        QMargins borders;
    } cases[] = {
        {Qt::LeftEdge | Qt::TopEdge | Qt::BottomEdge, {0, 0, 4, 0}},
        {Qt::RightEdge | Qt::TopEdge | Qt::BottomEdge, {4, 0, 0, 0}},
        {Qt::TopEdge | Qt::RightEdge, {4, 0, 0, 4}},
        {Qt::BottomEdge, {4, 4, 4, 0}},
        {none, {4, 4, 4, 4}},
    };
    const struct {
        QPoint at;
        Qt::Edges edges;
    } points[] = {
        {{2, h / 2}, Qt::LeftEdge},
        {{w - 2, h / 2}, Qt::RightEdge},
        {{w / 2, 2}, Qt::TopEdge},
        {{w / 2, h - 2}, Qt::BottomEdge},
        {{2, 2}, Qt::LeftEdge | Qt::TopEdge},
        {{w - 2, h - 2}, Qt::RightEdge | Qt::BottomEdge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.tiled));
        window.bar->FitTiling(c.tiled);
        EXPECT_EQ(window.bar->Borders(), c.borders);
        EXPECT_EQ(window.contentsMargins(), c.borders + QMargins(0, barHeight, 0, 0));
        EXPECT_EQ(window.childAt(window.width() - 1 - c.borders.right(), c.borders.top()),
                  Boxes(*window.bar).back());
        for (const auto& p : points)
            EXPECT_EQ(window.bar->EdgesAt(p.at), p.edges & ~c.tiled) << p.at.x() << "," << p.at.y();
    }
    // Maximised while tiled: no border anywhere; restored, the tiled edges
    // still have none.
    window.bar->FitTiling(Qt::LeftEdge);
    window.showMaximized();
    EXPECT_EQ(window.bar->Borders(), QMargins());
    window.showNormal();
    EXPECT_EQ(window.bar->Borders(), QMargins(0, 4, 4, 4));
}

TEST(WaylandFrameTest, MinimumSizeKeepsTheBarsBoxesAndTheMenuBar) {
    FramedWindow window;
    window.menuBar->addAction(QStringLiteral("A long item of a menu bar, wider than the boxes"));
    window.show();
    const QSize minimum = window.minimumSize();
    int boxes = 0;
    for (QAbstractButton* box : Boxes(*window.bar)) boxes += box->sizeHint().width();
    EXPECT_GE(minimum.width(), window.menuBar->sizeHint().width() + 2 * window.bar->Border());
    EXPECT_GT(minimum.width(), boxes);
    EXPECT_GE(minimum.height(), window.bar->height() + window.menuBar->sizeHint().height());
    window.resize(1, 1);
    EXPECT_EQ(window.size(), minimum);
}

// Offers as the compositors make them: mutter 43 and kwin 5.27 speak
// xdg_wm_base 4 (known by name), weston 10 version 3, newer ones 5 or more.
TWaylandOffer Offer(bool seat, bool namedMenu, std::optional<TWaylandToplevelCaps> told) {
    TWaylandOffer offer;
    offer.seat = seat;
    offer.namedMenu = namedMenu;
    offer.wmBaseVersion = told ? 6 : 4;
    offer.told = told;
    return offer;
}

TEST(WaylandFrameTest, WindowMenuIsTheCompositorsWhereItSaysItDrawsOne) {
    using Choice = TWaylandWindowMenu::Choice;
    const TWaylandToplevelCaps all{true, true, true, true};
    const TWaylandToplevelCaps noMenu{false, true, true, true};
    const TWaylandToplevelCaps menuOnly{true, false, false, false};
    const TWaylandToplevelCaps nothing{};
    struct Case {
        const char* what;
        TWaylandOffer offer;
        bool ask, own, minimise, maximise;
    };
    const std::vector<Case> cases = {
        {"says it has a menu", Offer(true, false, all), true, false, true, true},
        {"says it has a menu, known by name too", Offer(true, true, all), true, false, true, true},
        {"says it has none, though named like one that has", Offer(true, true, noMenu), false, true,
         true, true},
        {"says it has none", Offer(true, false, noMenu), false, true, true, true},
        {"a menu but neither minimises nor maximises", Offer(true, false, menuOnly), true, false,
         false, false},
        {"says it does nothing", Offer(true, false, nothing), false, true, false, false},
        {"says it has a menu, but no seat to name", Offer(false, false, all), false, true, true,
         true},
        {"says nothing, known by name", Offer(true, true, std::nullopt), true, false, true, true},
        {"says nothing, unknown: both asked", Offer(true, false, std::nullopt), true, true, true,
         true},
        {"says nothing, no seat", Offer(false, true, std::nullopt), false, true, true, true},
        {"no compositor at all", TWaylandOffer{}, false, true, true, true},
    };
    for (const Case& c : cases) {
        const Choice choice = TWaylandWindowMenu::Decide(c.offer);
        EXPECT_EQ(choice.ask, c.ask) << c.what;
        EXPECT_EQ(choice.own, c.own) << c.what;
        if (!choice.own) continue;  // the own menu's items matter only where it shows
        EXPECT_EQ(choice.minimise, c.minimise) << c.what;
        EXPECT_EQ(choice.maximise, c.maximise) << c.what;
    }
}

TEST(WaylandFrameTest, OwnWindowMenuOffersOnlyWhatTheCompositorDoes) {
    const QString minimise = QString::fromUtf8(msg::kMinimiseBox),
                  maximise = QString::fromUtf8(msg::kMaximiseBox),
                  close = QString::fromUtf8(msg::kCloseBox);
    struct Case {
        const char* what;
        TWaylandToplevelCaps told;
        QStringList items;
        int separators;
    };
    const std::vector<Case> cases = {
        {"minimises and maximises", {false, true, false, true}, {minimise, maximise, close}, 1},
        {"maximises only", {false, true, true, false}, {maximise, close}, 1},
        {"minimises only", {false, false, false, true}, {minimise, close}, 1},
        {"neither", {false, false, true, false}, {close}, 0},
        // Offscreen the window has no Wayland toplevel to ask with.
        {"a menu of its own, but no toplevel to ask for it",
         {true, true, false, true},
         {minimise, maximise, close},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FramedWindow window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.bar->WindowMenu().Show(QPoint(10, 10), Offer(true, false, c.told));
        QMenu* menu = window.bar->WindowMenu().Own();
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
        EXPECT_EQ(Texts(*menu), c.items);
        const QList<QAction*> actions = menu->actions();
        EXPECT_EQ(std::count_if(actions.begin(), actions.end(),
                                [](QAction* a) { return a->isSeparator(); }),
                  c.separators);
        menu->close();
    }
}

TEST(WaylandFrameTest, OnlyCompositorsKnownToDrawAWindowMenuAreLeftToIt) {
    const std::vector<std::pair<const char*, bool>> globals = {
        {"gtk_shell1", true},  // mutter
        {"org_kde_kwin_blur_manager", true},
        {"org_kde_plasma_shell", true},  // kwin
        {"wl_seat", false},
        {"xdg_wm_base", false},
        {"weston_desktop_shell", false},
        {"zwlr_layer_shell_v1", false},  // wlroots' compositors: none
        {"gtk_shell", false},
        {"org_kde", false},
    };
    for (const auto& [name, draws] : globals)
        EXPECT_EQ(TWaylandCompositor::NamesWindowMenu(name), draws) << name;
}

TEST(WaylandFrameTest, ResizeBandReachesPastTheBorderOverTheWindowsParts) {
    FramedWindow window;
    window.show();
    ASSERT_EQ(window.bar->Border(), 4);
    const Qt::Edges none;
    const struct {
        QPoint at;
        Qt::Edges edges;
    } cases[] = {
        {{2, 200}, Qt::LeftEdge},  // on the border
        {{6, 200}, Qt::LeftEdge},  // past it, over the client area
        {{8, 200}, none},
        {{476, 200}, Qt::RightEdge},
        {{471, 200}, Qt::RightEdge},
        {{470, 200}, none},
        {{200, 1}, Qt::TopEdge},
        {{200, 7}, Qt::TopEdge},  // over the title bar
        {{200, 8}, none},
        {{200, 348}, Qt::BottomEdge},
        {{200, 346}, none},
        {{3, 3}, Qt::TopEdge | Qt::LeftEdge},
        {{15, 2}, Qt::TopEdge | Qt::LeftEdge},  // a corner reaches along each side
        {{2, 15}, Qt::TopEdge | Qt::LeftEdge},
        {{16, 2}, Qt::TopEdge},
        {{470, 352}, Qt::BottomEdge | Qt::RightEdge},
        {{476, 2}, Qt::TopEdge | Qt::RightEdge},
        {{2, 352}, Qt::BottomEdge | Qt::LeftEdge},
    };
    for (const auto& c : cases)
        EXPECT_EQ(window.bar->EdgesAt(c.at), c.edges) << c.at.x() << "," << c.at.y();
    // A press in the band over the client area resizes; inside it, the
    // client area takes it.
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(6, 200));
    EXPECT_EQ(window.client->presses, 0);
    QTest::mousePress(window.client, Qt::LeftButton, {},
                      window.client->mapFrom(&window, QPoint(6, 200)));
    EXPECT_EQ(window.client->presses, 0);
    QTest::mousePress(window.client, Qt::LeftButton, {},
                      window.client->mapFrom(&window, QPoint(20, 200)));
    EXPECT_EQ(window.client->presses, 1);
    // Maximised or fullscreen, nothing to resize by.
    for (Qt::WindowState state : {Qt::WindowMaximized, Qt::WindowFullScreen}) {
        window.setWindowState(state);
        EXPECT_EQ(window.bar->EdgesAt(QPoint(0, 0)), none);
        EXPECT_EQ(window.bar->EdgesAt(QPoint(window.width() - 1, window.height() - 1)), none);
    }
}

TEST(WaylandFrameTest, BandOutsideGoesWithTheBorderInEveryState) {
    constexpr int kOut = TWaylandTitleBar::kOutside;
    FramedWindow inside;
    inside.show();
    FramedWindow window(kOut);
    window.show();
    const int barHeight = window.bar->height();
    const QMargins all(kOut, kOut, kOut, kOut);
    // The same frame as without the band, moved in by it; the minimum size
    // grown by it, so that the one the toolkit asks for stays the frame's.
    EXPECT_EQ(window.minimumSize(), inside.minimumSize().grownBy(all));
    const struct {
        Qt::WindowState state = Qt::WindowNoState;
        Qt::Edges tiled;
        QMargins outside;
    } cases[] = {
        {Qt::WindowNoState, {}, all},
        {Qt::WindowNoState, Qt::LeftEdge | Qt::TopEdge | Qt::BottomEdge, {0, 0, kOut, 0}},
        {Qt::WindowNoState, Qt::RightEdge, {kOut, kOut, 0, kOut}},
        {Qt::WindowMaximized, {}, {}},
        {Qt::WindowFullScreen, {}, {}},
        {Qt::WindowMaximized, Qt::LeftEdge, {}},
        {Qt::WindowNoState, {}, all},  // restored: back
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.state) << " tiled " << int(c.tiled));
        window.bar->FitTiling(c.tiled);
        window.setWindowState(c.state);
        const bool shown = c.state != Qt::WindowFullScreen;
        EXPECT_EQ(window.bar->Outside(), c.outside);
        const QMargins frame = c.outside + window.bar->Borders();
        EXPECT_EQ(window.contentsMargins(), frame + QMargins(0, shown ? barHeight : 0, 0, 0));
        EXPECT_EQ(window.minimumSize(), inside.minimumSize().grownBy(c.outside));
        if (shown) {
            EXPECT_EQ(window.bar->pos(), QPoint(frame.left(), frame.top()));
            EXPECT_EQ(window.childAt(window.width() - 1 - frame.right(), frame.top()),
                      Boxes(*window.bar).back());
        }
    }
}

TEST(WaylandFrameTest, ResizeBandReachesOutsideTheVisibleFrameWhichAloneIsPainted) {
    constexpr int kOut = TWaylandTitleBar::kOutside;
    FramedWindow window(kOut);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const int w = window.width(), h = window.height();
    ASSERT_EQ(QSize(w, h), QSize(479 + 2 * kOut, 355 + 2 * kOut));
    const Qt::Edges none;
    // The visible frame is 479 x 355 from (kOut, kOut); the band, from the
    // window's edge over the band outside and 8 pixels into the frame.
    const struct {
        QPoint at;
        Qt::Edges edges;
    } cases[] = {
        {{0, 200}, Qt::LeftEdge},
        {{kOut - 1, 200}, Qt::LeftEdge},  // outside, next to the frame
        {{kOut + 7, 200}, Qt::LeftEdge},  // past the border over the client area
        {{kOut + 8, 200}, none},
        {{w - 1, 200}, Qt::RightEdge},
        {{w - kOut - 8, 200}, Qt::RightEdge},
        {{w - kOut - 9, 200}, none},
        {{200, 0}, Qt::TopEdge},
        {{200, kOut + 7}, Qt::TopEdge},  // over the title bar
        {{200, kOut + 8}, none},
        {{200, h - 1}, Qt::BottomEdge},
        {{200, h - kOut - 9}, none},
        {{0, 0}, Qt::TopEdge | Qt::LeftEdge},
        {{kOut + 15, 1}, Qt::TopEdge | Qt::LeftEdge},  // a corner reaches along each side
        {{kOut + 16, 1}, Qt::TopEdge},
        {{1, kOut + 15}, Qt::TopEdge | Qt::LeftEdge},
        {{w - 1, h - 1}, Qt::BottomEdge | Qt::RightEdge},
        {{w - kOut - 16, h - 1}, Qt::BottomEdge | Qt::RightEdge},
        {{w - 2, 2}, Qt::TopEdge | Qt::RightEdge},
        {{2, h - 2}, Qt::BottomEdge | Qt::LeftEdge},
    };
    for (const auto& c : cases)
        EXPECT_EQ(window.bar->EdgesAt(c.at), c.edges) << c.at.x() << "," << c.at.y();
    // A press in the band outside belongs to no part of the window.
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(2, 200));
    EXPECT_EQ(window.client->presses, 0);
    // The pointer over the band outside shows the edge it resizes.
    const struct {
        QPoint at;
        Qt::CursorShape shape = Qt::ArrowCursor;
    } cursors[] = {
        {{2, 200}, Qt::SizeHorCursor},     {{w - 2, 200}, Qt::SizeHorCursor},
        {{200, 1}, Qt::SizeVerCursor},     {{200, h - 1}, Qt::SizeVerCursor},
        {{1, 1}, Qt::SizeFDiagCursor},     {{w - 1, h - 1}, Qt::SizeFDiagCursor},
        {{w - 1, 1}, Qt::SizeBDiagCursor}, {{1, h - 1}, Qt::SizeBDiagCursor},
        {{200, 200}, Qt::ArrowCursor},
    };
    for (const auto& c : cursors) {
        QMouseEvent move(QEvent::MouseMove, c.at, window.mapToGlobal(c.at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &move);
        EXPECT_EQ(window.cursor().shape(), c.shape) << c.at.x() << "," << c.at.y();
    }
    // Tiled on the left, nothing to resize by there, outside or in.
    window.bar->FitTiling(Qt::LeftEdge);
    EXPECT_EQ(window.bar->EdgesAt(QPoint(2, 200)), none);
    EXPECT_EQ(window.bar->EdgesAt(QPoint(w - 2, 200)), Qt::RightEdge);
    window.bar->FitTiling({});
    // Only the frame is painted: the band outside stays fully transparent,
    // the border right inside it opaque, as without the band.
    const QImage image = window.grab().toImage();
    ASSERT_TRUE(image.hasAlphaChannel());
    for (const QPoint p : {QPoint(0, 0), QPoint(kOut - 1, 200), QPoint(200, kOut - 1),
                           QPoint(w - kOut, 200), QPoint(200, h - kOut), QPoint(w - 1, h - 1)})
        EXPECT_EQ(image.pixelColor(p).alpha(), 0) << p.x() << "," << p.y();
    for (const QPoint p : {QPoint(kOut, 200), QPoint(w - kOut - 1, 200), QPoint(200, kOut),
                           QPoint(200, h - kOut - 1)}) {
        EXPECT_EQ(image.pixelColor(p).alpha(), 255) << p.x() << "," << p.y();
        EXPECT_EQ(image.pixelColor(p).rgb(),
                  TWaylandTitleBar::LookOf(window.palette(), window.isActiveWindow()).border.rgb())
            << p.x() << "," << p.y();
    }
}
