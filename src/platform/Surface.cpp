#include "Surface.h"

#include <QImage>
#include <QPainter>
#include <QPen>

#include <algorithm>

struct TSurface::Image {
    QImage pixels;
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
    if (r.Left < r.Right && r.Top < r.Bottom && OnChanged) OnChanged(r);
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

void TSurface::Line(const TPen& pen, TPoint from, TPoint to) {
    {
        Painter p(image_->pixels);
        p.setPen(ToQPen(pen));
        p.drawLine(QPointF(from.X + 0.5, from.Y + 0.5), QPointF(to.X + 0.5, to.Y + 0.5));
    }
    TRect box{std::min(from.X, to.X), std::min(from.Y, to.Y), std::max(from.X, to.X) + 1,
              std::max(from.Y, to.Y) + 1};
    Changed(Grow(box, pen.Width / 2 + 1));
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
