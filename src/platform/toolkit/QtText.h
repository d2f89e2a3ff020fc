// SPDX-License-Identifier: MIT
// Our strings and colours as the toolkit takes them.
#pragma once

#include "platform/Types.h"

#include <QColor>
#include <QString>

#include <string>

inline QString Q(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

inline QColor ToQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
