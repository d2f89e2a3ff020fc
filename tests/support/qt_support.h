// SPDX-License-Identifier: MIT
// Helpers for tests that run the platform on Qt's offscreen platform.
#pragma once

#include "platform/Application.h"
#include "platform/Timers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

// Timers whose ticks the test delivers by hand.
class ManualTimers final : public TTimerSource {
public:
    int Start(TTimer& timer, uint32_t interval) override {
        ++starts;
        if (exhausted) return 0;
        running[++lastId] = {&timer, interval};
        return lastId;
    }
    void Stop(int id) override { running.erase(id); }

    // One tick of every running timer.
    void Tick() {
        auto now = running;
        for (auto& [id, t] : now)
            if (running.count(id)) t.timer->DeliverTick();
    }

    struct Running {
        TTimer* timer;
        uint32_t interval;
    };
    std::map<int, Running> running;
    int lastId = 0;
    int starts = 0;
    bool exhausted = false;
};

inline void Pump() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

inline QWidget* WindowOf(const QString& caption) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == caption) return w;
    return nullptr;
}

inline QMenuBar* MenuBarOf(const QString& caption) {
    QWidget* window = WindowOf(caption);
    return window != nullptr ? window->findChild<QMenuBar*>() : nullptr;
}

// The real menu action: a menu-bar item, or an item of a drop-down.
inline QAction* MenuAction(QMenuBar* bar, const QString& top, const QString& item = QString()) {
    if (bar == nullptr) return nullptr;
    for (QAction* a : bar->actions()) {
        if (QString(a->text()).remove('&') != top) continue;
        if (item.isEmpty()) return a;
        if (a->menu() == nullptr) return nullptr;
        for (QAction* sub : a->menu()->actions())
            if (QString(sub->text()).remove('&') == item) return sub;
    }
    return nullptr;
}

// Chooses a command of the window's menu through its real action.
inline void Choose(const QString& caption, const QString& top, const QString& item = QString()) {
    QAction* action = MenuAction(MenuBarOf(caption), top, item);
    ASSERT_NE(action, nullptr) << top.toStdString() << " " << item.toStdString();
    action->trigger();
    Pump();
}

// The parts of a message box as a user meets them.
struct BoxParts {
    QDialog* box = nullptr;
    QTextEdit* text = nullptr;
    QLabel* icon = nullptr;
    QDialogButtonBox* buttons = nullptr;
    QPushButton* ok = nullptr;
};

inline BoxParts PartsOf(QWidget* widget) {
    BoxParts parts;
    parts.box = qobject_cast<QDialog*>(widget);
    if (parts.box == nullptr) return parts;
    parts.text = parts.box->findChild<QTextEdit*>();
    parts.icon = parts.box->findChild<QLabel*>();
    parts.buttons = parts.box->findChild<QDialogButtonBox*>();
    if (parts.buttons != nullptr) parts.ok = parts.buttons->button(QDialogButtonBox::Ok);
    if (parts.text == nullptr || parts.icon == nullptr || parts.ok == nullptr) parts.box = nullptr;
    return parts;
}

// Whether a label shows the style's error icon.
inline bool ShowsErrorIcon(const QLabel& icon) {
    const QPixmap shown = icon.pixmap();
    if (shown.isNull()) return false;
    const QPixmap error =
        icon.style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(shown.size());
    return shown.toImage() == error.toImage();
}

// Answers exception boxes as a user would: records each and presses OK,
// after running `whileOpen` with the box still open.
class BoxWatcher {
public:
    struct Seen {
        std::string title, text;  // the text as the box shows it
        bool critical, applicationModal;
        int buttons;
    };
    std::vector<Seen> seen;
    std::function<void()> whileOpen;
    // Called with the open box before it is answered.
    std::function<void(const BoxParts&)> inspect;

    BoxWatcher() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start();
    }

private:
    void Look() {
        const BoxParts parts = PartsOf(QApplication::activeModalWidget());
        QDialog* box = parts.box;
        if (box == nullptr || box->property("answered").toBool()) return;
        box->setProperty("answered", true);
        seen.push_back({box->windowTitle().toStdString(), parts.text->toPlainText().toStdString(),
                        ShowsErrorIcon(*parts.icon), box->windowModality() == Qt::ApplicationModal,
                        int(parts.buttons->buttons().size())});
        if (inspect) inspect(parts);
        if (whileOpen) whileOpen();
        parts.ok->click();
    }
    QTimer timer_;
};
