// SPDX-License-Identifier: MIT
// A message box for text from outside. The text is plain text, never markup.
// It wraps, also inside a word too long for a line, and scrolls once it
// would take more than three fifths of the screen's height, so that the box
// always fits the screen with its OK button in reach. All of it can be
// selected and copied, and assistive technology reads it whole.
#pragma once

#include <QDialog>

class QTextEdit;

class TMessageBox final : public QDialog {
public:
    TMessageBox(const QString& caption, const QString& text, QWidget* owner);

private:
    // As wide as its longest line up to half the screen (at most 500 pixels,
    // as message boxes go), as tall as the wrapped text up to three fifths
    // of the screen, with a scroll bar beyond that.
    void FitText(QTextEdit& shown, const QString& text, QWidget* owner);
};
