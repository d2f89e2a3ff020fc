// SPDX-License-Identifier: MIT
#include "platform/toolkit/wayland/WaylandTitleBar.h"

#include "platform/UserTexts.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QWindow>

#if defined(VELTRANO_WAYLAND_TILING)
// Private: xdg_toplevel's tiled states reach a client only through the
// toolkit's Wayland window (Qt 6.8 on), which takes the configure events
// itself and reports them in no public interface.
#include <QtWaylandClient/private/qwaylandwindow_p.h>
// Private: a band of the surface outside the window's geometry (xdg_surface's
// set_window_geometry) has no public interface; Qt's Wayland window takes
// it as custom margins through this native interface of QtGui. From Qt 6.8
// on it keeps them out of the geometry, the configured sizes and the
// minimum size; before, it did not subtract them from every one of these.
#include <qpa/qplatformwindow_p.h>
#endif

#include <algorithm>
#include <cmath>

namespace {

QColor Mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

double Luminance(const QColor& c) {
    auto linear = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// Red as the desktops' close boxes light up under the pointer, white on it
// (5.6 : 1).
const QColor kCloseHover(0xc0, 0x1c, 0x28);

enum class Glyph { Minimise, Maximise, Restore, Close };

// A box of the title bar: its glyph drawn in device pixels, every glyph in
// strokes of one width, so that all three boxes have one weight and stay
// sharp at fractional scales; no icon from the style, whose maximise icon
// differs in size and weight from its neighbours and fades on dark themes.
class TBox final : public QAbstractButton {
public:
    TBox(QWidget* bar, Glyph glyph, const char* name) : QAbstractButton(bar), glyph_(glyph) {
        setFocusPolicy(Qt::NoFocus);  // the keyboard stays in the window
        SetName(name);
        setAttribute(Qt::WA_Hover);
    }
    void SetGlyph(Glyph glyph, const char* name) {
        glyph_ = glyph;
        SetName(name);
        update();
    }
    QSize sizeHint() const override {
        const int h = parentWidget()->height();
        return {h + h / 4, h};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const bool active = window()->isActiveWindow();
        const TWaylandTitleBar::Look look = TWaylandTitleBar::LookOf(palette(), active);
        QColor ink = look.ink;
        QColor back = look.bar;
        const bool lit = underMouse() || isDown();
        if (lit && glyph_ == Glyph::Close) {
            back = isDown() ? kCloseHover.darker(120) : kCloseHover;
            ink = Qt::white;
        } else if (lit) {
            back = Mix(look.bar, look.ink, isDown() ? 0.28 : 0.14);
        }
        painter.fillRect(rect(), back);
        // In device pixels from here on, from the pixel the box starts at.
        const double scale = devicePixelRatioF();
        const QPointF at = mapTo(window(), QPointF(0, 0)) * scale;
        painter.scale(1 / scale, 1 / scale);
        painter.translate(std::floor(at.x()) - at.x(), std::floor(at.y()) - at.y());
        const int w = int(std::lround(width() * scale)), h = int(std::lround(height() * scale));
        const int stroke = std::max(1, int(std::lround(scale)));
        int size = int(std::lround(10 * scale));
        size -= (size - stroke) % 2;  // the middle of a cross on a pixel
        const int x = (w - size) / 2, y = (h - size) / 2;
        const auto frame = [&](int left, int top, int side) {
            painter.fillRect(left, top, side, stroke, ink);
            painter.fillRect(left, top + side - stroke, side, stroke, ink);
            painter.fillRect(left, top, stroke, side, ink);
            painter.fillRect(left + side - stroke, top, stroke, side, ink);
        };
        switch (glyph_) {
            case Glyph::Minimise: painter.fillRect(x, y + size - stroke, size, stroke, ink); break;
            case Glyph::Maximise: frame(x, y, size); break;
            case Glyph::Restore: {
                const int shift = std::max(2, int(std::lround(2 * scale)));
                const int side = size - shift;
                // The square behind: its top and right, showing past the one in front.
                painter.fillRect(x + shift, y, side, stroke, ink);
                painter.fillRect(x + size - stroke, y, stroke, side, ink);
                frame(x, y + shift, side);
                break;
            }
            case Glyph::Close: {
                painter.setRenderHint(QPainter::Antialiasing);
                // A diagonal looks thinner than a straight stroke of its width.
                painter.setPen(QPen(ink, stroke * 1.3, Qt::SolidLine, Qt::FlatCap));
                painter.drawLine(QPointF(x, y), QPointF(x + size, y + size));
                painter.drawLine(QPointF(x + size, y), QPointF(x, y + size));
                break;
            }
        }
    }

private:
    void SetName(const char* name) {
        setAccessibleName(QString::fromUtf8(name));
        setToolTip(QString::fromUtf8(name));
    }

    Glyph glyph_;
};

}  // namespace

double TWaylandTitleBar::Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TWaylandTitleBar::Look TWaylandTitleBar::LookOf(const QPalette& palette, bool active) {
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    const QColor text = palette.color(QPalette::Active, QPalette::WindowText);
    // Focused: the bar a shade towards the text, less where the theme's own
    // contrast is low, so that the caption keeps 3.5 : 1 on it.
    double toward = 0.14;
    QColor bar = Mix(window, text, toward);
    while (toward > 0 && Contrast(text, bar) < 3.5) {
        toward = std::max(0.0, toward - 0.01);
        bar = Mix(window, text, toward);
    }
    if (active) return {bar, text, Mix(window, text, 0.45)};
    // Unfocused: the bar of the window's own colour, the ink partway towards
    // it, never under 3 : 1 (a little above, for the rounding to 8 bits).
    toward = 0.45;
    QColor ink = Mix(text, window, toward);
    while (toward > 0 && Contrast(ink, window) < 3.1) {
        toward = std::max(0.0, toward - 0.01);
        ink = Mix(text, window, toward);
    }
    return {window, ink, Mix(window, text, 0.25)};
}

int TWaylandTitleBar::OutsideBand() {
#if defined(VELTRANO_WAYLAND_TILING)
    // The tiled edges are known too, where the band must not lie over the
    // window's neighbour.
    return kOutside;
#else
    // Qt 6.4, or a build without Qt's Wayland client files: the band stays
    // inside the border.
    return 0;
#endif
}

TWaylandTitleBar::TWaylandTitleBar(QWidget* window, bool sizeable, bool minMax, int outside)
    : QWidget(window),
      window_(window),
      sizeable_(sizeable),
      normalBorder_(sizeable ? 4 : 1),
      border_(normalBorder_),
      outsideWidth_(sizeable ? outside : 0),
      menu_(window, minMax) {
    setObjectName(QStringLiteral("titleBar"));
    // The band outside shows what lies behind the window: a surface with
    // an alpha channel, never painted there. Before the window has one.
    if (outsideWidth_ > 0) window_->setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedHeight(fontMetrics().height() + 10);
    auto* row = new QHBoxLayout(this);
    // The boxes reach the bar's top and right: maximised, the close box is
    // in the screen's corner.
    row->setContentsMargins(6, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(1);
    if (minMax) {
        auto* minimise = new TBox(this, Glyph::Minimise, msg::kMinimiseBox);
        auto* maximise = new TBox(this, Glyph::Maximise, msg::kMaximiseBox);
        connect(minimise, &QAbstractButton::clicked, window_, &QWidget::showMinimized);
        connect(maximise, &QAbstractButton::clicked, this, [this] { ToggleMaximised(); });
        row->addWidget(minimise);
        row->addWidget(maximise);
        minimise_ = minimise;
        maximise_ = maximise;
    }
    close_ = new TBox(this, Glyph::Close, msg::kCloseBox);
    connect(close_, &QAbstractButton::clicked, window_, &QWidget::close);
    row->addWidget(close_);
    // The keyboard's way to the window menu, where the compositor keeps
    // Alt+Space for nothing of its own (kwin binds Alt+F3; weston nothing).
    auto* menuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), window_);
    menuKey->setContext(Qt::WindowShortcut);
    connect(menuKey, &QShortcut::activated, this, [this] {
        menu_.Show(QPoint(outside_.left() + borders_.left(),
                          outside_.top() + borders_.top() + (isVisible() ? height() : 0)));
    });
    // The cursor shows the edge to resize by.
    setMouseTracking(true);
    window_->setMouseTracking(true);
    window_->installEventFilter(this);
    FitState();
}

void TWaylandTitleBar::PlaceInWindow() {
    const QMargins frame = outside_ + borders_;
    setGeometry(frame.left(), frame.top(),
                std::max(1, window_->width() - frame.left() - frame.right()), height());
}

// Maximised or fullscreen, the window meets the screen's edges: no border
// there; fullscreen, no bar either. Tiled, it meets the screen or another
// window along the tiled edges: no border along those. The band outside
// goes with the border: over the next screen or the neighbour it would take
// their pointer.
void TWaylandTitleBar::FitState() {
    const Qt::WindowStates states = window_->windowState();
    const bool fullScreen = states.testFlag(Qt::WindowFullScreen);
    border_ = fullScreen || states.testFlag(Qt::WindowMaximized) ? 0 : normalBorder_;
    const auto along = [this](Qt::Edge edge, int width) { return tiled_ & edge ? 0 : width; };
    borders_ = QMargins(along(Qt::LeftEdge, border_), along(Qt::TopEdge, border_),
                        along(Qt::RightEdge, border_), along(Qt::BottomEdge, border_));
    const int outside = border_ == 0 ? 0 : outsideWidth_;
    outside_ = QMargins(along(Qt::LeftEdge, outside), along(Qt::TopEdge, outside),
                        along(Qt::RightEdge, outside), along(Qt::BottomEdge, outside));
    ApplyOutside();
    FitMinimum();
    if (fullScreen == !isHidden()) setVisible(!fullScreen);
    const QMargins frame = outside_ + borders_;
    window_->setContentsMargins(frame.left(), frame.top() + (fullScreen ? 0 : height()),
                                frame.right(), frame.bottom());
    PlaceInWindow();
    if (auto* maximise = static_cast<TBox*>(maximise_))
        maximise->SetGlyph(window_->isMaximized() ? Glyph::Restore : Glyph::Maximise,
                           window_->isMaximized() ? msg::kRestoreBox : msg::kMaximiseBox);
    window_->update();
}

void TWaylandTitleBar::FitTiling(Qt::Edges tiled) {
    if (tiled == tiled_) return;
    tiled_ = tiled;
    FitState();
}

// The toolkit grows the window by the band, or shrinks it, keeping its
// geometry; and adds the band to every size the compositor configures.
void TWaylandTitleBar::ApplyOutside() {
#if defined(VELTRANO_WAYLAND_TILING)
    if (applied_ == outside_) return;
    QWindow* handle = window_->windowHandle();
    auto* wayland = handle != nullptr
                        ? handle->nativeInterface<QNativeInterface::Private::QWaylandWindow>()
                        : nullptr;
    if (wayland == nullptr) return;  // not yet made, or not on Wayland
    // Shown, the toolkit resizes the widget itself; before, it keeps the
    // size to itself, and shows the window at the widget's.
    const QSize size = window_->size().shrunkBy(applied_).grownBy(outside_);
    const bool shown = handle->isVisible();
    wayland->setCustomMargins(outside_);
    applied_ = outside_;
    if (!shown) window_->resize(size);
#endif
}

Qt::Edges TWaylandTitleBar::ToolkitTiling() const {
    Qt::Edges edges;
#if defined(VELTRANO_WAYLAND_TILING)
    using QtWaylandClient::QWaylandWindow;
    QWindow* handle = window_->windowHandle();
    const auto* wayland =
        handle != nullptr ? dynamic_cast<const QWaylandWindow*>(handle->handle()) : nullptr;
    if (wayland == nullptr) return tiled_;  // another platform: as told
    const QWaylandWindow::ToplevelWindowTilingStates states = wayland->toplevelWindowTilingStates();
    if (states & QWaylandWindow::WindowTiledLeft) edges |= Qt::LeftEdge;
    if (states & QWaylandWindow::WindowTiledTop) edges |= Qt::TopEdge;
    if (states & QWaylandWindow::WindowTiledRight) edges |= Qt::RightEdge;
    if (states & QWaylandWindow::WindowTiledBottom) edges |= Qt::BottomEdge;
#else
    edges = tiled_;
#endif
    return edges;
}

// Never so small that the bar loses its boxes and a little of the caption,
// or the menu bar its items; asked of the compositor (set_min_size) with
// the window's minimum size. Once the menu bar has its items, as the window
// first shows.
void TWaylandTitleBar::KeepUsable() {
    if (!sizeable_) return;
    int boxes = 0;
    for (QAbstractButton* box : {minimise_, maximise_, close_})
        if (box != nullptr) boxes += box->sizeHint().width();
    const int caption = fontMetrics().averageCharWidth() * 8;
    int width = 6 + caption + boxes;
    int height = this->height() * 2;  // the bar, and a strip of the window below
    if (const auto* menuBar = window_->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
        menuBar != nullptr && !menuBar->actions().isEmpty()) {
        width = std::max(width, menuBar->sizeHint().width());
        height += menuBar->sizeHint().height();
    }
    usable_ = QSize(width + 2 * normalBorder_, height + 2 * normalBorder_);
    FitMinimum();
}

// The window's size holds the band outside; the minimum size the toolkit
// asks of the compositor does not.
void TWaylandTitleBar::FitMinimum() {
    if (!usable_.isValid()) return;
    window_->setMinimumSize(usable_.grownBy(outside_));
}

void TWaylandTitleBar::ToggleMaximised() {
    if (window_->isMaximized()) {
        window_->showNormal();
    } else {
        window_->showMaximized();
    }
}

void TWaylandTitleBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Look look = LookOf(palette(), window_->isActiveWindow());
    painter.fillRect(rect(), look.bar);
    painter.setPen(look.ink);
    const int buttons = (close_ ? close_->width() : 0) + (minimise_ ? minimise_->width() : 0) +
                        (maximise_ ? maximise_->width() : 0);
    const QRect text = rect().adjusted(8, 0, -buttons - 8, 0);
    // The caption is plain text, shortened to fit.
    painter.drawText(
        text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        painter.fontMetrics().elidedText(window_->windowTitle(), Qt::ElideRight, text.width()));
}

void TWaylandTitleBar::mousePressEvent(QMouseEvent* event) {
    if (Pointer(*event, mapTo(window_, event->position().toPoint()))) return;
    if (event->button() == Qt::LeftButton && window_->windowHandle() != nullptr)
        window_->windowHandle()->startSystemMove();
    if (event->button() == Qt::RightButton) menu_.Show(mapTo(window_, event->position().toPoint()));
}

void TWaylandTitleBar::mouseMoveEvent(QMouseEvent* event) {
    Pointer(*event, mapTo(window_, event->position().toPoint()));
}

void TWaylandTitleBar::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && maximise_ != nullptr) ToggleMaximised();
}

Qt::Edges TWaylandTitleBar::EdgesAt(const QPoint& p) const {
    Qt::Edges edges;
    if (!sizeable_ || border_ == 0) return edges;
    // From the window's edge: the band outside, then kResizeBand in from
    // the visible frame's edge; corners reach twice as far along each side.
    const QMargins band = outside_ + QMargins(kResizeBand, kResizeBand, kResizeBand, kResizeBand);
    const QMargins reach = band + QMargins(kResizeBand, kResizeBand, kResizeBand, kResizeBand);
    const int w = window_->width(), h = window_->height();
    const bool atTop = p.y() < band.top(), atBottom = p.y() >= h - band.bottom();
    const bool atLeft = p.x() < band.left(), atRight = p.x() >= w - band.right();
    if (atLeft || (p.x() < reach.left() && (atTop || atBottom))) edges |= Qt::LeftEdge;
    if (atRight || (p.x() >= w - reach.right() && (atTop || atBottom))) edges |= Qt::RightEdge;
    if (atTop || (p.y() < reach.top() && (atLeft || atRight))) edges |= Qt::TopEdge;
    if (atBottom || (p.y() >= h - reach.bottom() && (atLeft || atRight))) edges |= Qt::BottomEdge;
    // Along a tiled edge the window's neighbour, or the screen's edge, is
    // there: a press belongs to the window's parts.
    return edges & ~tiled_;
}

bool TWaylandTitleBar::Pointer(const QMouseEvent& event, const QPoint& inWindow) {
    const Qt::Edges edges = EdgesAt(inWindow);
    if (event.type() == QEvent::MouseMove) {
        if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
            window_->setCursor(Qt::SizeFDiagCursor);
        else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
            window_->setCursor(Qt::SizeBDiagCursor);
        else if (edges & (Qt::LeftEdge | Qt::RightEdge))
            window_->setCursor(Qt::SizeHorCursor);
        else if (edges & (Qt::TopEdge | Qt::BottomEdge))
            window_->setCursor(Qt::SizeVerCursor);
        else
            window_->unsetCursor();
        return false;
    }
    if (event.type() != QEvent::MouseButtonPress || event.button() != Qt::LeftButton || !edges ||
        window_->windowHandle() == nullptr)
        return false;
    window_->windowHandle()->startSystemResize(edges);
    return true;
}

// The band to resize by reaches past the border over the window's own
// parts: the menu bar and the client area take no press there.
void TWaylandTitleBar::WatchEdges() {
    if (!sizeable_) return;
    for (QWidget* part : window_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (part == this || part->isWindow()) continue;
        part->setMouseTracking(true);
        part->installEventFilter(this);
    }
}

bool TWaylandTitleBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) {
        // A part of the window, at its edge.
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseMove || type == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at =
                static_cast<QWidget*>(watched)->mapTo(window_, mouse->position().toPoint());
            if (Pointer(*mouse, at)) return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::Show:
            // The toolkit's window exists from here on.
            ApplyOutside();
            KeepUsable();
            WatchEdges();
            break;
        case QEvent::Resize:
            // A configure that tiles or untiles the window comes with a new
            // size as a rule, and the toolkit sends no event of its own for it.
            if (const Qt::Edges tiled = ToolkitTiling(); tiled != tiled_) {
                FitTiling(tiled);
            } else {
                PlaceInWindow();
            }
            break;
        case QEvent::WindowTitleChange: update(); break;
        case QEvent::ActivationChange:
            // The bar, its boxes and the border dim together.
            window_->update();
            for (QWidget* w : findChildren<QWidget*>()) w->update();
            update();
            break;
        case QEvent::WindowStateChange:
            tiled_ = ToolkitTiling();
            FitState();
            break;
        case QEvent::Paint: {
            if (borders_.isNull()) break;
            // The border: the window's own pixels outside its contents,
            // inside the band outside, which stays transparent.
            QPainter painter(window_);
            const QColor colour = LookOf(palette(), window_->isActiveWindow()).border;
            const QRect frame = window_->rect().marginsRemoved(outside_);
            const int x = frame.x(), y = frame.y(), w = frame.width(), h = frame.height();
            painter.fillRect(x, y, w, borders_.top(), colour);
            painter.fillRect(x, y + h - borders_.bottom(), w, borders_.bottom(), colour);
            painter.fillRect(x, y, borders_.left(), h, colour);
            painter.fillRect(x + w - borders_.right(), y, borders_.right(), h, colour);
            break;
        }
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (Pointer(*mouse, mouse->position().toPoint())) return true;
            break;
        }
        default: break;
    }
    return QWidget::eventFilter(watched, event);
}
