// SPDX-License-Identifier: MIT
// The message box's layout: wrapping, scrolling, selectable plain text.
#include "platform/toolkit/MessageBox.h"

#include "platform/toolkit/DisplayServer.h"
#include "platform/toolkit/WindowDriver.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

TMessageBox::TMessageBox(const QString& caption, const QString& text, QWidget* owner)
    : QDialog(owner) {
    // A message box has a title and a close box, nothing to minimise or
    // maximise.
    // Where it draws them itself it is frameless, as the toolkit counts it
    // (the toolkit takes the frameless hint away beside the others).
    setWindowFlags(Qt::Dialog);
    if (!TDisplayServer::WindowDriver(*this)->Frame(false, false))
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(caption);
    setWindowModality(Qt::ApplicationModal);
    setAccessibleDescription(text);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()
                        ->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this)
                        .pixmap(iconSize, iconSize));

    auto* shown = new QTextEdit(this);
    shown->setObjectName(QStringLiteral("text"));
    shown->setAcceptRichText(false);
    shown->setPlainText(text);
    shown->setReadOnly(true);
    shown->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    shown->setFrameShape(QFrame::NoFrame);
    shown->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    shown->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    shown->setAccessibleName(caption);
    QPalette palette = shown->palette();  // looks like a label, not like a field
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    palette.setColor(QPalette::Text, palette.color(QPalette::WindowText));
    shown->setPalette(palette);
    FitText(*shown, text, owner);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setCenterButtons(
        style()->styleHint(QStyle::SH_MessageBox_CenterButtons, nullptr, this));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setDefault(true);
    ok->setFocus();  // Return and Space answer at once; Tab reaches the text

    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(shown, 1);
    auto* column = new QVBoxLayout(this);
    column->addLayout(row);
    column->addWidget(buttons);
    column->setSizeConstraint(QLayout::SetFixedSize);
    setTabOrder(ok, shown);
    // Where no window manager takes Alt+F4, it closes the box as its close
    // box does.
    auto* altF4 = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this);
    altF4->setContext(Qt::WindowShortcut);
    connect(altF4, &QShortcut::activated, this, &QDialog::close);
}

void TMessageBox::FitText(QTextEdit& shown, const QString& text, QWidget* owner) {
    const QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QFontMetrics metrics(shown.font());
    int longest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        longest = std::max(longest, metrics.horizontalAdvance(line));
    // The text edit lays its own document out at its present width, so a
    // copy tells the height at the width it is going to have.
    std::unique_ptr<QTextDocument> probe(shown.document()->clone());
    probe->setDefaultFont(shown.font());
    const int margins = int(std::ceil(2 * probe->documentMargin())) + 2;
    const int width = std::min(longest + margins, std::min(area.width() / 2, 500));
    probe->setTextWidth(width);
    int height = int(std::ceil(probe->size().height()));
    int bar = 0;
    if (height > area.height() * 3 / 5) {
        height = area.height() * 3 / 5;
        bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &shown);
        shown.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    } else {
        shown.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    shown.setFixedSize(width + bar, height);
}
