// SPDX-License-Identifier: MIT
// A scratch directory that is the current directory while it lives.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

// Makes a uniquely named directory under the system's temporary path and enters it, then on
// destruction goes back and deletes it; the current directory is shared by the whole process, so
// nested instances must end in reverse order.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "veltrano-XXXXXX").string();
        // mkdtemp puts the final name over the six X's in place, hence the mutable string.
        path_ = mkdtemp(pattern.data());
        // Taken before the switch, or the destructor would return to the directory it deletes.
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~TempDir() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        // With the error code a failed removal is ignored rather than thrown out of the
        // destructor.
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& Path() const { return path_; }

    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        // An existing file of that name is replaced, and empty bytes leave an empty file.
        std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};
