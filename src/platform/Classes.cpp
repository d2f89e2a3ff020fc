// SPDX-License-Identifier: MIT
// Components, their ownership, and the event dispatcher.
#include "platform/Classes.h"

#include <algorithm>
#include <utility>

namespace {
TEventDispatcher dispatcher;
}

void SetEventDispatcher(TEventDispatcher d) { dispatcher = std::move(d); }

void DispatchEvent(const TNotifyEvent& handler, TObject* sender) {
    if (dispatcher) {
        dispatcher(handler, sender);
    } else if (handler) {
        handler(sender);
    }
}

TComponent::TComponent(TComponent* owner) : owner_(owner) {
    if (owner_ != nullptr) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
    // Each child is unlinked on both sides before it is deleted, so its own destructor skips the
    // erase below. Reading the list afresh every round keeps the loop right when a child's
    // destructor removes siblings.
    while (!components_.empty()) {
        TComponent* last = components_.back();
        components_.pop_back();
        last->owner_ = nullptr;
        delete last;
    }
    // Still set when the component is deleted directly; leaving the list keeps the owner from
    // deleting it again.
    if (owner_ != nullptr) {
        auto& siblings = owner_->components_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

void TComponent::Shutdown() {
    for (TComponent* c : components_) c->Shutdown();
}
