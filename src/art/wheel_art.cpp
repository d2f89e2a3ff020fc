// SPDX-License-Identifier: MIT
// The wheel frames and the icon, drawn as BMP files, as pixels and as SVG.
#include "art/wheel_art.h"

#include "app/FrameFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace art {
namespace {

// Computes a spoked wheel from geometry alone and encodes it in several forms. WheelAt gives the
// colour of a single point, and the three raster functions sample it over their pixel grids. For
// the BMP forms, Headers starts the byte vector and the caller appends any palette and then the
// rows. IconSvg does not sample: it repeats the same radii and widths as shapes, so a change to
// the geometry must be made in both places.
struct Rgb {
    double r, g, b;
};

constexpr Rgb kBackground{204, 204, 204};
constexpr Rgb kTyre{38, 38, 42};
constexpr Rgb kRim{168, 172, 182};
constexpr Rgb kSpoke{88, 92, 104};
constexpr Rgb kHub{150, 28, 28};
constexpr Rgb kCap{236, 236, 236};

constexpr double kPi = 3.14159265358979323846;

// Rounds to nearest, halves upward for positive values, so 127.5 gives 128; the long bounds match
// what lround returns.
uint8_t Channel(double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }

// The wheel at one point, relative to its centre, with radius 48.
Rgb WheelAt(double dx, double dy, double turn) {
    // The radius tests run from the rim inward and then from the centre outward, so the spoke loop
    // sees only radii from 9 to 37. The cap test must come before the hub test, which would also
    // match it.
    double r = std::sqrt(dx * dx + dy * dy);
    if (r > 48.0) return kBackground;
    if (r > 41.0) return kTyre;
    if (r > 37.0) return kRim;
    if (r < 3.0) return kCap;
    if (r < 9.0) return kHub;
    // Four broad spokes and four narrow ones between: turned by 90 degrees
    // the wheel looks the same, so frame 1 follows frame 6 smoothly.
    for (int k = 0; k < 8; ++k) {
        double a = turn + k * kPi / 4;
        // Splits the point into its distance along the spoke and its distance from the spoke's
        // axis. With no turn, (20, 2) is 2 off the axis of spoke 0, within its half width of 3;
        // (20, 4) misses every spoke and is background. As y grows downward, a larger turn looks
        // clockwise.
        double along = dx * std::cos(a) + dy * std::sin(a);
        double across = std::fabs(-dx * std::sin(a) + dy * std::cos(a));
        double half = k % 2 == 0 ? 3.0 : 1.25;
        if (along > 0 && across < half) return kSpoke;
    }
    return kBackground;
}

// Low byte first, as BMP fields are stored; Put32 sends the low half first for the same reason.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// File header and 40-byte information header.
std::vector<uint8_t> Headers(int width, int height, int bits, uint32_t colors) {
    // Rows are padded to whole 4-byte words: 100 pixels of 24 bits take 300 bytes, 32 pixels of 4
    // bits take 16.
    uint32_t row = (uint32_t(width) * uint32_t(bits) + 31) / 32 * 4;
    // Pixels start after both headers and the palette: at 54 for a frame, at 54 + 64 = 118 for the
    // icon.
    uint32_t offset = 14 + 40 + colors * 4;
    std::vector<uint8_t> out{'B', 'M'};
    Put32(out, offset + row * uint32_t(height));
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, uint32_t(width));
    // A positive height means the bottom row is stored first, which is why the BMP writers count y
    // down.
    Put32(out, uint32_t(height));
    Put16(out, 1);
    Put16(out, uint16_t(bits));
    Put32(out, 0);  // no compression
    Put32(out, row * uint32_t(height));
    Put32(out, 3780);  // 96 dots per inch
    Put32(out, 3780);
    Put32(out, colors);
    Put32(out, 0);
    return out;
}

// Shared by all three icon forms, so that they show the wheel at the same angle.
constexpr double kIconTurn = 15 * kPi / 180.0;

std::string Hex(const Rgb& c) {
    // Exactly '#', six digits and the terminator; Channel keeps each part to two digits.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", Channel(c.r), Channel(c.g), Channel(c.b));
    return text;
}

}  // namespace

std::vector<Frame> Frames() {
    std::vector<Frame> frames;
    frames.reserve(VELTRANO_FRAME_COUNT);
    for (int k = 0; k < VELTRANO_FRAME_COUNT; ++k) frames.push_back({kFrameFiles[k], 15 * k});
    return frames;
}

std::vector<uint8_t> WheelBitmap(int degrees) {
    constexpr int n = kFrameSize, samples = 4;
    const double turn = degrees * kPi / 180.0;
    std::vector<uint8_t> out = Headers(n, n, 24, 0);
    // No padding is written, because 3 * 100 bytes is already a multiple of 4. A frame size that
    // is not a multiple of 4 would need it to match the row length in Headers.
    for (int y = n - 1; y >= 0; --y) {  // bottom row first
        for (int x = 0; x < n; ++x) {
            Rgb sum{0, 0, 0};
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    // Samples sit at the centres of a 4 x 4 grid in the pixel, measured from the
                    // picture's middle: the first is at 0.125 - 50 = -49.875.
                    double px = x + (sx + 0.5) / samples - n / 2.0;
                    double py = y + (sy + 0.5) / samples - n / 2.0;
                    Rgb c = WheelAt(px, py, turn);
                    sum.r += c.r, sum.g += c.g, sum.b += c.b;
                }
            }
            constexpr double count = samples * samples;
            out.push_back(Channel(sum.b / count));
            out.push_back(Channel(sum.g / count));
            out.push_back(Channel(sum.r / count));
        }
    }
    return out;
}

std::vector<uint8_t> IconBitmap() {
    constexpr int n = kIconSize;
    const Rgb palette[] = {kBackground, kTyre, kRim, kSpoke, kHub, kCap};
    std::vector<uint8_t> out = Headers(n, n, 4, 16);
    // All 16 entries must be written, used or not, since the pixel offset in the header counts
    // them.
    for (int i = 0; i < 16; ++i) {
        Rgb c = i < 6 ? palette[i] : kBackground;
        out.insert(out.end(), {Channel(c.b), Channel(c.g), Channel(c.r), 0});
    }
    for (int y = n - 1; y >= 0; --y) {
        for (int x = 0; x < n; x += 2) {
            uint8_t pair = 0;
            for (int half = 0; half < 2; ++half) {
                // One pixel is 3 wheel units, so the wheel spans the full icon. Each pixel takes a
                // single sample: blended colours would not be in the palette.
                double scale = 48.0 / (n / 2.0);
                Rgb c = WheelAt((x + half + 0.5 - n / 2.0) * scale, (y + 0.5 - n / 2.0) * scale,
                                kIconTurn);
                uint8_t index = 0;
                // Exact comparison of doubles works here because WheelAt returns these very
                // constants, uncomputed.
                for (uint8_t i = 0; i < 6; ++i)
                    if (c.r == palette[i].r && c.g == palette[i].g && c.b == palette[i].b)
                        index = i;
                // The left pixel goes into the high four bits: indices 1 and 2 make 0x12.
                pair = uint8_t(pair | index << (half == 0 ? 4 : 0));
            }
            out.push_back(pair);
        }
    }
    return out;
}

std::vector<uint32_t> IconPixels(int size) {
    constexpr int samples = 4;
    const double scale = 100.0 / size;
    std::vector<uint32_t> out;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Rgb sum{0, 0, 0};
            int inside = 0;
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    double px = (x + (sx + 0.5) / samples) * scale - 50.0;
                    double py = (y + (sy + 0.5) / samples) * scale - 50.0;
                    // Points off the wheel count toward transparency only, so no grey mixes into
                    // the edge; the gaps between spokes stay opaque.
                    if (px * px + py * py > 48.0 * 48.0) continue;
                    Rgb c = WheelAt(px, py, kIconTurn);
                    sum.r += c.r, sum.g += c.g, sum.b += c.b;
                    ++inside;
                }
            }
            // Also keeps the divisions below from dividing by zero.
            if (inside == 0) {
                out.push_back(0);
                continue;
            }
            // Alpha is the covered share of the 16 samples, 8 of them giving 128. Colour is
            // averaged over the covered ones alone, so it is not premultiplied by alpha.
            out.push_back(uint32_t(Channel(255.0 * inside / (samples * samples))) << 24 |
                          uint32_t(Channel(sum.r / inside)) << 16 |
                          uint32_t(Channel(sum.g / inside)) << 8 | Channel(sum.b / inside));
        }
    }
    return out;
}

std::string IconSvg() {
    // A stroke straddles its circle: radius 44.5 with width 7 covers 41 to 48, and radius 39 with
    // width 4 covers 37 to 41, the bands of WheelAt.
    std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\" "
        "viewBox=\"0 0 100 100\">\n"
        "  <circle cx=\"50\" cy=\"50\" r=\"44.5\" fill=\"" +
        Hex(kBackground) + "\" stroke=\"" + Hex(kTyre) +
        "\" stroke-width=\"7\"/>\n"
        "  <circle cx=\"50\" cy=\"50\" r=\"39\" fill=\"none\" stroke=\"" +
        Hex(kRim) + "\" stroke-width=\"4\"/>\n";
    // Stroke widths 6 and 2.5 are twice the half widths in WheelAt.
    for (int k = 0; k < 8; ++k) {
        double a = kIconTurn + k * kPi / 4;
        char line[200];
        std::snprintf(line, sizeof line,
                      "  <line x1=\"50\" y1=\"50\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"%s\" "
                      "stroke-width=\"%s\"/>\n",
                      50 + 37 * std::cos(a), 50 + 37 * std::sin(a), Hex(kSpoke).c_str(),
                      k % 2 == 0 ? "6" : "2.5");
        svg += line;
    }
    // Drawn after the spokes, which all start at the centre, so that hub and cap cover their inner
    // ends.
    svg += "  <circle cx=\"50\" cy=\"50\" r=\"9\" fill=\"" + Hex(kHub) + "\"/>\n";
    svg += "  <circle cx=\"50\" cy=\"50\" r=\"3\" fill=\"" + Hex(kCap) + "\"/>\n</svg>\n";
    return svg;
}

}  // namespace art
