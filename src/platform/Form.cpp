// SPDX-License-Identifier: MIT
// The form and its system window.
#include "platform/Form.h"

#include "platform/Surface.h"
#include "platform/Toolkit.h"
#include "platform/UserTexts.h"

struct TForm::Native {
    // Members are destroyed in reverse order, so the surface must stay declared before the window.
    std::unique_ptr<TSurface> surface;  // outlives the window that presents it
    std::unique_ptr<TNativeWindow> window;
};

namespace {

// The application object that owns the form, if any.
TFormHost* Host(const TForm& form) { return dynamic_cast<TFormHost*>(form.Owner()); }

void RunCommand(TForm& form, TMenuItem* item) {
    TFormHost* host = Host(form);
    // A command that arrives once destruction has begun, or on a form no application object owns,
    // is dropped.
    if (form.Destroying() || host == nullptr) return;
    host->Dispatch([item](TObject*) { item->Click(); }, item);
}

void Dispatch(TForm& form, const TNotifyEvent& handler) {
    if (TFormHost* host = Host(form)) {
        host->Dispatch(handler, &form);
    } else {
        // A form without a host still gets its events, through the dispatcher the components
        // share.
        DispatchEvent(handler, &form);
    }
}

// The menu's items as the window shows them: the access keys marked.
std::vector<TMenuEntry> Entries(TForm& form, const std::vector<TMenuItem*>& items) {
    std::vector<std::string> captions;
    captions.reserve(items.size());
    for (TMenuItem* item : items) captions.push_back(item->Caption);
    // Asked for one menu level at a time; keys[i] belongs to items[i].
    const std::vector<int> keys = AccessKeys(captions);
    std::vector<TMenuEntry> entries;
    for (size_t i = 0; i < items.size(); ++i) {
        TMenuItem* item = items[i];
        TMenuEntry entry{CaptionWithAccessKey(item->Caption, keys[i]), {}, {}};
        if (!item->Items().empty()) {
            entry.items = Entries(form, item->Items());
        } else {
            // The command holds the form by reference and the item by pointer, so both must live
            // as long as the window can run it.
            entry.command = [&form, item] { RunCommand(form, item); };
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace

// native_ is still null here, so SetColor only brings the canvas brush into line with the default
// colour.
TForm::TForm(TComponent* owner) : TWinControl(owner), canvas_(this) { SetColor(color_); }

// The window's callbacks point at this form, so it goes first; left to member destruction, native_
// would outlast canvas_ and the fields declared after it.
TForm::~TForm() { native_.reset(); }

void TForm::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    left_ = left, top_ = top, width_ = width, height_ = height;
    // The rectangle takes edges, not sizes: left 10 and width 320 give right 330.
    if (native_) native_->window->PlaceOuter({left, top, left + width, top + height});
}

void TForm::SetColor(TColor color) {
    color_ = color;
    canvas_.Brush.Color = color;
    if (native_) {
        native_->surface->SetBackground(color);
        native_->window->SetClientColour(color);
    }
}

// Without a window the answer is the outer width, as there is no client area to measure.
int32_t TForm::ClientWidth() const { return native_ ? native_->window->ClientWidth() : width_; }

int32_t TForm::ClientHeight() const { return native_ ? native_->window->ClientHeight() : height_; }

void TForm::SetClientWidth(int32_t width) {
    // The height is passed back unchanged, since the window takes both sizes at once. Without a
    // window the call has no effect.
    if (native_) native_->window->SetClientSize(width, native_->window->ClientHeight());
}

void TForm::SetClientHeight(int32_t height) {
    if (native_) native_->window->SetClientSize(native_->window->ClientWidth(), height);
}

void TForm::Close() {
    if (TFormHost* host = Host(*this)) {
        host->CloseForm(*this);
    } else {
        Hide();
    }
}

void TForm::Show() {
    HandleNeeded();
    switch (WindowState) {
        case wsMaximized: native_->window->Show(TShowState::kMaximized); break;
        case wsMinimized: native_->window->Show(TShowState::kMinimized); break;
        case wsNormal: native_->window->Show(TShowState::kNormal); break;
    }
}

void TForm::Hide() {
    if (native_) native_->window->Hide();
}

std::string TForm::ScaleRefusal(const std::string& program) const {
    return Toolkit().ScaleRefusal(program, {left_, top_, left_ + width_, top_ + height_});
}

bool TForm::Visible() const { return native_ && native_->window->Visible(); }

void TForm::HandleNeeded() {
    if (native_) return;
    // Built in a local and stored only when complete: if CreateWindow throws, native_ stays null
    // and a later call can start over. Moving the pointer leaves the surface at the address the
    // window was given.
    auto native = std::make_unique<Native>();
    native->surface = std::make_unique<TSurface>(0, 0, color_);
    TWindowSetup setup;
    setup.caption = Caption;
    if (Menu != nullptr) setup.menu = Entries(*this, Menu->Items->Items());
    setup.colour = color_;
    setup.outer = {left_, top_, left_ + width_, top_ + height_};
    setup.onClose = [this] { Close(); };
    setup.onShortOfMemory = [this] {
        if (TFormHost* host = Host(*this))
            host->ShowException(EOutOfResources(msg::kOutOfResources));
    };
    native->window = Toolkit().CreateWindow(*native->surface, std::move(setup));
    native_ = std::move(native);
}

void TForm::DestroyHandle() { native_.reset(); }

TSurface* TForm::ClientSurface() { return native_ ? native_->surface.get() : nullptr; }

void TForm::AfterConstruction() {
    for (TComponent* c : Components()) c->Loaded();
    Dispatch(*this, OnCreate);
}

void TForm::BeforeDestruction() {
    if (destroying_) return;
    // Set before anything else runs, so that a nested call returns at once and menu commands are
    // refused while OnDestroy runs.
    destroying_ = true;
    // Must come before OnDestroy, so that no owned component fires an event into what the handler
    // is taking down.
    Shutdown();
    Dispatch(*this, OnDestroy);
}
