// SPDX-License-Identifier: MIT
// The pixel array's rows: bit fields, palette indices and run-length data,
// decoded from the source a bounded piece at a time.
#include "bmp/PixelArrays.h"

#include "bmp/BmpReader.h"
#include "bmp/PageFitter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace bmp::format {
namespace {

// One colour channel of a 16- or 32-bit picture: value v of max scales to
// round(v * 255 / max).
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
    std::vector<uint8_t> table;  // when max is small enough to tabulate

    explicit Channel(uint32_t m) : mask(m) {
        if (mask == 0) return;
        shift = std::countr_zero(mask);
        max = mask >> shift;
        if (max <= 0xFFFF) {
            table.resize(size_t{max} + 1);
            for (uint32_t v = 0; v <= max; ++v) table[v] = Scale(v);
        }
    }
    uint8_t Scale(uint64_t v) const {
        return max == 0 ? uint8_t{0} : static_cast<uint8_t>((v * 510 + max) / (uint64_t{max} * 2));
    }
    uint32_t Of(uint32_t pixel) const {
        uint32_t v = (pixel & mask) >> shift;
        return table.empty() ? Scale(v) : table[v];
    }
};

void RowIndexed1(const uint8_t* in, uint32_t* out, int32_t n, const uint32_t* palette) {
    int32_t x = 0;
    for (; x + 8 <= n; x += 8) {
        uint8_t b = *in++;
        for (int bit = 0; bit < 8; ++bit) out[x + bit] = palette[(b >> (7 - bit)) & 1];
    }
    for (int bit = 0; x < n; ++x, ++bit) out[x] = palette[(*in >> (7 - bit)) & 1];
}

void RowIndexed4(const uint8_t* in, uint32_t* out, int32_t n, const uint32_t* palette) {
    int32_t x = 0;
    for (; x + 2 <= n; x += 2, ++in) {
        out[x] = palette[*in >> 4];
        out[x + 1] = palette[*in & 15];
    }
    if (x < n) out[x] = palette[*in >> 4];
}

void RowIndexed8(const uint8_t* in, uint32_t* out, int32_t n, const uint32_t* palette) {
    for (int32_t x = 0; x < n; ++x) out[x] = palette[in[x]];
}

// Blue, green, red: the output's byte order too, so four pixels come from
// three words.
void Row24(const uint8_t* in, uint32_t* out, int32_t n) {
    int32_t x = 0;
    for (; x + 4 <= n; x += 4, in += 12) {
        uint32_t a = Le32(in), b = Le32(in + 4), c = Le32(in + 8);
        out[x] = 0xFF000000u | (a & 0xFFFFFFu);
        out[x + 1] = 0xFF000000u | a >> 24 | (b & 0xFFFFu) << 8;
        out[x + 2] = 0xFF000000u | b >> 16 | (c & 0xFFu) << 16;
        out[x + 3] = 0xFF000000u | c >> 8;
    }
    for (; x < n; ++x, in += 3) out[x] = Rgb(in[2], in[1], in[0]);
}

#if defined(__x86_64__)
// Sixteen bytes in, four pixels out, with one shuffle; the last pixels of a
// row go the plain way, so no load reaches past the row.
__attribute__((target("ssse3"))) void Row24Shuffle(const uint8_t* in, uint32_t* out, int32_t n) {
    const __m128i order = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    int32_t x = 0;
    for (; x + 6 <= n; x += 4, in += 12) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_or_si128(_mm_shuffle_epi8(bytes, order), opaque));
    }
    Row24(in, out + x, n - x);
}

const bool kHasShuffle = __builtin_cpu_supports("ssse3");
#endif

void Row24Fast(const uint8_t* in, uint32_t* out, int32_t n) {
#if defined(__x86_64__)
    if (kHasShuffle) return Row24Shuffle(in, out, n);
#endif
    Row24(in, out, n);
}

// Blue, green, red, unused: on a little-endian machine one word each.
void Row32(const uint8_t* in, uint32_t* out, int32_t n) {
    for (int32_t x = 0; x < n; ++x, in += 4) out[x] = Le32(in) | 0xFF000000u;
}

void RowFields(const uint8_t* in, uint32_t* out, int32_t n, int bytes, const Channel* c) {
    for (int32_t x = 0; x < n; ++x, in += bytes) {
        uint32_t p = bytes == 2 ? Le16(in) : Le32(in);
        out[x] = Rgb(c[0].Of(p), c[1].Of(p), c[2].Of(p));
    }
}

}  // namespace

// Uncompressed and bit-field pixel arrays, read whole rows at a time. What
// the data does not reach, in whole rows or in part of one, is left as it
// is: the missing colour.
void DecodeRows(const Picture& pic, ByteSource& source, uint64_t offset, uint64_t length,
                uint32_t* pixels) {
    const int32_t w = pic.width;
    const int bits = pic.bitCount;
    const bool fields =
        bits == 16 || (bits == 32 && !(pic.masks[0] == 0xFF0000 && pic.masks[1] == 0xFF00 &&
                                       pic.masks[2] == 0xFF));
    std::vector<Channel> channels;
    if (fields) {
        uint32_t limit = bits == 16 ? 0xFFFFu : 0xFFFFFFFFu;
        for (uint32_t m : pic.masks) channels.emplace_back(m & limit);
    }
    auto decodeRow = [&](int32_t r, const uint8_t* in, int32_t n) {
        uint32_t* out = pixels + uint64_t(pic.topDown ? r : pic.height - 1 - r) * uint64_t(w);
        if (fields) {
            RowFields(in, out, n, bits / 8, channels.data());
            return;
        }
        switch (bits) {
            case 1: RowIndexed1(in, out, n, pic.palette); break;
            case 4: RowIndexed4(in, out, n, pic.palette); break;
            case 8: RowIndexed8(in, out, n, pic.palette); break;
            case 24: Row24Fast(in, out, n); break;
            default: Row32(in, out, n); break;
        }
    };
    const uint64_t rowLength = pic.rowLength;
    const uint64_t chunk = std::max<uint64_t>(1, kChunkBytes / rowLength) * rowLength;
    int32_t r = 0;
    for (uint64_t done = 0; r < pic.height && done < length;) {
        const uint64_t ask = std::min(chunk, length - done);
        std::span<const uint8_t> data = source.Read(offset + done, size_t(ask));
        const uint8_t* in = data.data();
        uint64_t left = data.size();
        for (; left >= rowLength && r < pic.height; ++r, in += rowLength, left -= rowLength)
            decodeRow(r, in, w);
        // Only the last read ends inside a row, or short: the data ends there.
        if (left != 0 || data.size() < ask) {
            if (left != 0 && r < pic.height) {
                const uint64_t whole = left * 8 / uint64_t(bits);
                decodeRow(r, in, static_cast<int32_t>(std::min<uint64_t>(whole, uint64_t(w))));
            }
            break;
        }
        done += data.size();
    }
}

// Sixteen pixels, stored as one piece (a few vector stores).
using Sixteen = uint32_t __attribute__((vector_size(64)));

// Run-length pixel arrays (8 and 4 bits), always stored bottom-up, in one
// pass as they are read. Pixels past a row's end are dropped; what no run
// reaches is left as it is, the missing colour. A run of one colour is
// filled with its colour looked up once, sixteen pixels at a time and at
// least 64 where the row has room, so that its length costs the processor
// little guessing: it may spill up to 63 pixels further along its row, where
// nothing has been written yet. The data's next piece in the row overwrites
// the spill; where the row gets no more (a line's end, a move, the data's
// end), the spill is cleared back to the missing colour.
void DecodeRunLength(const Picture& pic, ByteSource& source, uint64_t offset, uint64_t length,
                     const Pixels& storage, bool fitPages) {
    uint32_t* const pixels = storage.get();
    const uint32_t* const palette = pic.palette;
    const bool four = pic.compression == kCompressionRle4;
    const uint64_t w = uint64_t(pic.width);
    const uint64_t h = uint64_t(pic.height);
    PageFitter fitter(storage, fitPages, w * h);
    uint64_t x = 0, y = 0, written = 0;
    uint64_t rowStart = (h - 1) * w;  // of row y, while y < h
    auto moved = [&] { rowStart = y < h ? (h - 1 - y) * w : 0; };
    auto room = [&] { return x < w ? w - x : 0; };
    // Where the next n pixels go, noted as written.
    auto target = [&](uint64_t n) {
        const uint64_t at = rowStart + x;
        fitter.Writing(at, written);
        written += n;
        return pixels + at;
    };
    // The spill lies from the row's next pixel up to here.
    uint32_t* spillEnd = pixels;
    auto clearSpill = [&] {
        uint32_t* next = pixels + rowStart + std::min(x, w);
        if (spillEnd > next) std::fill(next, spillEnd, bmp::kMissingPixel);
        spillEnd = pixels;
    };
    auto fill = [&](uint64_t n, uint32_t even, uint32_t odd) {
        const uint64_t space = room();
        uint32_t* out = target(n);
        const uint64_t wide = (n + 15) / 16 * 16;
        if (wide > space) {
            for (uint64_t i = 0; i < n; ++i) out[i] = i % 2 == 0 ? even : odd;
            return;
        }
        const Sixteen pattern = {even, odd, even, odd, even, odd, even, odd,
                                 even, odd, even, odd, even, odd, even, odd};
        uint64_t i = 0;
        if (space >= 64) {
            // Up to 64 pixels as four pieces whatever the run's length: no
            // guess at all for the short runs that most data is made of.
            std::memcpy(out, &pattern, sizeof pattern);
            std::memcpy(out + 16, &pattern, sizeof pattern);
            std::memcpy(out + 32, &pattern, sizeof pattern);
            std::memcpy(out + 48, &pattern, sizeof pattern);
            i = 64;
        }
        for (; i < wide; i += 16) std::memcpy(out + i, &pattern, sizeof pattern);
        spillEnd = std::max(spillEnd, out + i);
    };
    bool ended = false;
    for (uint64_t done = 0; !ended && done < length;) {
        const uint64_t ask = std::min<uint64_t>(kChunkBytes, length - done);
        std::span<const uint8_t> data = source.Read(offset + done, size_t(ask));
        // Every piece of the encoding is shorter than a read; only the last
        // read, which ends where the data does, may end inside one.
        const bool last = data.size() < ask || done + data.size() >= length;
        const size_t size = data.size();
        size_t pos = 0;
        while (!ended) {
            if (y >= h || pos + 2 > size) {
                ended = y >= h || last;
                break;
            }
            const uint8_t count = data[pos], value = data[pos + 1];
            if (count > 0) {
                if (const uint64_t n = std::min<uint64_t>(count, room())) {
                    if (!four) {
                        fill(n, palette[value], palette[value]);
                    } else {
                        fill(n, palette[value >> 4], palette[value & 15]);
                    }
                }
                x += count;
                pos += 2;
            } else if (value == 0) {  // end of line
                clearSpill();
                x = 0;
                ++y;
                moved();
                pos += 2;
            } else if (value == 1) {  // end of picture
                ended = true;
            } else if (value == 2) {  // move right and up
                if (pos + 4 > size) {
                    ended = last;
                    break;
                }
                clearSpill();
                x = std::min<uint64_t>(x + data[pos + 2], w);
                y += data[pos + 3];
                moved();
                pos += 4;
            } else {  // a literal run of `value` pixels, padded to a 16-bit boundary
                const size_t bytes = four ? (value + 1u) / 2 : value;
                if (!last && pos + 2 + bytes > size) break;  // whole in the next read
                const uint8_t* in = data.data() + pos + 2;
                const size_t present = std::min(bytes, size - pos - 2);
                const uint64_t given = four ? std::min<uint64_t>(value, 2 * present) : present;
                if (const uint64_t n = std::min(given, room())) {
                    uint32_t* out = target(n);
                    if (!four) {
                        for (uint64_t i = 0; i < n; ++i) out[i] = palette[in[i]];
                    } else {
                        for (uint64_t i = 0; i < n; ++i)
                            out[i] = palette[i % 2 == 0 ? in[i / 2] >> 4 : in[i / 2] & 15];
                    }
                }
                x += given;
                pos += 2 + bytes + (bytes & 1);
            }
        }
        if (pos == 0) break;  // no progress: the data ends in a piece cut short
        done += pos;
    }
    if (y < h) clearSpill();
}

}  // namespace bmp::format
