// SPDX-License-Identifier: MIT
// The menu bar's items from the seam's entries, and F10.
#include "platform/toolkit/MenuBar.h"

#include "platform/toolkit/QtText.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

namespace menubar {

namespace {

template <class Container>
void AddItems(Container* target, const std::vector<TMenuEntry>& items) {
    for (const TMenuEntry& item : items) {
        const QString text = Q(item.caption);
        if (!item.items.empty()) {
            QMenu* menu = target->addMenu(text);
            AddItems(menu, item.items);
        } else {
            QAction* action = target->addAction(text);
            QObject::connect(action, &QAction::triggered, [command = item.command] {
                if (command) command();
            });
        }
    }
}

}  // namespace

void Fill(QMenuBar& bar, const std::vector<TMenuEntry>& items) { AddItems(&bar, items); }

// QMenuBar opens its keyboard mode to a lone Alt only, so F10 takes that
// way: what follows (the first item lit, Down opening it, Escape leaving) is
// then the menu bar's own, in every style.
bool TakeKey(QWidget& window, const QKeyEvent& event) {
    if (event.key() != Qt::Key_F10 || event.modifiers() != Qt::NoModifier) return false;
    // A modifier key's own event carries the state before it, as X gives it.
    QKeyEvent altDown(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &altDown);
    QKeyEvent altUp(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &altUp);
    return true;
}

}  // namespace menubar
