// SPDX-License-Identifier: MIT
// Helpers for tests that run the platform on Qt's offscreen platform.
#pragma once

#include "Forms.h"
#include "Timers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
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

// Answers exception boxes as a user would: records each and presses OK,
// after running `whileOpen` with the box still open.
class BoxWatcher {
public:
    struct Seen {
        std::string title, text;
        bool critical, applicationModal;
        int buttons;
    };
    std::vector<Seen> seen;
    std::function<void()> whileOpen;

    BoxWatcher() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start();
    }

private:
    void Look() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || box->property("answered").toBool()) return;
        box->setProperty("answered", true);
        seen.push_back({box->windowTitle().toStdString(), box->text().toStdString(),
                        box->icon() == QMessageBox::Critical,
                        box->windowModality() == Qt::ApplicationModal,
                        int(box->buttons().size())});
        if (whileOpen) whileOpen();
        box->button(QMessageBox::Ok)->click();
    }
    QTimer timer_;
};
