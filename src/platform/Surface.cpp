#include "Surface.h"

#include <QImage>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

struct TSurface::Image {
    QImage pixels;
    std::vector<uint32_t> scratch;  // what a line covered before it was drawn
};

namespace {

QColor ToQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Aliased painting on the image: the pixel grid of the old device context.
struct Painter : QPainter {
    explicit Painter(QImage& image) : QPainter(&image) {
        setRenderHint(QPainter::Antialiasing, false);
        setCompositionMode(QPainter::CompositionMode_Source);
    }
};

QPen ToQPen(const TPen& pen) {
    QPen q(ToQColor(pen.Color), std::max(1, pen.Width), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    return q;
}

TRect Grow(const TRect& r, int32_t by) {
    return {r.Left - by, r.Top - by, r.Right + by, r.Bottom + by};
}

}  // namespace

TSurface::TSurface(int32_t width, int32_t height, TColor background)
    : image_(std::make_unique<Image>()), background_(background) {
    image_->pixels = QImage(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
    image_->pixels.fill(ToQColor(background_));
}

TSurface::~TSurface() = default;

int32_t TSurface::Width() const { return image_->pixels.width(); }
int32_t TSurface::Height() const { return image_->pixels.height(); }

TColor TSurface::Pixel(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return -1;
    QRgb p = image_->pixels.pixel(x, y);
    return TColor(qRed(p) | qGreen(p) << 8 | qBlue(p) << 16);
}

void TSurface::Changed(TRect r) {
    r.Left = std::max(r.Left, 0);
    r.Top = std::max(r.Top, 0);
    r.Right = std::min(r.Right, Width());
    r.Bottom = std::min(r.Bottom, Height());
    if (r.Left >= r.Right || r.Top >= r.Bottom) return;
    changedPixels_ += uint64_t(r.Right - r.Left) * uint64_t(r.Bottom - r.Top);
    if (OnChanged) OnChanged(r);
}

void TSurface::Ellipse(const TPen& pen, const TBrush& brush, const TRect& b) {
    {
        Painter p(image_->pixels);
        p.setPen(ToQPen(pen));
        p.setBrush(ToQColor(brush.Color));
        // Through the centres of the pixels from Left to Right - 1, so that
        // the right and bottom edges stay outside, as on the old platform.
        p.drawEllipse(QRectF(b.Left + 0.5, b.Top + 0.5, double(b.Right) - b.Left - 1.0,
                             double(b.Bottom) - b.Top - 1.0));
    }
    Changed(Grow(b, pen.Width / 2 + 1));
}

void TSurface::FillRect(const TBrush& brush, const TRect& rect) {
    const TRect r{std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, Width()),
                  std::min(rect.Bottom, Height())};
    if (r.Right <= r.Left || r.Bottom <= r.Top) return;
    {
        Painter p(image_->pixels);
        p.fillRect(QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1)),
                   ToQColor(brush.Color));
    }
    Changed(r);
}

// A line's pixels lie along it, not across its whole bounding box, and a line
// drawn again over itself changes nothing. So the line is cut into short
// pieces along its longer axis, and each piece reports only the pixels in it
// that changed.
void TSurface::Line(const TPen& pen, TPoint from, TPoint to) {
    const int64_t margin = pen.Width / 2 + 2;
    const int64_t dx = int64_t(to.X) - from.X, dy = int64_t(to.Y) - from.Y;
    const int64_t length = std::max<int64_t>(std::max(std::llabs(dx), std::llabs(dy)), 1);
    // Far longer than any window: one piece, its bounding box.
    const int64_t piece = length > (int64_t{1} << 19) ? length : 32;
    std::vector<QRect> pieces;
    for (int64_t a = 0; a < length; a += piece) {
        const int64_t b = std::min(a + piece, length);
        const double ta = double(a) / double(length), tb = double(b) / double(length);
        const double x0 = from.X + ta * double(dx), x1 = from.X + tb * double(dx);
        const double y0 = from.Y + ta * double(dy), y1 = from.Y + tb * double(dy);
        // Cut to the surface in 64 bits, so that no coordinate overflows.
        const int64_t left = std::max<int64_t>(int64_t(std::floor(std::min(x0, x1))) - margin, 0);
        const int64_t top = std::max<int64_t>(int64_t(std::floor(std::min(y0, y1))) - margin, 0);
        const int64_t right =
            std::min<int64_t>(int64_t(std::ceil(std::max(x0, x1))) + margin + 1, Width());
        const int64_t bottom =
            std::min<int64_t>(int64_t(std::ceil(std::max(y0, y1))) + margin + 1, Height());
        if (left < right && top < bottom)
            pieces.emplace_back(int(left), int(top), int(right - left), int(bottom - top));
    }
    QImage& image = image_->pixels;
    auto row = [&](const QRect& r, int y) {
        return reinterpret_cast<const uint32_t*>(image.constScanLine(y)) + r.left();
    };
    std::vector<uint32_t>& before = image_->scratch;
    before.clear();
    for (const QRect& r : pieces)
        for (int y = r.top(); y <= r.bottom(); ++y)
            before.insert(before.end(), row(r, y), row(r, y) + r.width());
    {
        Painter p(image);
        p.setPen(ToQPen(pen));
        p.drawLine(QPointF(from.X + 0.5, from.Y + 0.5), QPointF(to.X + 0.5, to.Y + 0.5));
    }
    // Each piece reports the bounds of the pixels that really changed in it.
    const uint32_t* saved = before.data();
    for (const QRect& r : pieces) {
        int left = r.right() + 1, right = r.left() - 1, top = r.bottom() + 1, bottom = r.top() - 1;
        for (int y = r.top(); y <= r.bottom(); ++y, saved += r.width()) {
            const uint32_t* now = row(r, y);
            if (std::memcmp(now, saved, size_t(r.width()) * 4) == 0) continue;
            int first = 0, last = r.width() - 1;
            while (now[first] == saved[first]) ++first;
            while (now[last] == saved[last]) --last;
            left = std::min(left, r.left() + first);
            right = std::max(right, r.left() + last);
            top = std::min(top, y);
            bottom = y;
        }
        if (left <= right) Changed({left, top, right + 1, bottom + 1});
    }
}

void TSurface::Copy(int32_t x, int32_t y, int32_t width, int32_t height,
                    const uint32_t* pixels) {
    if (width <= 0 || height <= 0 || pixels == nullptr) return;
    const QImage source(reinterpret_cast<const uchar*>(pixels), width, height,
                        qsizetype(width) * 4, QImage::Format_RGB32);
    {
        Painter p(image_->pixels);
        p.drawImage(QPoint(x, y), source);
    }
    Changed({x, y, int32_t(int64_t(x) + width), int32_t(int64_t(y) + height)});
}

void TSurface::Resize(int32_t width, int32_t height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == Width() && height == Height()) return;
    QImage next(width, height, QImage::Format_RGB32);
    next.fill(ToQColor(background_));
    {
        Painter p(next);
        p.drawImage(QPoint(0, 0), image_->pixels);
    }
    image_->pixels = std::move(next);
}

void TSurface::Clear() {
    image_->pixels.fill(ToQColor(background_));
    Changed({0, 0, Width(), Height()});
}

const uint8_t* TSurface::Bits() const { return image_->pixels.constBits(); }
int32_t TSurface::BytesPerLine() const { return int32_t(image_->pixels.bytesPerLine()); }
