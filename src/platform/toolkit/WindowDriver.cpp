// SPDX-License-Identifier: MIT
// What a window driver does where its server asks nothing of its own.
#include "platform/toolkit/WindowDriver.h"

#include "platform/toolkit/ClientPresenter.h"

#include <QByteArray>
#include <QEvent>
#include <QWidget>

void TWindowDriver::ShowPlaced(const std::function<void()>& show, bool) { show(); }

void TWindowDriver::Event(const QEvent&) {}

void TWindowDriver::NativeEvent(const QByteArray&, void*) {}

void TWindowDriver::BeforeLayout() {}

std::unique_ptr<TClientPresenter> TWindowDriver::Presenter(QWidget&, TSurface&) { return nullptr; }
