// SPDX-License-Identifier: MIT
#include "bmp/BmpReader.h"
#include "support/bmp_builder.h"
#include "support/bmp_cases.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using bmp::Status;

namespace {

using namespace bmp_cases;

// Runs one test per row of the shared case table, so a failure names the row that broke and the
// other rows still run.
class ReaderCase : public testing::TestWithParam<Case> {};

TEST_P(ReaderCase, DecodesAsExpected) {
    const Case& c = GetParam();
    bmp::Result r = bmp::Decode(c.file);
    // The status is settled first, since the size and the pixels mean something only after a
    // successful decode. The system error number is compared for both outcomes.
    ASSERT_EQ(r.status, c.status);
    EXPECT_EQ(r.osError, c.osError);
    if (c.status != Status::Ok) {
        // A refused file must hand back no pixel array at all, so a caller cannot draw half a
        // picture by mistake.
        EXPECT_FALSE(r.image.pixels);
        return;
    }
    ASSERT_EQ(r.image.width, c.width);
    ASSERT_EQ(r.image.height, c.height);
    for (const Probe& p : c.probes) {
        // Pixels lie top row first with no padding between rows: in a picture 5 wide, pixel (1, 2)
        // is element 2 * 5 + 1 = 11.
        uint32_t got = r.image.pixels[size_t(p.y) * size_t(c.width) + size_t(p.x)];
        // A probe marked kMissing stands for a pixel the file gives no data for. Other probes hold
        // plain RGB, and the decoder sets the top byte to 0xFF, so 0x102030 is expected as
        // 0xFF102030.
        uint32_t want = p.rgb == kMissing ? bmp::kMissingPixel : 0xFF000000u | p.rgb;
        EXPECT_EQ(got, want) << "pixel " << p.x << "," << p.y;
    }
}

// Test names in GoogleTest may hold only letters, digits and underscores, so other characters
// become underscores: "24-bit" turns into "24_bit". Two case names that differ only in such
// characters would collide, and duplicate names are refused.
INSTANTIATE_TEST_SUITE_P(Table, ReaderCase, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& param) {
                             std::string name;
                             for (const char* s = param.param.name; *s; ++s)
                                 name += std::isalnum(static_cast<unsigned char>(*s)) ? *s : '_';
                             return name;
                         });

// Decodes from memory and copies the pixels out, so that pictures can be compared as vectors. A
// failed decode gives an empty vector; two of those would compare equal, but the expectation here
// has by then failed the test.
std::vector<uint32_t> PixelsOf(const std::vector<uint8_t>& file) {
    bmp::Result r = bmp::Decode(file);
    EXPECT_EQ(r.status, Status::Ok);
    if (r.status != Status::Ok) return {};
    return std::vector<uint32_t>(r.image.pixels.get(),
                                 r.image.pixels.get() + size_t(r.image.width) * r.image.height);
}

// Run-length data of every kind of piece at random (runs past the row's
// end, literal runs, moves right and up, lines ended early), decoded as a
// reader that writes pixel by pixel would: on narrow rows, on the widest
// rows there are, and on a picture large enough to be streamed past the
// caches.
TEST(Reader, RunLengthDataDecodesPixelForPixel) {
    const struct {
        int32_t width, height;
        uint16_t bits;
    } cases[] = {
        {37, 41, 8}, {37, 41, 4}, {bmp::kMaxSide, 3, 8}, {bmp::kMaxSide, 3, 4}, {2100, 2100, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.bits);
        // Seeded from the case itself (37 * 7 + 8 = 267 for the first), and the standard fixes
        // this generator's sequence, so a failure repeats exactly on another run or machine.
        std::minstd_rand random(uint32_t(c.width) * 7 + c.bits);
        const uint32_t colours = c.bits == 8 ? 256 : 16;
        // Pixels that the data never writes, skipped by a move or by a line ended early, are
        // expected to stay 0.
        std::vector<uint32_t> palette(colours), want(size_t(c.width) * size_t(c.height), 0);
        // The multiplier is odd, so the low 24 bits differ for each index and a wrong index shows
        // as a wrong colour. For index 255 the product 0x10100FD carries into the top byte, where
        // the OR absorbs it, leaving 0xFF0100FD.
        for (uint32_t i = 0; i < colours; ++i) palette[i] = 0xFF000000u | (i * 0x10203u);
        const uint64_t w = uint64_t(c.width), h = uint64_t(c.height);
        uint64_t x = 0, y = 0;
        // The model writer: it moves x on for dropped pixels too, as a run that passes the row's
        // end does not wrap to the next row. The first line of data is the bottom row, so with h =
        // 41, y = 0 lands in row 40.
        auto put = [&](uint64_t n, auto colourOf) {
            for (uint64_t i = 0; i < n; ++i, ++x)
                if (x < w && y < h) want[(h - 1 - y) * w + x] = palette[colourOf(i)];
        };
        BmpBytes data;
        // Only moves and line ends raise y, so the loop runs until one of them leaves the top of
        // the picture. Data and model are built in step: each piece appended to the data must also
        // be applied to x, y and want.
        while (y < h) {
            const uint32_t what = random() % 16;
            if (what < 9) {  // a run, sometimes past the row's end
                // The count starts at 1 because a first byte of 0 announces an escape instead of a
                // run.
                const uint8_t n = uint8_t(1 + random() % 255), v = uint8_t(random() % 256);
                data.U8(n).U8(v);
                // With 4 bits the value byte holds two colours that alternate, the high half
                // first: 0xAB gives 10, 11, 10, 11 and so on.
                put(n,
                    [&](uint64_t i) { return c.bits == 8 ? v : (i % 2 == 0 ? v >> 4 : v & 15); });
            } else if (what < 13) {  // a literal run
                // Literal runs start at 3 pixels, since after a 0 byte the values 0, 1 and 2 mean
                // end of line, end of picture and move.
                const uint8_t n = uint8_t(3 + random() % 60);
                // Two pixels share a byte with 4 bits, an odd last one taking a byte of its own: 5
                // pixels need 3 bytes.
                const size_t bytes = c.bits == 8 ? n : (n + 1u) / 2;
                std::vector<uint8_t> in(bytes);
                for (uint8_t& b : in) b = uint8_t(random() % 256);
                data.U8(0).U8(n);
                for (uint8_t b : in) data.U8(b);
                // Literal data is padded to an even length. Without the extra byte the decoder
                // would read the next piece one byte out of step.
                if (bytes % 2 != 0) data.U8(0);
                put(n, [&](uint64_t i) {
                    return c.bits == 8 ? in[i] : (i % 2 == 0 ? in[i / 2] >> 4 : in[i / 2] & 15);
                });
            } else if (what < 14) {  // a move
                const uint8_t right = uint8_t(random() % 40), up = uint8_t(random() % 3);
                data.U8(0).U8(2).U8(right).U8(up);
                // A move does not return to the row's start. Once x has reached w it stays there,
                // and runs on the higher rows are dropped until a line end sets it to 0.
                x = std::min<uint64_t>(x + right, w);
                y += up;
            } else {  // the end of a line
                data.U8(0).U8(0);
                x = 0;
                ++y;
            }
        }
        data.U8(0).U8(1);
        BmpBytes b;
        // The pixel data follows 14 + 40 bytes of headers and 4 bytes per palette entry: at 1078
        // for 256 colours, at 118 for 16. Compression 1 is the 8-bit run-length form, 2 the 4-bit
        // one.
        b.FileHeader(54 + 4 * colours)
            .InfoHeader(c.width, c.height, c.bits, c.bits == 8 ? 1 : 2, uint32_t(data.bytes.size()),
                        colours);
        for (uint32_t i = 0; i < colours; ++i)
            b.Bgr0(uint8_t(palette[i] >> 16), uint8_t(palette[i] >> 8), uint8_t(palette[i]));
        b.bytes.insert(b.bytes.end(), data.bytes.begin(), data.bytes.end());
        const std::vector<uint32_t> got = PixelsOf(b.bytes);
        // The sizes must agree before the comparison below, which is bounded by got alone and
        // would otherwise run past the end of want.
        ASSERT_EQ(got.size(), want.size());
        // Finds the first differing pixel, so that a failure prints one index instead of millions
        // of values.
        const auto differs = std::mismatch(got.begin(), got.end(), want.begin());
        EXPECT_TRUE(differs.first == got.end())
            << "first difference at pixel " << (differs.first - got.begin());
    }
}

// The same picture under either header kind must decode alike, and so must the two variants of the
// information header.
TEST(Reader, CoreAndInformationHeadersGiveTheSamePicture) {
    EXPECT_EQ(PixelsOf(Core24()), PixelsOf(Info24()));
    EXPECT_EQ(PixelsOf(Info24(0)), PixelsOf(Info24(16)));
}

TEST(Reader, KeepsHeaderFieldsPastTheFirst40Bytes) {
    bmp::Result r = bmp::Decode(Bits32FieldsInV4Header());
    ASSERT_EQ(r.status, Status::Ok);
    // The header is 108 bytes long; what follows its first 40 is kept byte for byte, starting with
    // the colour masks.
    ASSERT_EQ(r.image.headerExtra.size(), 108u - 40u);
    EXPECT_EQ(r.image.headerExtra[0], 0xFF);  // the red mask's low byte
}

// Reports the most it was asked for, and claims to be huge.
class HugeZeroSource final : public bmp::ByteSource {
public:
    explicit HugeZeroSource(std::vector<uint8_t> head) : head_(std::move(head)) {}
    uint64_t Size() const override { return uint64_t{2} << 30; }
    // Gives the full length asked for, first from the head and then zeros, so the decoder never
    // meets an end of file. The span points into buffer_, which the next Read overwrites.
    std::span<const uint8_t> Read(uint64_t offset, size_t length) override {
        requested += length;
        buffer_.assign(length, 0);
        for (size_t i = 0; i < length && offset + i < head_.size(); ++i)
            buffer_[i] = head_[size_t(offset + i)];
        return buffer_;
    }
    // Sum of the lengths of all reads, not the largest single one.
    uint64_t requested = 0;

private:
    std::vector<uint8_t> head_;
    std::vector<uint8_t> buffer_;
};

TEST(Reader, ReadsOnlyWhatThePictureNeedsOfAHugeFile) {
    // The plus signs turn both lambdas into plain function pointers; without them the two would
    // have different types and could not share one list.
    for (auto make : {+[] { return Info24(); }, +[] { return Rle8(); }}) {
        std::vector<uint8_t> file = make();
        // Bytes 34 to 37 hold the image size in the header. A decoder that took it at its word
        // would read on far past the small picture.
        file[34] = file[35] = file[36] = file[37] = 0xFF;  // image size: 4 GiB
        HugeZeroSource source(file);
        bmp::Result r = bmp::Decode(source);
        ASSERT_EQ(r.status, Status::Ok);
        EXPECT_LT(source.requested, 4096u);
    }
}

// Resident memory of this process, from the system.
int64_t ResidentKiB() {
    std::ifstream status("/proc/self/status");
    // The line reads like "VmRSS:   1234 kB": the number is parsed after the six characters of the
    // label, with leading blanks skipped and the unit ignored. Where there is no such line the
    // result is -1.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6));
    return -1;
}

// Pictures whose pixel arrays take many of the decoder's reads, each with
// every pixel it must give: rows and run-length pieces fall across the
// reads' ends wherever they may.
struct LongPicture {
    const char* name;
    std::vector<uint8_t> file;
    int width, height;
    std::vector<uint32_t> pixels;  // top row first
};

// One generator with a fixed seed feeds all the pictures in turn, so a change in how many numbers
// one of them draws changes the ones after it.
std::vector<LongPicture> LongPictures() {
    std::minstd_rand random(11);
    std::vector<LongPicture> pictures;
    {
        const int w = 1001, h = 300;  // rows of 3004 bytes, padding included
        LongPicture p{"24-bit", {}, w, h, std::vector<uint32_t>(size_t(w) * h)};
        BmpBytes b;
        b.FileHeader(54).InfoHeader(w, h, 24);
        // The file stores the bottom row first, so y counts down while the expected pixels are
        // filled by their place from the top.
        for (int y = h - 1; y >= 0; --y) {
            for (int x = 0; x < w; ++x) {
                const uint8_t r = random() & 0xFF, g = random() & 0xFF, bl = random() & 0xFF;
                b.Bgr(r, g, bl);
                p.pixels[size_t(y) * w + x] = 0xFF000000u | r << 16 | g << 8 | bl;
            }
            // 1001 pixels take 3003 bytes, and rows are padded to a multiple of 4, hence one zero
            // byte.
            b.Zeros(1);
        }
        p.file = b.bytes;
        pictures.push_back(std::move(p));
    }
    for (const bool four : {false, true}) {
        // Literal runs of odd lengths and runs of one colour, lines ended
        // early, moves right and up, and pixels past a row's end.
        const int w = 700, h = 4000;
        // The expected picture starts out as missing throughout; what moves and early line ends
        // skip must still be missing after decoding.
        LongPicture p{four ? "run-length 4" : "run-length 8",
                      {},
                      w,
                      h,
                      std::vector<uint32_t>(size_t(w) * h, bmp::kMissingPixel)};
        const int colours = four ? 16 : 256;
        std::vector<uint32_t> palette(static_cast<size_t>(colours));
        BmpBytes b;
        b.FileHeader(54 + 4 * uint32_t(colours)).InfoHeader(w, h, four ? 4 : 8, four ? 2 : 1);
        for (uint32_t& c : palette) {
            const uint8_t r = random() & 0xFF, g = random() & 0xFF, bl = random() & 0xFF;
            b.Bgr0(r, g, bl);
            c = 0xFF000000u | r << 16 | g << 8 | bl;
        }
        // Checks x alone, because the loop below calls it only while y is less than h. The line y
        // = 0 goes to the bottom row, 3999 from the top.
        auto put = [&](int x, int y, int index) {
            if (x < w) p.pixels[size_t(h - 1 - y) * w + x] = palette[size_t(index)];
        };
        int x = 0, y = 0;
        while (y < h) {
            // Of 16 draws, 6 give a literal run, 7 a run, 2 an end of line and 1 a move, so many
            // rows run past their end before they are closed.
            const unsigned kind = random() % 16;
            if (kind < 6) {  // a literal run
                const int n = 3 + int(random() % 253);
                std::vector<uint8_t> indices(static_cast<size_t>(n));
                for (uint8_t& i : indices) i = uint8_t(random() % unsigned(colours));
                b.U8(0).U8(uint32_t(n));
                const int bytes = four ? (n + 1) / 2 : n;
                for (int i = 0; i < bytes; ++i) {
                    // With 4 bits the earlier pixel goes into the high half. For an odd count the
                    // last low half is 0 and no index is read for it: with n = 5 and i = 2, index
                    // 5 would lie past the vector.
                    b.U8(four ? uint32_t(indices[2 * size_t(i)] << 4 |
                                         (2 * i + 1 < n ? indices[2 * size_t(i) + 1] : 0))
                              : indices[size_t(i)]);
                }
                if (bytes % 2) b.U8(0);
                for (int i = 0; i < n; ++i) put(x + i, y, indices[size_t(i)]);
                x += n;
            } else if (kind < 13) {  // a run of one colour (or two, alternating)
                const int n = 1 + int(random() % 255);
                const uint8_t value = random() & 0xFF;
                b.U8(uint32_t(n)).U8(value);
                for (int i = 0; i < n; ++i)
                    put(x + i, y, four ? (i % 2 == 0 ? value >> 4 : value & 15) : value);
                x += n;
            } else if (kind < 15) {  // end of line
                b.U8(0).U8(0);
                x = 0;
                ++y;
            } else {  // move right and up
                const int dx = int(random() % 40), dy = int(random() % 3);
                b.U8(0).U8(2).U8(uint32_t(dx)).U8(uint32_t(dy));
                x = std::min(x + dx, w);
                // This may carry y past the top (from h - 1 to h + 1), which ends the loop before
                // anything more is drawn.
                y += dy;
            }
        }
        b.U8(0).U8(1);
        p.file = b.bytes;
        pictures.push_back(std::move(p));
    }
    return pictures;
}

TEST(LoadFile, PixelArraysOfManyReadsDecodeWholeFromFileAndFromMemory) {
    TempDir dir;
    for (const LongPicture& p : LongPictures()) {
        // Guards the test itself: a picture of two chunks or fewer would hardly exercise pieces
        // that straddle the ends of reads.
        ASSERT_GT(p.file.size(), 2 * bmp::kChunkBytes) << p.name;
        dir.Write("long.bmp", p.file);
        bmp::Result fromMemory = bmp::Decode(p.file);
        bmp::Result fromFile = bmp::LoadFile("long.bmp");
        for (const bmp::Result* r : {&fromMemory, &fromFile}) {
            ASSERT_EQ(r->status, Status::Ok) << p.name;
            ASSERT_EQ(r->image.width, p.width);
            ASSERT_EQ(r->image.height, p.height);
            // Copies as many pixels as are expected, which is within the array only because width
            // and height were asserted just before.
            const std::vector<uint32_t> got(r->image.pixels.get(),
                                            r->image.pixels.get() + p.pixels.size());
            const auto wrong = std::mismatch(got.begin(), got.end(), p.pixels.begin());
            EXPECT_TRUE(wrong.first == got.end())
                << p.name << (r == &fromFile ? " from the file" : " from memory")
                << ": first wrong pixel " << (wrong.first - got.begin());
        }
    }
}

// Hands out what it holds, and notes the largest read asked for.
class CountingSource final : public bmp::ByteSource {
public:
    explicit CountingSource(std::span<const uint8_t> data) : data_(data) {}
    uint64_t Size() const override { return data_.Size(); }
    std::span<const uint8_t> Read(uint64_t offset, size_t length) override {
        // Notes the length asked for, not what comes back, so a large request counts even near the
        // end of the data.
        largest = std::max(largest, length);
        return data_.Read(offset, length);
    }
    size_t largest = 0;

private:
    bmp::MemorySource data_;
};

TEST(Reader, ReadsALongPixelArrayABoundedPieceAtATime) {
    for (const LongPicture& p : LongPictures()) {
        CountingSource source(p.file);
        ASSERT_EQ(bmp::Decode(source).status, Status::Ok) << p.name;
        // The bound holds for each read by itself; the reads together still cover the whole file.
        EXPECT_LE(source.largest, bmp::kChunkBytes) << p.name;
    }
}

// The file shrinks after its size was taken: what it still holds is
// decoded, the rest is the missing colour, and nothing faults.
TEST(LoadFile, AFileCutShortWhileItIsReadGivesAPictureCutShort) {
    TempDir dir;
    for (const LongPicture& p : LongPictures()) {
        dir.Write("shrinking.bmp", p.file);
        // Opened for writing as well, since ftruncate needs a writable descriptor.
        const int fd = open("shrinking.bmp", O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const size_t kept = p.file.size() / 2;
        // The source is told the full size before the file is cut. The other order would test an
        // ordinary short file instead of one that shrinks.
        bmp::FileSource source(fd, p.file.size());
        ASSERT_EQ(ftruncate(fd, off_t(kept)), 0);
        bmp::Result cut = bmp::Decode(source);
        // Meeting the end of the file early counts as missing data, not as a read error.
        EXPECT_FALSE(source.Failed());
        close(fd);
        // The reference is the same first half decoded from memory, so both ways of being cut
        // short must give the same picture.
        std::vector<uint8_t> head(p.file.begin(), p.file.begin() + std::ptrdiff_t(kept));
        bmp::Result want = bmp::Decode(head);
        ASSERT_EQ(cut.status, Status::Ok) << p.name;
        ASSERT_EQ(want.status, Status::Ok) << p.name;
        const size_t count = p.pixels.size();
        EXPECT_TRUE(std::equal(cut.image.pixels.get(), cut.image.pixels.get() + count,
                               want.image.pixels.get()))
            << p.name;
        // Makes sure the cut removed pixels that matter; otherwise the equality above would also
        // hold if nothing had been lost.
        EXPECT_FALSE(
            std::equal(cut.image.pixels.get(), cut.image.pixels.get() + count, p.pixels.begin()))
            << p.name << ": the cut lost nothing";
    }
}

// Run-length data long enough that it could fill half the picture, which
// writes only a row and a few scattered pixels: only those may be held.
TEST(LoadFile, RunLengthDataThatWritesLittleOfALargePictureCostsLittle) {
    TempDir dir;
    BmpBytes b;
    b.FileHeader(54 + 8).InfoHeader(kBig, kBig, 8, 1, 0, 2);
    b.Bgr0(1, 2, 3).Bgr0(4, 5, 6);
    // The bottom row, then runs past its end (dropped): enough bytes that
    // the file's size alone cannot tell the picture is sparse.
    while (b.Size() < 62 + uint64_t(kBig) * kBig / 255 + 4096) b.Raw({255, 1});
    b.Raw({0, 0});
    for (int i = 0; i < 31; ++i) b.Raw({0, 2, 0, 255}).Raw({1, 0});  // 255 rows up, a pixel
    dir.Write("sparse.bmp", b.bytes);
    // Taken once the file is built and written, so that the builder's own memory does not count.
    const int64_t before = ResidentKiB();
    bmp::Result r = bmp::LoadFile("sparse.bmp");
    ASSERT_EQ(r.status, Status::Ok);
    EXPECT_LT(ResidentKiB() - before, 16 * 1024);
    // The last pixel of the bottom row has the second palette colour, so the runs filled the row
    // to its end.
    EXPECT_EQ(r.image.pixels[size_t(kBig - 1) * kBig + kBig - 1] & 0xFFFFFF, 0x040506u);
    EXPECT_EQ(r.image.pixels[size_t(kBig - 1 - 256) * kBig] & 0xFFFFFF, 0x010203u);
    EXPECT_EQ(r.image.pixels[size_t(kBig - 1 - 256) * kBig + 1], bmp::kMissingPixel);
    EXPECT_EQ(r.image.pixels[size_t(kBig - 1 - 511) * kBig + 1] & 0xFFFFFF, 0x010203u);
}

TEST(LoadFile, RefusesWhatIsNotARegularFile) {
    TempDir dir;
    std::filesystem::create_directory("K0.bmp");
    // Opening a FIFO that has no writer can block, so the load returning at all is part of what is
    // tested here.
    ASSERT_EQ(mkfifo("K15.bmp", 0600), 0);
    std::filesystem::create_symlink("/dev/null", "K30.bmp");
    const struct {
        const char* name;
        int error;
    } rows[] = {{"K0.bmp", EISDIR}, {"K15.bmp", ESPIPE}, {"K30.bmp", ENODEV}, {"K45.bmp", ENOENT}};
    for (const auto& row : rows) {
        bmp::Result r = bmp::LoadFile(row.name);
        EXPECT_EQ(r.status, Status::OpenError) << row.name;
        EXPECT_EQ(r.osError, row.error) << row.name;
    }
}

TEST(LoadFile, PicturesTheFileHoldsLittleOfCostLittleMemory) {
    TempDir dir;
    std::vector<std::string> names;
    for (const Case& c : Cases()) {
        if (c.width != kBig) continue;
        names.push_back("big-" + std::to_string(names.size()) + ".bmp");
        dir.Write(names.back(), c.file);
    }
    // Enough pictures for the total to tell: five stored in full would take 1280 MiB, far above
    // the limit below.
    ASSERT_GE(names.size(), 5u);
    std::vector<bmp::Result> held;
    const int64_t before = ResidentKiB();
    // Also rules out the -1 that stands for an unreadable figure.
    ASSERT_GT(before, 0);
    for (const std::string& name : names) {
        held.push_back(bmp::LoadFile(name));
        ASSERT_EQ(held.back().status, Status::Ok) << name;
        ASSERT_EQ(held.back().image.width, kBig);
        ASSERT_EQ(held.back().image.height, kBig);
    }
    // All of them held at once; each would take 256 MiB if stored in full.
    EXPECT_LT(ResidentKiB() - before, 32 * 1024) << "KiB more after " << names.size() << " loads";
    // The first picture's bottom left pixel came from the file, while its top left one had no
    // data.
    EXPECT_EQ(held[0].image.pixels[size_t(kBig - 1) * kBig] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(held[0].image.pixels[0], bmp::kMissingPixel);
}

TEST(LoadFile, ReadsRegularFilesEmptyOrNot) {
    TempDir dir;
    dir.Write("empty.bmp", {});
    dir.Write("small.bmp", Info24());
    // An empty file can be opened and read, so it has a status of its own, apart from the errors
    // of opening.
    EXPECT_EQ(bmp::LoadFile("empty.bmp").status, Status::Empty);
    bmp::Result r = bmp::LoadFile("small.bmp");
    ASSERT_EQ(r.status, Status::Ok);
    EXPECT_EQ(r.image.pixels[0] & 0xFFFFFF, 0xFF0000u);
}

}  // namespace
