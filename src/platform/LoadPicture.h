// SPDX-License-Identifier: MIT
// Picture files read as the program reads them, their failures as the
// platform's errors.
#pragma once

#include "bmp/BmpReader.h"

#include <optional>
#include <string>

// The named file's picture; nothing for a file of length 0. Throws
// EFOpenError, EReadError, EInvalidGraphic or EOSError.
std::optional<bmp::Image> LoadPicture(const std::string& fileName);
