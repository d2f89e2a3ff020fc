// SPDX-License-Identifier: MIT
// Preloaded into a Qt program where no input can be injected (a headless
// Wayland compositor has no seat): on SIGUSR1 it runs the commands in the
// file $REMOTE_CONTROL, one a line, and appends what they answer and then
// "done N" (N counting the signals taken) to $REMOTE_CONTROL.out, where it
// first writes "ready" once the program's event loop runs.
//   item TOP [ITEM]   triggers the real menu action TOP, or ITEM of its menu
//   client            answers "client X Y W H", the client area in the window
//   window            answers "window W H", the window's inner size
//   resize W H        resizes the window
//   minimize | normal changes the window's state
//   click X Y         a left click at X, Y of the window's inner area
//   press BUTTON X Y  a press and release of the mouse button BUTTON (left,
//                     right) at X, Y, to the widget there
//   key KEYS          the key sequence KEYS (as "Alt+Space") to the window
//   popup             answers "popup TEXT|TEXT..." with the items of the
//                     popup menu shown (or shown since the last press or
//                     key and refused a surface by the platform), or
//                     "no popup"
//   popup-item TEXT   triggers that item of that popup menu
//   maximize | fullscreen  as minimize
//   state             answers "state NAMES", the window's states
//   minimum           answers "minimum W H", the window's minimum size
#include <qpa/qwindowsysteminterface.h>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace {

int wakeFds[2] = {-1, -1};
int taken = 0;

// The popup menu the program last showed. Qt 6.11 on Wayland refuses a
// grabbing popup a surface when its window has had no input from a seat,
// which a headless compositor never gives: the menu is then shown, and
// refused, at once.
QPointer<QMenu> lastShown;

class ShowWatcher final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* menu = qobject_cast<QMenu*>(object); menu != nullptr && menu->isWindow())
                lastShown = menu;
        return false;
    }
};

void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(wakeFds[1], &byte, 1);
}

QWidget* MainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->findChild<QMenuBar*>() != nullptr) return w;
    return nullptr;
}

QAction* Find(const QList<QAction*>& actions, const QString& text) {
    for (QAction* a : actions)
        if (QString(a->text()).remove('&') == text) return a;
    return nullptr;
}

QString Run(const QString& line) {
    const QStringList w = line.split(' ', Qt::SkipEmptyParts);
    QWidget* window = MainWindow();
    if (w.isEmpty() || window == nullptr) return QStringLiteral("no window");
    if (w[0] == "item" && w.size() >= 2) {
        QAction* top = Find(window->findChild<QMenuBar*>()->actions(), w[1]);
        if (top != nullptr && w.size() >= 3 && top->menu() != nullptr)
            top = Find(top->menu()->actions(), w.mid(2).join(' '));
        if (top == nullptr) return QStringLiteral("no item");
        top->trigger();
        return QStringLiteral("ok");
    }
    if (w[0] == "client") {
        for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            // Neither the menu bar nor the title bar the window draws on Wayland.
            if (qobject_cast<QMenuBar*>(child) == nullptr &&
                child->objectName() != QLatin1String("titleBar"))
                return QStringLiteral("client %1 %2 %3 %4")
                    .arg(child->x())
                    .arg(child->y())
                    .arg(child->width())
                    .arg(child->height());
        return QStringLiteral("no client");
    }
    if (w[0] == "window")
        return QStringLiteral("window %1 %2").arg(window->width()).arg(window->height());
    if (w[0] == "resize" && w.size() == 3) {
        window->resize(w[1].toInt(), w[2].toInt());
        return QStringLiteral("ok");
    }
    if (w[0] == "minimize") {
        window->setWindowState(Qt::WindowMinimized);
        return QStringLiteral("ok");
    }
    if (w[0] == "normal") {
        window->setWindowState(Qt::WindowNoState);
        return QStringLiteral("ok");
    }
    if (w[0] == "maximize") {
        window->setWindowState(Qt::WindowMaximized);
        return QStringLiteral("ok");
    }
    if (w[0] == "fullscreen") {
        window->setWindowState(Qt::WindowFullScreen);
        return QStringLiteral("ok");
    }
    if (w[0] == "state") {
        QStringList names;
        const Qt::WindowStates states = window->windowState();
        if (states & Qt::WindowMinimized) names << QStringLiteral("minimized");
        if (states & Qt::WindowMaximized) names << QStringLiteral("maximized");
        if (states & Qt::WindowFullScreen) names << QStringLiteral("fullscreen");
        if (names.isEmpty()) names << QStringLiteral("normal");
        return QStringLiteral("state ") + names.join(' ');
    }
    if (w[0] == "minimum")
        return QStringLiteral("minimum %1 %2")
            .arg(window->minimumWidth())
            .arg(window->minimumHeight());
    if (w[0] == "popup" || w[0] == "popup-item") {
        QMenu* shown = lastShown;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(top); menu != nullptr && menu->isVisible())
                shown = menu;
        if (shown == nullptr) return QStringLiteral("no popup");
        QStringList texts;
        for (QAction* a : shown->actions())
            if (!a->isSeparator()) texts << QString(a->text()).remove('&');
        if (w[0] == "popup") return QStringLiteral("popup ") + texts.join('|');
        QAction* item = Find(shown->actions(), w.mid(1).join(' '));
        if (item == nullptr) return QStringLiteral("no item");
        shown->close();
        lastShown = nullptr;
        item->trigger();
        return QStringLiteral("ok");
    }
    if (w[0] == "key" && w.size() == 2) {
        lastShown = nullptr;
        const QKeySequence keys(w[1]);
        if (keys.isEmpty()) return QStringLiteral("no keys");
        const QKeyCombination combination = keys[0];
        // Through the window system's queue, as a real key comes, so that
        // shortcuts see it.
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(
                window->windowHandle(), type, combination.key(), combination.keyboardModifiers());
        return QStringLiteral("ok");
    }
    if (w[0] == "press" && w.size() == 4) {
        lastShown = nullptr;
        const Qt::MouseButton button = w[1] == "right" ? Qt::RightButton : Qt::LeftButton;
        const QPoint at(w[2].toInt(), w[3].toInt());
        QWidget* target = window->childAt(at) != nullptr ? window->childAt(at) : window;
        const QPointF local = target->mapFrom(window, at);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, local, target->mapToGlobal(local), button,
                          type == QEvent::MouseButtonPress ? button : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &e);
        }
        return QStringLiteral("ok");
    }
    if (w[0] == "click" && w.size() == 3) {
        const QPoint at(w[1].toInt(), w[2].toInt());
        QWidget* target = window->childAt(at) != nullptr ? window->childAt(at) : window;
        const QPointF local = target->mapFrom(window, at);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, local, target->mapToGlobal(local), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
            QCoreApplication::sendEvent(target, &e);
        }
        return QStringLiteral("ok");
    }
    return QStringLiteral("unknown");
}

void Append(const QString& text) {
    QFile out(QString::fromLocal8Bit(qgetenv("REMOTE_CONTROL")) + ".out");
    if (out.open(QIODevice::Append)) out.write((text + '\n').toUtf8());
}

void Take() {
    char bytes[64];
    while (read(wakeFds[0], bytes, sizeof bytes) > 0) {
    }
    const QString path = QString::fromLocal8Bit(qgetenv("REMOTE_CONTROL"));
    QFile in(path);
    QStringList answers;
    if (in.open(QIODevice::ReadOnly)) {
        for (const QString& line : QString::fromUtf8(in.readAll()).split('\n', Qt::SkipEmptyParts))
            answers << Run(line);
    }
    answers << QStringLiteral("done %1").arg(++taken);
    Append(answers.join('\n'));
}

void Start() {
    if (pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, [] { Take(); });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &action, nullptr);
    qApp->installEventFilter(new ShowWatcher(qApp));
    QTimer::singleShot(0, qApp, [] { Append(QStringLiteral("ready")); });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Start)
