// SPDX-License-Identifier: MIT
// Menu items, their captions and access keys.
#include "platform/Menus.h"

#include <set>

// Links menu items into a tree, runs their click handlers and picks access keys for sibling
// captions. AccessKeys yields byte offsets that CaptionWithAccessKey can turn into an inserted
// "&"; both use OwnAccessKey to respect captions that mark their own.
void TMenuItem::Add(TMenuItem* item) {
    items_.push_back(item);
    item->parent_ = this;
}

void TMenuItem::Click() {
    if (OnClick) OnClick(this);
}

TMainMenu::TMainMenu(TComponent* owner) : TComponent(owner), Items(new TMenuItem(this)) {}

namespace {

bool IsKeyCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

}  // namespace

int OwnAccessKey(const std::string& caption) {
    // Stopping one byte early means a trailing "&" marks nothing.
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] != '&') return int(i + 1);
        ++i;
    }
    return -1;
}

std::vector<int> AccessKeys(const std::vector<std::string>& captions) {
    std::vector<int> keys(captions.size(), -1);
    std::set<char> taken;
    // Marked keys are collected before others are handed out, so "Save" beside "&Send" loses S and
    // gets A, offset 1.
    for (size_t i = 0; i < captions.size(); ++i) {
        keys[i] = OwnAccessKey(captions[i]);
        if (keys[i] >= 0) taken.insert(Upper(captions[i][size_t(keys[i])]));
    }
    for (size_t i = 0; i < captions.size(); ++i) {
        if (keys[i] >= 0) continue;
        const std::string& c = captions[i];
        for (size_t j = 0; j < c.size(); ++j) {
            if (c[j] == '&' && j + 1 < c.size() && c[j + 1] == '&') {
                ++j;
                continue;
            }
            // A failed insert means the letter is taken. Bytes of multibyte UTF-8 characters don't
            // qualify, so the offset can't split one.
            if (IsKeyCharacter(c[j]) && taken.insert(Upper(c[j])).second) {
                keys[i] = int(j);
                break;
            }
        }
    }
    return keys;
}

std::string CaptionWithAccessKey(const std::string& caption, int key) {
    if (key < 0 || OwnAccessKey(caption) >= 0) return caption;
    return caption.substr(0, size_t(key)) + "&" + caption.substr(size_t(key));
}
