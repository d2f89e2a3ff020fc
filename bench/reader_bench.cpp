// SPDX-License-Identifier: MIT
// The BMP reader against Qt's own reader on the same bytes in memory, and
// against a plain copy of as many bytes into fresh memory: the floor. All
// three end in the form the program draws from, 32-bit 0xFFRRGGBB rows.
#include "BmpReader.h"
#include "bmp_builder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr int kSide = 4096;

uint32_t Row(int w, int bits) { return uint32_t((w * bits + 31) / 32 * 4); }

std::vector<uint8_t> Picture(const std::string& kind) {
    std::minstd_rand random(7);
    BmpBytes b;
    const int n = kSide;
    if (kind == "24-bit") {
        b.FileHeader(54).InfoHeader(n, n, 24, 0, Row(n, 24) * n);
        for (uint32_t i = 0; i < Row(n, 24) * n; ++i) b.U8(random() & 0xFF);
    } else if (kind == "32-bit bit fields") {
        b.FileHeader(66).InfoHeader(n, n, 32, 3, uint32_t(n) * n * 4);
        b.U32(0xFF0000).U32(0xFF00).U32(0xFF);
        for (int i = 0; i < n * n; ++i) b.U32(uint32_t(random()));
    } else if (kind == "8-bit palette") {
        b.FileHeader(54 + 1024).InfoHeader(n, n, 8, 0, uint32_t(n) * n);
        for (int i = 0; i < 256; ++i) b.Bgr0(uint8_t(i), uint8_t(255 - i), uint8_t(i * 7));
        for (int i = 0; i < n * n; ++i) b.U8(random() & 0xFF);
    } else if (kind == "8-bit run-length") {
        BmpBytes data;
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n;) {
                int run = 1 + int(random() % 64);
                run = std::min(run, n - x);
                data.U8(uint32_t(run)).U8(random() & 0xFF);
                x += run;
            }
            data.U8(0).U8(0);
        }
        data.U8(0).U8(1);
        b.FileHeader(54 + 1024).InfoHeader(n, n, 8, 1, uint32_t(data.Size()));
        for (int i = 0; i < 256; ++i) b.Bgr0(uint8_t(i), uint8_t(i / 2), uint8_t(255 - i));
        b.bytes.insert(b.bytes.end(), data.bytes.begin(), data.bytes.end());
    } else if (kind == "1-bit") {
        b.FileHeader(62).InfoHeader(n, n, 1, 0, Row(n, 1) * n);
        b.Bgr0(0, 0, 0).Bgr0(255, 255, 255);
        for (uint32_t i = 0; i < Row(n, 1) * n; ++i) b.U8(random() & 0xFF);
    } else {  // a shipped frame
        std::ifstream in(std::string(VELTRANO_FRAMES_DIR) + "/" + kind, std::ios::binary);
        b.bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    return b.bytes;
}

const std::vector<uint8_t>& Cached(const std::string& kind) {
    static std::map<std::string, std::vector<uint8_t>> files;
    auto it = files.find(kind);
    if (it == files.end()) it = files.emplace(kind, Picture(kind)).first;
    return it->second;
}

const char* const kKinds[] = {"24-bit", "32-bit bit fields", "8-bit palette",
                              "8-bit run-length", "1-bit", "K0.bmp"};

void Ours(benchmark::State& state, const std::string& kind) {
    const std::vector<uint8_t>& file = Cached(kind);
    for (auto _ : state) {
        bmp::Result r = bmp::Decode(file);
        if (r.status != bmp::Status::Ok) state.SkipWithError("not decoded");
        benchmark::DoNotOptimize(r.image.pixels.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}

void Qt(benchmark::State& state, const std::string& kind) {
    const std::vector<uint8_t>& file = Cached(kind);
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()),
                                               qsizetype(file.size()));
    QImageReader::setAllocationLimit(1024);
    for (auto _ : state) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "bmp");
        QImage image = reader.read();
        if (image.format() != QImage::Format_RGB32) image.convertTo(QImage::Format_RGB32);
        if (image.isNull()) state.SkipWithError("not decoded");
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}

// The floor: as many bytes as the decoded picture holds, copied from warm
// memory into fresh memory.
void Copy(benchmark::State& state, const std::string& kind) {
    const std::vector<uint8_t>& file = Cached(kind);
    bmp::Result sample = bmp::Decode(file);
    const size_t bytes = size_t(sample.image.width) * size_t(sample.image.height) * 4;
    std::vector<uint8_t> source(bytes, 1);
    for (auto _ : state) {
        std::unique_ptr<uint8_t[]> fresh(new uint8_t[bytes]);
        std::memcpy(fresh.get(), source.data(), bytes);
        benchmark::DoNotOptimize(fresh.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}

const bool registered = [] {
    for (const char* kind : kKinds) {
        benchmark::RegisterBenchmark(("reader/ours/" + std::string(kind)).c_str(), Ours, kind)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("reader/qt/" + std::string(kind)).c_str(), Qt, kind)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("reader/copy/" + std::string(kind)).c_str(), Copy, kind)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
