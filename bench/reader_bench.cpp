// SPDX-License-Identifier: MIT
// The BMP reader against Qt's own reader on the same bytes in memory, and
// against a plain copy of the decoded picture's bytes: the floor. Every side
// writes into memory allocated the same way, once all in 4 KiB pages and once
// all in huge pages where the system has them, so that the rows compare
// decoders, not allocation strategies:
//   reader/<4k|huge>/ours/<picture>       our reader, into its own storage
//   reader/<4k|huge>/qt/<picture>         QImageReader into a QImage of Qt's
//                                         own format over storage of ours
//   reader/<4k|huge>/qt+rgb32/<picture>   the same, then converted to our
//                                         32-bit form (only where Qt's form
//                                         differs; Qt allocates the result)
//   reader/<4k|huge>/copy/<picture>       the decoded picture's bytes copied
//                                         from warm memory into fresh storage
//   reader/fitting/ours/<picture>         our reader as the program loads,
//                                         with the page size it picks itself
// and, for two 8192 x 8192 pictures, loading as the program does:
//   reader/load/memory/<picture>          our reader on the file's bytes held
//                                         in memory, its own pages
//   reader/load/file/<picture>            LoadFile on the same bytes in a file
//                                         (in the page cache), its own pages
//   reader/load/copy/<picture>            the copy floor, in huge pages (the
//                                         pages ours picks for both)
// Each run also gives `huge_kib`: how much of one fresh storage, once written,
// the system gave in huge pages (0 for the 4 KiB rows and where there are none).
#include "bmp/BmpReader.h"
#include "support/bmp_builder.h"
#include "support/temp_dir.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr int kSide = 4096;
constexpr int kBigSide = 8192;
const std::string kBigPrefix = "8192² ";

uint32_t Row(int w, int bits) { return uint32_t((w * bits + 31) / 32 * 4); }

// A picture of the kind named, kSide square; kBigSide square with the
// kBigPrefix.
std::vector<uint8_t> Picture(const std::string& name) {
    std::minstd_rand random(7);
    BmpBytes b;
    const bool big = name.rfind(kBigPrefix, 0) == 0;
    const std::string kind = big ? name.substr(kBigPrefix.size()) : name;
    const int n = big ? kBigSide : kSide;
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
    } else if (kind == "4-bit palette") {
        b.FileHeader(54 + 64).InfoHeader(n, n, 4, 0, Row(n, 4) * n);
        for (int i = 0; i < 16; ++i) b.Bgr0(uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i));
        for (uint32_t i = 0; i < Row(n, 4) * n; ++i) b.U8(random() & 0xFF);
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

const char* const kKinds[] = {
    "24-bit", "32-bit bit fields", "8-bit palette", "8-bit run-length", "4-bit palette", "1-bit",
    "K0.bmp"};
const char* const kBigKinds[] = {"24-bit", "8-bit run-length"};

// The picture's bytes as a file, written once (so held in the page cache).
std::string FileOf(const std::string& kind) {
    static TempDir dir;
    static std::map<std::string, std::string> paths;
    auto it = paths.find(kind);
    if (it == paths.end()) {
        const std::string name = "picture-" + std::to_string(paths.size()) + ".bmp";
        dir.Write(name, Cached(kind));
        it = paths.emplace(kind, (dir.Path() / name).string()).first;
    }
    return it->second;
}

struct Setting {
    const char* name;
    bmp::Pages pages;
};

bool SystemHasHugePages() {
    std::ifstream in("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    return std::getline(in, line) && line.find("[never]") == std::string::npos;
}

int64_t AnonHugeKiB() {
    std::ifstream in("/proc/self/smaps_rollup");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("AnonHugePages:", 0) == 0) return std::stoll(line.substr(14));
    return 0;
}

// Fresh storage of `bytes` bytes allocated the way `pages` says, written in
// full: how much of it the system gave in huge pages.
double HugeKiBOf(size_t bytes, bmp::Pages pages) {
    const int64_t before = AnonHugeKiB();
    bmp::Pixels p = bmp::AllocatePixels((bytes + 3) / 4, pages);
    if (!p) return 0;
    std::memset(p.get(), 1, bytes);
    return double(AnonHugeKiB() - before);
}

size_t DecodedBytes(const std::string& kind) {
    bmp::Result sample = bmp::Decode(Cached(kind));
    return size_t(sample.image.width) * size_t(sample.image.height) * 4;
}

void Ours(benchmark::State& state, const std::string& kind, bmp::Pages pages) {
    const std::vector<uint8_t>& file = Cached(kind);
    for (auto _ : state) {
        bmp::Result r = bmp::Decode(file, pages);
        if (r.status != bmp::Status::Ok) state.SkipWithError("not decoded");
        benchmark::DoNotOptimize(r.image.pixels.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
    const int64_t before = AnonHugeKiB();
    bmp::Result held = bmp::Decode(file, pages);
    state.counters["huge_kib"] = double(AnonHugeKiB() - before);
}

// Loading from the file, as the program does.
void FromFile(benchmark::State& state, const std::string& kind) {
    const std::string path = FileOf(kind);
    for (auto _ : state) {
        bmp::Result r = bmp::LoadFile(path);
        if (r.status != bmp::Status::Ok) state.SkipWithError("not loaded");
        benchmark::DoNotOptimize(r.image.pixels.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Cached(kind).size()));
    const int64_t before = AnonHugeKiB();
    bmp::Result held = bmp::LoadFile(path);
    state.counters["huge_kib"] = double(AnonHugeKiB() - before);
}

// Qt's form of the picture, as its reader gives it of its own accord.
QImage QtSample(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    return reader.read();
}

void Qt(benchmark::State& state, const std::string& kind, bmp::Pages pages, bool toRgb32) {
    const std::vector<uint8_t>& file = Cached(kind);
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()), qsizetype(file.size()));
    QImageReader::setAllocationLimit(1024);
    const QImage sample = QtSample(bytes);
    if (sample.isNull()) {
        state.SkipWithError("Qt does not decode it");
        return;
    }
    const size_t storage = size_t(sample.sizeInBytes());
    for (auto _ : state) {
        // The reader keeps a target image of the right size and format, so
        // it decodes into our storage.
        bmp::Pixels pixels = bmp::AllocatePixels((storage + 3) / 4, pages);
        QImage image(reinterpret_cast<uchar*>(pixels.get()), sample.width(), sample.height(),
                     sample.bytesPerLine(), sample.format());
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "bmp");
        if (!reader.read(&image) ||
            image.constBits() != reinterpret_cast<const uchar*>(pixels.get())) {
            state.SkipWithError("Qt did not decode into the storage given");
            break;
        }
        if (toRgb32) image.convertTo(QImage::Format_RGB32);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
    state.counters["huge_kib"] = HugeKiBOf(storage, pages);
}

// The floor: the decoded picture's bytes, copied from warm memory into fresh
// storage allocated as ours is.
void Copy(benchmark::State& state, const std::string& kind, bmp::Pages pages) {
    const std::vector<uint8_t>& file = Cached(kind);
    const size_t bytes = DecodedBytes(kind);
    std::vector<uint8_t> source(bytes, 1);
    for (auto _ : state) {
        bmp::Pixels fresh = bmp::AllocatePixels(bytes / 4, pages);
        std::memcpy(fresh.get(), source.data(), bytes);
        benchmark::DoNotOptimize(fresh.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
    state.counters["huge_kib"] = HugeKiBOf(bytes, pages);
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

// With repetitions, the least and the most beside the median: the spread.
void Configure(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->MinTime(0.2);
    b->ComputeStatistics("min", Min)->ComputeStatistics("max", Max);
}

// Memory the system has never handed out can cost far more to write the
// first time (under a hypervisor, the host backs it only then), and a fresh
// allocation may or may not land in it: which would fall on one row or
// another at random. Written once here, then given back, it is what the
// rows' allocations get.
void WarmTheSystemsMemory() {
    constexpr size_t kWarm = size_t{2} << 30;
    bmp::Pixels p = bmp::AllocatePixels(kWarm / 4, bmp::Pages::Huge);
    if (p) std::memset(p.get(), 1, kWarm);
}

const bool registered = [] {
    WarmTheSystemsMemory();
    std::vector<Setting> settings = {{"4k", bmp::Pages::Small}};
    if (SystemHasHugePages()) settings.push_back({"huge", bmp::Pages::Huge});
    for (const Setting& s : settings) {
        for (const char* k : kKinds) {
            const std::string kind = k, at = std::string("reader/") + s.name + "/";
            auto add = [&](const std::string& side, auto fn, auto... args) {
                const std::string name = at + side + "/" + kind;
                Configure(benchmark::RegisterBenchmark(name.c_str(), fn, kind, args...));
            };
            add("ours", Ours, s.pages);
            add("qt", Qt, s.pages, false);
            const std::vector<uint8_t>& file = Cached(kind);
            QImage sample = QtSample(QByteArray::fromRawData(
                reinterpret_cast<const char*>(file.data()), qsizetype(file.size())));
            if (!sample.isNull() && sample.format() != QImage::Format_RGB32)
                add("qt+rgb32", Qt, s.pages, true);
            add("copy", Copy, s.pages);
        }
    }
    for (const char* k : kKinds)
        Configure(benchmark::RegisterBenchmark((std::string("reader/fitting/ours/") + k).c_str(),
                                               Ours, std::string(k), bmp::Pages::Fitting));
    for (const char* k : kBigKinds) {
        const std::string kind = kBigPrefix + k;
        auto add = [&](const char* side, auto fn, auto... args) {
            const std::string name = std::string("reader/load/") + side + "/" + kind;
            Configure(benchmark::RegisterBenchmark(name.c_str(), fn, kind, args...));
        };
        add("memory", Ours, bmp::Pages::Fitting);
        add("file", FromFile);
        add("copy", Copy, bmp::Pages::Huge);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
