// SPDX-License-Identifier: MIT
// The reader's byte sources: memory and an open file.
#include "bmp/Sources.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include <unistd.h>

namespace bmp {

std::span<const uint8_t> MemorySource::Read(uint64_t offset, size_t length) {
    // Tested first so that the subtraction below cannot wrap: of 10 bytes, a read of 4 at offset 8
    // gives 2.
    if (offset >= data_.size()) return {};
    return data_.subspan(static_cast<size_t>(offset),
                         std::min<uint64_t>(length, data_.size() - offset));
}

std::span<const uint8_t> FileSource::Read(uint64_t offset, size_t length) {
    if (offset >= size_) return {};
    length = static_cast<size_t>(std::min<uint64_t>(length, size_ - offset));
    if (length > capacity_) {
        buffer_.reset(new (std::nothrow) uint8_t[length]);
        // Back to zero when the allocation fails, to match the null buffer, so that the next read
        // tries again.
        capacity_ = buffer_ ? length : 0;
        if (!buffer_) {
            failed_ = true;
            return {};
        }
    }
    size_t got = 0;
    while (got < length) {
        ssize_t n = pread(fd_, buffer_.get() + got, length - got, off_t(offset + got));
        if (n < 0 && errno == EINTR) continue;
        // An error marks the source failed for good, while an early end of file only makes the
        // read short; both return the bytes already got.
        if (n < 0) failed_ = true;
        if (n <= 0) break;  // the file shrank meanwhile, or failed
        got += size_t(n);
    }
    return {buffer_.get(), got};
}

}  // namespace bmp
