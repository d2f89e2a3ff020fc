// SPDX-License-Identifier: MIT
#include "bmp/BmpReader.h"
#include "support/bmp_builder.h"
#include "support/bmp_cases.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using bmp::Status;

namespace {

using namespace bmp_cases;

class ReaderCase : public testing::TestWithParam<Case> {};

TEST_P(ReaderCase, DecodesAsExpected) {
    const Case& c = GetParam();
    bmp::Result r = bmp::Decode(c.file);
    ASSERT_EQ(r.status, c.status);
    EXPECT_EQ(r.osError, c.osError);
    if (c.status != Status::Ok) {
        EXPECT_FALSE(r.image.pixels);
        return;
    }
    ASSERT_EQ(r.image.width, c.width);
    ASSERT_EQ(r.image.height, c.height);
    for (const Probe& p : c.probes) {
        uint32_t got = r.image.pixels[size_t(p.y) * size_t(c.width) + size_t(p.x)];
        uint32_t want = p.rgb == kMissing ? bmp::kMissingPixel : 0xFF000000u | p.rgb;
        EXPECT_EQ(got, want) << "pixel " << p.x << "," << p.y;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ReaderCase, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& param) {
                             std::string name;
                             for (const char* s = param.param.name; *s; ++s)
                                 name += std::isalnum(static_cast<unsigned char>(*s)) ? *s : '_';
                             return name;
                         });

std::vector<uint32_t> PixelsOf(const std::vector<uint8_t>& file) {
    bmp::Result r = bmp::Decode(file);
    EXPECT_EQ(r.status, Status::Ok);
    if (r.status != Status::Ok) return {};
    return std::vector<uint32_t>(r.image.pixels.get(),
                                 r.image.pixels.get() + size_t(r.image.width) * r.image.height);
}

TEST(Reader, CoreAndInformationHeadersGiveTheSamePicture) {
    EXPECT_EQ(PixelsOf(Core24()), PixelsOf(Info24()));
    EXPECT_EQ(PixelsOf(Info24(0)), PixelsOf(Info24(16)));
}

TEST(Reader, KeepsHeaderFieldsPastTheFirst40Bytes) {
    bmp::Result r = bmp::Decode(Bits32FieldsInV4Header());
    ASSERT_EQ(r.status, Status::Ok);
    ASSERT_EQ(r.image.headerExtra.size(), 108u - 40u);
    EXPECT_EQ(r.image.headerExtra[0], 0xFF);  // the red mask's low byte
}

// Reports the most it was asked for, and claims to be huge.
class HugeZeroSource final : public bmp::ByteSource {
public:
    explicit HugeZeroSource(std::vector<uint8_t> head) : head_(std::move(head)) {}
    uint64_t Size() const override { return uint64_t{2} << 30; }
    std::span<const uint8_t> Read(uint64_t offset, size_t length) override {
        requested += length;
        buffer_.assign(length, 0);
        for (size_t i = 0; i < length && offset + i < head_.size(); ++i)
            buffer_[i] = head_[size_t(offset + i)];
        return buffer_;
    }
    uint64_t requested = 0;

private:
    std::vector<uint8_t> head_;
    std::vector<uint8_t> buffer_;
};

TEST(Reader, ReadsOnlyWhatThePictureNeedsOfAHugeFile) {
    for (auto make : {+[] { return Info24(); }, +[] { return Rle8(); }}) {
        std::vector<uint8_t> file = make();
        file[34] = file[35] = file[36] = file[37] = 0xFF;  // image size: 4 GiB
        HugeZeroSource source(file);
        bmp::Result r = bmp::Decode(source);
        ASSERT_EQ(r.status, Status::Ok);
        EXPECT_LT(source.requested, 4096u);
    }
}

TEST(LoadFile, RefusesWhatIsNotARegularFile) {
    TempDir dir;
    std::filesystem::create_directory("K0.bmp");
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

// Resident memory of this process, from the system.
int64_t ResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6));
    return -1;
}

TEST(LoadFile, PicturesTheFileHoldsLittleOfCostLittleMemory) {
    TempDir dir;
    std::vector<std::string> names;
    for (const Case& c : Cases()) {
        if (c.width != kBig) continue;
        names.push_back("big-" + std::to_string(names.size()) + ".bmp");
        dir.Write(names.back(), c.file);
    }
    ASSERT_GE(names.size(), 5u);
    std::vector<bmp::Result> held;
    const int64_t before = ResidentKiB();
    ASSERT_GT(before, 0);
    for (const std::string& name : names) {
        held.push_back(bmp::LoadFile(name));
        ASSERT_EQ(held.back().status, Status::Ok) << name;
        ASSERT_EQ(held.back().image.width, kBig);
        ASSERT_EQ(held.back().image.height, kBig);
    }
    // All of them held at once; each would take 256 MiB if stored in full.
    EXPECT_LT(ResidentKiB() - before, 32 * 1024) << "KiB more after " << names.size() << " loads";
    EXPECT_EQ(held[0].image.pixels[size_t(kBig - 1) * kBig] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(held[0].image.pixels[0], bmp::kMissingPixel);
}

TEST(LoadFile, ReadsRegularFilesEmptyOrNot) {
    TempDir dir;
    dir.Write("empty.bmp", {});
    dir.Write("small.bmp", Info24());
    EXPECT_EQ(bmp::LoadFile("empty.bmp").status, Status::Empty);
    bmp::Result r = bmp::LoadFile("small.bmp");
    ASSERT_EQ(r.status, Status::Ok);
    EXPECT_EQ(r.image.pixels[0] & 0xFFFFFF, 0xFF0000u);
}

}  // namespace
