// SPDX-License-Identifier: MIT
// Output files written as Unix tools write them, or left as they were.
#include "frames/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace files {
namespace {

std::string DirName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The links in /proc (/dev/stdout leads to /proc/self/fd/1) name open files
// that need not have a path at all, such as a pipe: they are opened, not read.
bool OnProcfs(const std::string& dir) {
    struct statfs fs = {};
    return statfs(dir.c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

enum class Kind { kDescriptor, kInPlace, kReplace };

struct Target {
    Kind kind = Kind::kReplace;
    std::string path;
    int fd = -1;  // for kDescriptor
    bool exists = false;
    mode_t mode = 0;
};

// The descriptor of our own that a link in /proc names (/proc/self/fd/1,
// /dev/fd/1, /proc/PID/task/TID/fd/1 and the like), or -1. Opening such a
// link would open the file anew, not write through our descriptor: a
// closed standard output, which holds /dev/null read-only, would take the
// picture silently.
int OwnDescriptor(const std::string& link) {
    const std::string name = BaseName(link);
    if (name.empty() || name.size() > 9 ||
        name.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    char* real = realpath(DirName(link).c_str(), nullptr);
    if (real == nullptr) return -1;
    const std::string dir = real;
    std::free(real);
    const std::string process = "/proc/" + std::to_string(getpid());
    const bool ours =
        dir == process + "/fd" || (dir.rfind(process + "/task/", 0) == 0 && dir.size() > 3 &&
                                   dir.compare(dir.size() - 3, 3, "/fd") == 0);
    return ours ? std::stoi(name) : -1;
}

int Resolve(const std::string& path, Target& target) {
    if (path == "-") {
        target.kind = Kind::kDescriptor;
        target.fd = STDOUT_FILENO;
        return 0;
    }
    if (path.empty()) return ENOENT;
    std::string p = path;
    for (int hops = 0;; ++hops) {
        struct stat st = {};
        if (lstat(p.c_str(), &st) != 0) {
            if (errno != ENOENT) return errno;
            // A name ending in a slash can only be a directory.
            if (p.back() == '/') return ENOTDIR;
            target.path = p;
            return 0;
        }
        if (S_ISLNK(st.st_mode)) {
            if (OnProcfs(DirName(p))) {
                target.fd = OwnDescriptor(p);
                target.kind = target.fd >= 0 ? Kind::kDescriptor : Kind::kInPlace;
                target.path = p;
                return 0;
            }
            if (hops == 40) return ELOOP;
            std::string link(size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
            ssize_t n = readlink(p.c_str(), link.data(), link.size());
            if (n < 0) return errno;
            if (size_t(n) == link.size()) return ENAMETOOLONG;
            link.resize(size_t(n));
            p = link.front() == '/' ? link : DirName(p) + "/" + link;
            continue;
        }
        target.path = p;
        if (S_ISREG(st.st_mode)) {
            target.exists = true;
            target.mode = st.st_mode & 07777;
        } else {
            target.kind = Kind::kInPlace;
        }
        return 0;
    }
}

int WriteAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        done += size_t(n);
    }
    return 0;
}

mode_t NewFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

Output::Output(std::string path) : path_(std::move(path)) {}

Output::Output(Output&& other) noexcept
    : path_(std::move(other.path_)),
      scratch_(std::exchange(other.scratch_, std::string())),
      target_(std::move(other.target_)) {}

Output::~Output() {
    if (!scratch_.empty()) unlink(scratch_.c_str());
}

int Output::Write(const std::vector<uint8_t>& bytes) {
    Target target;
    if (int error = Resolve(path_, target)) return error;
    if (target.kind == Kind::kDescriptor) return WriteAll(target.fd, bytes);
    if (target.kind == Kind::kInPlace) {
        int fd = open(target.path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return errno;
        int error = WriteAll(fd, bytes);
        if (close(fd) != 0 && error == 0) error = errno;
        return error;
    }
    std::string scratch = DirName(target.path) + "/." + BaseName(target.path) + ".XXXXXX";
    int fd = mkostemp(scratch.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    scratch_ = scratch;
    target_ = target.path;
    int error = fchmod(fd, target.exists ? target.mode : NewFileMode()) != 0 ? errno : 0;
    if (error == 0) error = WriteAll(fd, bytes);
    // On disk before it takes the old file's place, so that a crash cannot
    // leave an empty file there.
    if (error == 0 && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    return error;
}

int Output::Commit() {
    if (scratch_.empty()) return 0;
    if (std::rename(scratch_.c_str(), target_.c_str()) != 0) return errno;
    scratch_.clear();
    return 0;
}

int WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    Output output(path);
    int error = output.Write(bytes);
    return error != 0 ? error : output.Commit();
}

void GuardStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int null = open("/dev/null", O_RDONLY);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
}

}  // namespace files
