// SPDX-License-Identifier: MIT
// PNG encoding through Qt's image writer.
#include "platform/PngWriter.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

namespace png {

std::vector<uint8_t> Encode(int32_t width, int32_t height, const uint32_t* pixels, bool alpha) {
    // The pixels are used where they are, not copied: 0xAARRGGBB words are
    // Qt's own 32-bit layout.
    const QImage image(reinterpret_cast<const uchar*>(pixels), width, height, qsizetype(width) * 4,
                       alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) return {};
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace png
