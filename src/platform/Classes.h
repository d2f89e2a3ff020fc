// SPDX-License-Identifier: MIT
// Objects, components and their notification events.
#pragma once

#include <functional>
#include <string>
#include <vector>

class TObject {
public:
    virtual ~TObject() = default;
};

// Every event handler's signature: the object whose event fired, no result.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// Runs an event's handler the way the application wants handlers run (with
// whatever error leaves it reported); set by the application object, which
// sits above every component. Unset, the handler just runs.
using TEventDispatcher = std::function<void(const TNotifyEvent& handler, TObject* sender)>;
void SetEventDispatcher(TEventDispatcher dispatcher);
void DispatchEvent(const TNotifyEvent& handler, TObject* sender);

// A component belongs to its owner, which destroys it, last made first.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    std::string Name;
    TComponent* Owner() const { return owner_; }
    const std::vector<TComponent*>& Components() const { return components_; }

    // Called once the owner's layout has been applied.
    virtual void Loaded() {}
    // For good: no event of this component fires any more, nor of the
    // components it owns, to which it is passed on.
    virtual void Shutdown();

protected:
    // Binds a handler of a component class to this object.
    template <class T>
    TNotifyEvent Handler(void (T::*method)(TObject*)) {
        T* self = static_cast<T*>(this);
        return [self, method](TObject* sender) { (self->*method)(sender); };
    }

private:
    TComponent* owner_;
    std::vector<TComponent*> components_;
};
