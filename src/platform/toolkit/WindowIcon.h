// SPDX-License-Identifier: MIT
// The program's window icon, a bitmap among the program's resources.
#pragma once

#include <QIcon>
#include <QString>

// The bitmap decoded by our own reader: the toolkit's image reader would
// first ask the MIME database what a name without a suffix holds and load
// every image format plugin to ask each of them, which costs the start
// several milliseconds. A null icon when the resource is missing or no
// bitmap.
QIcon WindowIconFromBitmap(const QString& resource);
