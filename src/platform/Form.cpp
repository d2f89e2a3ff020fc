// SPDX-License-Identifier: MIT
// The form and its system window.
#include "platform/Form.h"

#include "platform/Application.h"
#include "platform/Surface.h"
#include "platform/UserTexts.h"
#include "platform/toolkit/ClientArea.h"
#include "platform/toolkit/FormWindow.h"
#include "platform/toolkit/QtText.h"

#include <QRect>

#include <algorithm>

struct TForm::Native {
    std::unique_ptr<TSurface> surface;  // outlives the window that presents it
    std::unique_ptr<FormWindow> window;
};

namespace {

void RunCommand(TForm& form, TMenuItem* item) {
    if (form.Destroying() || Application == nullptr) return;
    Application->Dispatch([item](TObject*) { item->Click(); }, item);
}

}  // namespace

TForm::TForm(TComponent* owner) : TWinControl(owner), canvas_(this) { SetColor(color_); }

TForm::~TForm() { native_.reset(); }

void TForm::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    left_ = left, top_ = top, width_ = width, height_ = height;
    if (native_) native_->window->PlaceOuter(left, top, width, height);
}

void TForm::SetColor(TColor color) {
    color_ = color;
    canvas_.Brush.Color = color;
    if (native_) {
        native_->surface->SetBackground(color);
        native_->window->SetClientColour(color);
    }
}

int32_t TForm::ClientWidth() const { return native_ ? native_->window->Client()->width() : width_; }

int32_t TForm::ClientHeight() const {
    return native_ ? native_->window->Client()->height() : height_;
}

void TForm::SetClientWidth(int32_t width) {
    if (!native_) return;
    FormWindow& w = *native_->window;
    w.resize(std::max(0, width + w.width() - w.Client()->width()), w.height());
}

void TForm::SetClientHeight(int32_t height) {
    if (!native_) return;
    FormWindow& w = *native_->window;
    w.resize(w.width(), std::max(0, height + w.height() - w.Client()->height()));
}

void TForm::Close() {
    if (Application != nullptr && Application->MainForm() == this) {
        Application->Terminate();
    } else {
        Hide();
    }
}

void TForm::Show() {
    HandleNeeded();
    FormWindow& w = *native_->window;
    w.ShowPlaced([&] {
        switch (WindowState) {
            case wsMaximized: w.showMaximized(); break;
            case wsMinimized: w.showMinimized(); break;
            case wsNormal: w.show(); break;
        }
    });
    w.raise();
    w.activateWindow();
}

void TForm::Hide() {
    if (native_) native_->window->hide();
}

bool TForm::Visible() const { return native_ && native_->window->isVisible(); }

void TForm::HandleNeeded() {
    if (native_) return;
    auto native = std::make_unique<Native>();
    native->surface = std::make_unique<TSurface>(0, 0, color_);
    TSurface* surface = native->surface.get();
    native->window = std::make_unique<FormWindow>(*surface, color_);
    FormWindow& w = *native->window;
    surface->OnChanged = [client = w.Client()](const TRect& r) {
        client->Changed(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
    };
    w.setWindowTitle(Q(Caption));
    w.OnClose = [this] { Close(); };
    w.OnShortOfMemory = [] {
        if (Application != nullptr)
            Application->ShowException(EOutOfResources(msg::kOutOfResources));
    };
    if (Menu != nullptr)
        w.AddMenu(Menu->Items->Items(), [this](TMenuItem* item) { RunCommand(*this, item); });
    native_ = std::move(native);
    w.PlaceOuter(left_, top_, width_, height_);
    w.Layout();
}

void TForm::DestroyHandle() { native_.reset(); }

TSurface* TForm::ClientSurface() { return native_ ? native_->surface.get() : nullptr; }

void TForm::AfterConstruction() {
    for (TComponent* c : Components()) c->Loaded();
    Application->Dispatch(OnCreate, this);
}

void TForm::BeforeDestruction() {
    if (destroying_) return;
    destroying_ = true;
    Shutdown();
    Application->Dispatch(OnDestroy, this);
}
