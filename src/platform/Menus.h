// SPDX-License-Identifier: MIT
// Menus: a tree of items with captions and click events.
#pragma once

#include "platform/Classes.h"

#include <string>
#include <vector>

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* owner) : TComponent(owner) {}

    std::string Caption;  // UTF-8; "&" marks the item's own access key
    TNotifyEvent OnClick;

    void Add(TMenuItem* item);
    const std::vector<TMenuItem*>& Items() const { return items_; }
    TMenuItem* Parent() const { return parent_; }  // kept for the program's code

    // What choosing the item does: its OnClick, with the item as Sender.
    virtual void Click();

private:
    std::vector<TMenuItem*> items_;
    TMenuItem* parent_ = nullptr;
};

class TMainMenu : public TComponent {
public:
    explicit TMainMenu(TComponent* owner);
    TMenuItem* Items;  // the menu bar's items are its children
};

// The byte offset of the access key that a caption marks itself with "&",
// or -1 ("&&" is a literal "&").
int OwnAccessKey(const std::string& caption);

// Access keys for one row of sibling captions: each caption keeps its own,
// the others get the first digit or Latin letter (compared in upper case)
// that no sibling has taken. Byte offsets into the captions, -1 for none.
std::vector<int> AccessKeys(const std::vector<std::string>& captions);

// The caption with "&" before the access key at `key` (unless it marks its
// own), for a menu that shows access keys the same way.
std::string CaptionWithAccessKey(const std::string& caption, int key);
