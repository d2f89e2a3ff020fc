// SPDX-License-Identifier: MIT
// The reader's statuses turned into the platform's errors.
#include "platform/LoadPicture.h"

#include "platform/Exceptions.h"
#include "platform/UserTexts.h"

// The one place where the reader's statuses become the platform's errors.
std::optional<bmp::Image> LoadPicture(const std::string& fileName) {
    bmp::Result r = bmp::LoadFile(fileName);
    switch (r.status) {
        case bmp::Status::Ok: return std::move(r.image);
        case bmp::Status::Empty: return std::nullopt;
        case bmp::Status::OpenError: throw MakeFOpenError(fileName, r.osError);
        case bmp::Status::ReadError: throw EReadError(msg::kReadError);
        case bmp::Status::Invalid: throw EInvalidGraphic(msg::kInvalidImage);
        case bmp::Status::OsError: throw MakeOSError(r.osError);
    }
    throw EInvalidGraphic(msg::kInvalidImage);
}
