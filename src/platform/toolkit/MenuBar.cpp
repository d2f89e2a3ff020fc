// SPDX-License-Identifier: MIT
// The menu bar's items from the seam's entries, and F10.
#include "platform/toolkit/MenuBar.h"

#include "platform/toolkit/QtText.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QObject>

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

bool IsF10(const QKeyEvent& event) {
    return event.key() == Qt::Key_F10 && event.modifiers() == Qt::NoModifier;
}

// F10 on the bar itself: the bar holds the keyboard (after Escape out of a
// drop-down, or after Left and Right), or an open drop-down hands it the
// keys it does not take.
class TBarKeys final : public QObject {
public:
    explicit TBarKeys(QMenuBar& bar) : QObject(&bar), bar_(bar) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &bar_ && event->type() == QEvent::KeyPress &&
            IsF10(*static_cast<QKeyEvent*>(event)))
            return TakeKey(bar_, *static_cast<QKeyEvent*>(event));
        return QObject::eventFilter(watched, event);
    }

private:
    QMenuBar& bar_;
};

}  // namespace

void Fill(QMenuBar& bar, const std::vector<TMenuEntry>& items) { AddItems(&bar, items); }

void TakeKeysOn(QMenuBar& bar) { bar.installEventFilter(new TBarKeys(bar)); }

// F10 opens the first drop-down, as it does in GNOME's and KDE's programs,
// with the bar's public calls only; the keyboard then goes with the bar's
// own navigation (Down into the drop-down, Left and Right along the bar,
// Escape back out), for which the bar holds the focus.
bool TakeKey(QMenuBar& bar, const QKeyEvent& event) {
    if (!IsF10(event)) return false;
    // In use: a drop-down open, or an item lit with the keyboard in the
    // bar (one lit under the pointer alone is not).
    QAction* lit = bar.activeAction();
    QMenu* open = nullptr;
    if (lit != nullptr && lit->menu() != nullptr && lit->menu()->isVisible()) open = lit->menu();
    if (open != nullptr || (lit != nullptr && bar.hasFocus())) {
        // Out again: the drop-down closed puts the bar out of use, and
        // the focus leaving it ends its keyboard use.
        if (open != nullptr) open->hide();
        bar.clearFocus();
        return true;
    }
    for (QAction* action : bar.actions()) {
        if (!action->isEnabled() || !action->isVisible() || action->isSeparator()) continue;
        bar.setFocus(Qt::MenuBarFocusReason);
        bar.setActiveAction(action);
        return true;
    }
    return false;
}

}  // namespace menubar
