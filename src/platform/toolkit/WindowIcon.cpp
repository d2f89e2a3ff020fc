// SPDX-License-Identifier: MIT
// The window icon from the program's resources, through the BMP reader.
#include "platform/toolkit/WindowIcon.h"

#include "bmp/BmpReader.h"

#include <QFile>
#include <QImage>
#include <QPixmap>

QIcon WindowIconFromBitmap(const QString& resource) {
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly)) return QIcon();
    const QByteArray bytes = file.readAll();
    bmp::Result r = bmp::Decode(std::span<const uint8_t>(
        reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
    if (r.status != bmp::Status::Ok) return QIcon();
    const bmp::Image& image = r.image;
    // The reader's words are 0xFFRRGGBB, what the toolkit calls RGB32; the
    // copy outlives the reader's storage.
    const QImage view(reinterpret_cast<const uchar*>(image.pixels.get()), image.width, image.height,
                      qsizetype(image.width) * 4, QImage::Format_RGB32);
    return QIcon(QPixmap::fromImage(view.copy()));
}
