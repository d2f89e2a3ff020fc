// SPDX-License-Identifier: MIT
// Where the reader takes a file's bytes from: memory, or an open file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace bmp {

// The most the decoder asks a source for at once: whole rows of the widest
// picture accepted (16384 pixels of 4 bytes), small enough to stay in the
// processor's cache between the read and the decoding.
inline constexpr size_t kChunkBytes = size_t{256} << 10;

// Where the reader takes its bytes from. Read returns at most length bytes
// at offset (fewer at the end of the data); the span stays valid until the
// next Read. A source that fails reports it through Failed(). The decoder
// asks for at most kChunkBytes at a time, so that a source that must copy
// needs no more room than that, however large the file.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t Size() const = 0;
    virtual std::span<const uint8_t> Read(uint64_t offset, size_t length) = 0;
    virtual bool Failed() const { return false; }
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const uint8_t> data) : data_(data) {}
    uint64_t Size() const override { return data_.size(); }
    std::span<const uint8_t> Read(uint64_t offset, size_t length) override;

private:
    std::span<const uint8_t> data_;
};

// An open regular file of known size, read with pread as the decoder asks
// into a buffer of its own, as large as the largest read asked for (so at
// most kChunkBytes while decoding); the descriptor stays the caller's. Not a
// mapping: a file cut short meanwhile reads short, where a mapped one would
// fault.
class FileSource final : public ByteSource {
public:
    FileSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
    uint64_t Size() const override { return size_; }
    bool Failed() const override { return failed_; }
    std::span<const uint8_t> Read(uint64_t offset, size_t length) override;

private:
    int fd_;
    uint64_t size_;
    std::unique_ptr<uint8_t[]> buffer_;
    size_t capacity_ = 0;
    bool failed_ = false;
};

}  // namespace bmp
