// SPDX-License-Identifier: MIT
#include "platform/toolkit/WaylandTitleBar.h"

#include "platform/UserTexts.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QWindow>

#include <algorithm>

namespace {

// Frames a window from the inside: a child widget holds the caption and the boxes, while an event
// filter on the window paints the border, follows its size, title and state, and turns a left
// press near an edge into a resize. The constructor reserves the room for both in the window's
// contents margins, so margins, painting and hit testing have to agree on one border width. Moves
// and resizes are handed to the platform window, so nothing here tracks a drag.
QToolButton* Box(QWidget* bar, QStyle::StandardPixmap icon, const char* name) {
    auto* button = new QToolButton(bar);
    button->setIcon(bar->style()->standardIcon(icon, nullptr, bar));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);  // the keyboard stays in the window
    button->setAccessibleName(QString::fromUtf8(name));
    button->setToolTip(QString::fromUtf8(name));
    return button;
}

}  // namespace

// A prefix test, so that variants such as "wayland-egl" count too. A program running through the
// xcb plugin on a Wayland desktop gets false and keeps the X manager's frame.
bool TWaylandTitleBar::Needed() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

TWaylandTitleBar::TWaylandTitleBar(QWidget* window, bool sizeable, bool minMax)
    : QWidget(window), window_(window), sizeable_(sizeable), border_(sizeable ? 4 : 1) {
    setObjectName(QStringLiteral("titleBar"));
    // Qt no longer clears the background, so paintEvent has to cover the whole rectangle, which
    // its first fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 1, 1, 1);
    row->setSpacing(0);
    // The stretch pushes the boxes to the right end; the caption is painted over it and is no
    // widget.
    row->addStretch(1);
    // Without these boxes both pointers stay null, which the painting, the double click and the
    // event filter test for.
    if (minMax) {
        minimise_ = Box(this, QStyle::SP_TitleBarMinButton, msg::kMinimiseBox);
        maximise_ = Box(this, QStyle::SP_TitleBarMaxButton, msg::kMaximiseBox);
        connect(minimise_, &QToolButton::clicked, window_, &QWidget::showMinimized);
        connect(maximise_, &QToolButton::clicked, this, [this] { ToggleMaximised(); });
        row->addWidget(minimise_);
        row->addWidget(maximise_);
    }
    close_ = Box(this, QStyle::SP_TitleBarCloseButton, msg::kCloseBox);
    connect(close_, &QToolButton::clicked, window_, &QWidget::close);
    row->addWidget(close_);
    // The 2 is the layout's margin of 1 above and below the box. A font 17 high and a box 24 high
    // give max(27, 26) = 27.
    const int height = std::max(fontMetrics().height() + 10, close_->sizeHint().height() + 2);
    setFixedHeight(height);
    // With a border of 4 and a bar 27 high the margins are 4, 31, 4, 4: the content starts right
    // below the bar.
    window_->setContentsMargins(border_, border_ + height, border_, border_);
    window_->setMouseTracking(true);  // the cursor shows the edge to resize by
    window_->installEventFilter(this);
    // The bar is in no layout of the window, so it is placed by hand, here once and then on each
    // Resize the filter sees.
    PlaceInWindow();
}

void TWaylandTitleBar::PlaceInWindow() {
    // A window 800 wide with a border of 4 gets a bar 792 wide at (4, 4). The lower bound keeps
    // the width positive in a window narrower than its two borders.
    setGeometry(border_, border_, std::max(1, window_->width() - 2 * border_), height());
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
    const bool active = window_->isActiveWindow();
    // Of the border's colour, so that bar and border read as one frame
    // around the menu bar; the caption in the theme's text colour on it.
    const QPalette::ColorGroup group = active ? QPalette::Active : QPalette::Inactive;
    painter.fillRect(rect(), palette().color(group, QPalette::Mid));
    painter.setPen(palette().color(group, QPalette::WindowText));
    QFont font = painter.font();
    font.setBold(active);
    painter.setFont(font);
    // Box widths are taken off the right so that the caption never runs under them: a bar 792 wide
    // with three boxes of 24 leaves 792 - 8 - 72 - 8 = 704 for the text.
    const int buttons = (close_ ? close_->width() : 0) + (minimise_ ? minimise_->width() : 0) +
                        (maximise_ ? maximise_->width() : 0);
    const QRect text = rect().adjusted(8, 0, -buttons - 8, 0);
    // The caption is plain text, shortened to fit.
    painter.drawText(
        text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        painter.fontMetrics().elidedText(window_->windowTitle(), Qt::ElideRight, text.width()));
}

void TWaylandTitleBar::mousePressEvent(QMouseEvent* event) {
    // The boxes take their own presses, so a move starts from the bare bar. The platform window is
    // null until the window has been created.
    if (event->button() == Qt::LeftButton && window_->windowHandle() != nullptr)
        window_->windowHandle()->startSystemMove();
}

void TWaylandTitleBar::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base handler would pass the second press on to mousePressEvent and start another move;
    // here it toggles, or does nothing in a window without a maximise box.
    if (event->button() == Qt::LeftButton && maximise_ != nullptr) ToggleMaximised();
}

Qt::Edges TWaylandTitleBar::EdgesAt(const QPoint& p) const {
    Qt::Edges edges;
    // No edges means no resize cursor and no resize, so a fixed or maximised window needs no test
    // in the filter.
    if (!sizeable_ || window_->isMaximized()) return edges;
    // Corners reach a little along each side, as the title bar's height.
    const int reach = std::max(border_, height() / 2);
    const int w = window_->width(), h = window_->height();
    // With a border of 4 and a bar 27 high, reach is 13. Point (10, 2) is past the left border but
    // within reach on the top strip, so it gives left and top, a corner; (100, 2) gives top alone.
    if (p.x() < border_ || (p.x() < reach && (p.y() < border_ || p.y() >= h - border_)))
        edges |= Qt::LeftEdge;
    // Pixels run from 0 to w - 1, hence >= here and < on the left: at width 800 the right border
    // is 796 to 799.
    if (p.x() >= w - border_ || (p.x() >= w - reach && (p.y() < border_ || p.y() >= h - border_)))
        edges |= Qt::RightEdge;
    if (p.y() < border_ || (p.y() < reach && (p.x() < border_ || p.x() >= w - border_)))
        edges |= Qt::TopEdge;
    if (p.y() >= h - border_ || (p.y() >= h - reach && (p.x() < border_ || p.x() >= w - border_)))
        edges |= Qt::BottomEdge;
    return edges;
}

bool TWaylandTitleBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::Resize: PlaceInWindow(); break;
        case QEvent::WindowTitleChange:
        case QEvent::ActivationChange: update(); break;
        // The icon follows the state change and not the click, so it is also right when the
        // compositor or a shortcut maximises the window.
        case QEvent::WindowStateChange:
            if (maximise_ != nullptr)
                maximise_->setIcon(style()->standardIcon(window_->isMaximized()
                                                             ? QStyle::SP_TitleBarNormalButton
                                                             : QStyle::SP_TitleBarMaxButton,
                                                         nullptr, this));
            break;
        // The filter runs before the window's own paintEvent, and the event still goes on to it.
        case QEvent::Paint: {
            // The border: the window's own pixels outside its contents.
            QPainter painter(window_);
            const QColor colour = palette().color(QPalette::Mid);
            const int w = window_->width(), h = window_->height();
            painter.fillRect(0, 0, w, border_, colour);
            painter.fillRect(0, h - border_, w, border_, colour);
            painter.fillRect(0, 0, border_, h, colour);
            painter.fillRect(w - border_, 0, border_, h, colour);
            break;
        }
        case QEvent::MouseMove: {
            const Qt::Edges edges = EdgesAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            // Corners are compared as exact pairs first, since the single-edge tests below would
            // match them as well.
            if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
                window_->setCursor(Qt::SizeFDiagCursor);
            else if (edges == (Qt::RightEdge | Qt::TopEdge) ||
                     edges == (Qt::LeftEdge | Qt::BottomEdge))
                window_->setCursor(Qt::SizeBDiagCursor);
            else if (edges & (Qt::LeftEdge | Qt::RightEdge))
                window_->setCursor(Qt::SizeHorCursor);
            else if (edges & (Qt::TopEdge | Qt::BottomEdge))
                window_->setCursor(Qt::SizeVerCursor);
            else
                window_->unsetCursor();
            break;
        }
        case QEvent::MouseButtonPress: {
            auto* press = static_cast<QMouseEvent*>(event);
            const Qt::Edges edges = EdgesAt(press->position().toPoint());
            // Returning true keeps the press from the window, as the compositor takes over the
            // pointer for the resize. Other presses go on as usual.
            if (press->button() == Qt::LeftButton && edges && window_->windowHandle() != nullptr) {
                window_->windowHandle()->startSystemResize(edges);
                return true;
            }
            break;
        }
        default: break;
    }
    return QWidget::eventFilter(watched, event);
}
