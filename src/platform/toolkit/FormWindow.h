// SPDX-License-Identifier: MIT
// The system window of a form: menu bar on top, client area below.
#pragma once

#include "platform/Graphics.h"

#include <QElapsedTimer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <vector>

class ClientArea;
class QMenuBar;
class TMenuItem;
class TSurface;

class FormWindow final : public QWidget {
public:
    FormWindow(TSurface& surface, TColor colour);

    QMenuBar* Bar() { return bar_; }
    ClientArea* Client() { return client_; }
    bool HasMenu() const;

    // The menu bar's items and their drop-downs; choosing a command calls
    // `run` with its item.
    void AddMenu(const std::vector<TMenuItem*>& items, const std::function<void(TMenuItem*)>& run);
    void SetClientColour(TColor colour);

    void Layout();

    // Places the window by its outer size once the window manager has told
    // its frame, which it does only after the window is mapped.
    void PlaceOuter(int left, int top, int width, int height);

    // The close box, Close on the window menu, Alt+F4: the window stays
    // until this decides.
    std::function<void()> OnClose;

protected:
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void AdjustOuter();

    TSurface& surface_;
    QMenuBar* bar_;
    ClientArea* client_;
    QRect outer_;
    bool pendingOuter_ = false;
    QElapsedTimer shown_;
};
