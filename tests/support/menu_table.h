// SPDX-License-Identifier: MIT
// The main window's menu from its one table, tests/support/menu.txt (the
// build gives its path as VELTRANO_MENU_TABLE).
#pragma once

#include <QString>
#include <QStringList>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

inline const char* const kMenuTable = VELTRANO_MENU_TABLE;

// The menu bar's captions in order, each with its drop-down's.
inline std::vector<std::pair<QString, QStringList>> MenuTable() {
    std::vector<std::pair<QString, QStringList>> items;
    std::ifstream in(kMenuTable);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("  ", 0) == 0) {
            if (!items.empty()) items.back().second << QString::fromStdString(line.substr(2));
        } else {
            items.emplace_back(QString::fromStdString(line), QStringList());
        }
    }
    return items;
}
