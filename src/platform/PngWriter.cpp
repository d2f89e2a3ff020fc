// SPDX-License-Identifier: MIT
#include "PngWriter.h"

#include <array>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace png {
namespace {

// Turns pixel words into a PNG held in memory and, separately, puts any bytes on disk by way of a
// scratch file. Encode lays out rows, Zlib wraps them in a stream, and Chunk frames each part with
// its length and checksum. The CRC table is built once, at the first use.
const std::array<uint32_t, 256>& CrcTable() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    Put32(out, uint32_t(data.size()));
    // Taken after the length is written, since the checksum covers the type and data but not the
    // length.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = start; i < out.size(); ++i) crc = CrcTable()[(crc ^ out[i]) & 0xFF] ^ (crc >> 8);
    Put32(out, crc ^ 0xFFFFFFFFu);
}

// A zlib stream of stored (uncompressed) deflate blocks: simple and exact.
std::vector<uint8_t> Zlib(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> out{0x78, 0x01};
    size_t pos = 0;
    do {
        // A stored block's length has 16 bits, so 70000 bytes become blocks of 65535 and 4465, the
        // second marked last. Empty input still gets one empty last block, because the loop tests
        // at its end.
        size_t n = std::min<size_t>(raw.size() - pos, 65535);
        bool last = pos + n == raw.size();
        out.push_back(last ? 1 : 0);
        out.push_back(uint8_t(n)), out.push_back(uint8_t(n >> 8));
        out.push_back(uint8_t(~n)), out.push_back(uint8_t(~n >> 8));
        out.insert(out.end(), raw.begin() + long(pos), raw.begin() + long(pos + n));
        pos += n;
    } while (pos < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        // Reducing at each byte keeps both sums below 65521, so b fits the upper 16 bits of the
        // trailer.
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    Put32(out, b << 16 | a);
    return out;
}

}  // namespace

std::vector<uint8_t> Encode(int32_t width, int32_t height, const uint32_t* pixels, bool alpha) {
    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    Put32(header, uint32_t(width));
    Put32(header, uint32_t(height));
    header.insert(header.end(), {8, uint8_t(alpha ? 6 : 2), 0, 0, 0});
    Chunk(out, "IHDR", header);
    std::vector<uint8_t> raw;
    // One filter byte per row plus its pixels: 2 x 1 without alpha takes 1 + 2 * 3 = 7 bytes.
    raw.reserve(size_t(height) * (1 + size_t(width) * (alpha ? 4 : 3)));
    for (int32_t y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        for (int32_t x = 0; x < width; ++x) {
            uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            raw.insert(raw.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
            if (alpha) raw.push_back(uint8_t(p >> 24));
        }
    }
    Chunk(out, "IDAT", Zlib(raw));
    Chunk(out, "IEND", {});
    return out;
}

int WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string scratch = path + ".partial";
    // O_EXCL refuses a scratch file that already exists; returning at once then leaves that file
    // alone.
    int fd = open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    size_t done = 0;
    int error = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of nothing sets no errno, so EIO stands in and the loop ends.
            error = n < 0 ? errno : EIO;
            break;
        }
        done += size_t(n);
    }
    if (close(fd) != 0 && error == 0) error = errno;
    // The rename comes only after a full write and close, so a failure before it leaves the file
    // at path untouched.
    if (error == 0 && std::rename(scratch.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) unlink(scratch.c_str());
    return error;
}

}  // namespace png
