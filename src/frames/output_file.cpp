// SPDX-License-Identifier: MIT
// Output files written as Unix tools write them, or left as they were.
#include "frames/output_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace files {
namespace {

// A descriptor closed when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { Reset(); }
    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }
    void Reset(int fd = -1) {
        if (fd_ >= 0) close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// openat2(2), which the C library does not wrap. Where the kernel or a
// sandbox lacks it, the answer is ENOSYS or EPERM.
int OpenResolving(const char* path, uint64_t flags, uint64_t resolve) {
    struct open_how how = {};
    how.flags = flags;
    how.resolve = resolve;
    return int(syscall(SYS_openat2, AT_FDCWD, path, &how, sizeof how));
}

bool Unsupported(int error) { return error == ENOSYS || error == EPERM; }

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The number a path names a descriptor by, going by its spelling alone:
// /dev/fd/N and /proc/.../fd/N give N, /dev/stdin, /dev/stdout and
// /dev/stderr 0, 1 and 2; -1 otherwise.
int SpelledDescriptor(const std::string& path) {
    if (path == "/dev/stdin") return 0;
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash < 3) return -1;
    const std::string name = path.substr(slash + 1);
    if (name.empty() || name.size() > 9 ||
        name.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    if (path.compare(slash - 3, 3, "/fd") != 0) return -1;
    if (path.rfind("/dev/", 0) != 0 && path.rfind("/proc/", 0) != 0) return -1;
    return std::stoi(name);
}

bool Writable(int fd) {
    int flags = fcntl(fd, F_GETFL);
    return flags != -1 && (flags & O_ACCMODE) != O_RDONLY;
}

// The descriptor of ours that `path` leads to through a link in /proc
// (/dev/stdout leads to /proc/self/fd/1), or -1. Such a link names an open
// file, one that need not have a path at all, such as a pipe; opening it
// would open that file anew instead of writing through our descriptor, and
// a closed standard output, which holds /dev/null read-only, would take the
// picture silently. The kernel tells whether the path goes through such a
// link (openat2 with RESOLVE_NO_MAGICLINKS refuses it) and which file it
// reaches; the descriptor is the one of ours open on that file, the one the
// path spells first, then standard output, standard error and the others.
int OwnDescriptor(const std::string& path) {
    const int spelled = SpelledDescriptor(path);
    int probe = OpenResolving(path.c_str(), O_PATH | O_CLOEXEC, RESOLVE_NO_MAGICLINKS);
    if (probe >= 0) {
        close(probe);
        return -1;
    }
    if (Unsupported(errno) ? spelled < 0 : errno != ELOOP) return -1;
    struct stat reached = {};
    {
        // Failures here (a true loop, a link the kernel will not follow) are
        // the open's to report.
        Fd opened(open(path.c_str(), O_PATH | O_CLOEXEC));
        if (opened.Get() < 0 || fstat(opened.Get(), &reached) != 0) return -1;
    }
    std::vector<int> ours;
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(fds)) {
            char* end = nullptr;
            long fd = std::strtol(entry->d_name, &end, 10);
            if (*end == '\0' && end != entry->d_name && fd != dirfd(fds) && fd <= INT_MAX)
                ours.push_back(int(fd));
        }
        closedir(fds);
    } else {
        ours = {0, 1, 2};
    }
    int best = -1;
    int best_rank = INT_MAX;
    for (int fd : ours) {
        struct stat st = {};
        if (fstat(fd, &st) != 0 || !SameFile(st, reached)) continue;
        int rank = fd == spelled ? 0 : fd == STDOUT_FILENO ? 1 : fd == STDERR_FILENO ? 2 : 3;
        // Among the others, one we can write to, then the lowest number.
        if (rank == 3) rank = Writable(fd) ? 3 : 4;
        if (rank < best_rank || (rank == best_rank && fd < best)) {
            best = fd;
            best_rank = rank;
        }
    }
    return best;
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

// The path the kernel keeps for an open file, as /proc/self/fd shows it.
int KernelPath(int fd, std::string& path) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    for (size_t size = PATH_MAX + 1;; size *= 2) {
        std::string buffer(size, '\0');
        ssize_t n = readlink(link.c_str(), buffer.data(), buffer.size());
        if (n < 0) return errno;
        if (size_t(n) < buffer.size()) {
            buffer.resize(size_t(n));
            path = std::move(buffer);
            return 0;
        }
        if (size > (1U << 20)) return ENAMETOOLONG;
    }
}

// The folder holding `name` when that name in it is the file open as
// `file`: a descriptor of the folder, or -errno.
int FolderHolding(const std::string& folder, const std::string& name, const struct stat& file,
                  bool by_canonical_path) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return -ENOENT;
    const uint64_t flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    int dir = -1;
    if (by_canonical_path) {
        // The kernel's own path of the file has no link in it; one that
        // does now leads elsewhere than the open did.
        dir = OpenResolving(folder.c_str(), flags, RESOLVE_NO_SYMLINKS);
        if (dir < 0 && Unsupported(errno)) dir = open(folder.c_str(), int(flags));
    } else {
        dir = open(folder.c_str(), int(flags));
    }
    if (dir < 0) return -errno;
    struct stat st = {};
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(st, file)) {
        close(dir);
        return -ENOENT;
    }
    return dir;
}

// Where the regular file open as `fd`, reached through `path`, stands: the
// folder that holds it (a descriptor) and its name there, checked to be
// that very file. Most paths name it themselves (no link at the end); else
// the kernel's own path of the open file says where the links led, retried
// while folders on the way move.
int Locate(const std::string& path, int fd, const struct stat& file, std::string& name) {
    if (!path.empty() && path.back() != '/') {
        size_t slash = path.find_last_of('/');
        const std::string folder = slash == std::string::npos ? "."
                                   : slash == 0               ? "/"
                                                              : path.substr(0, slash);
        name = slash == std::string::npos ? path : path.substr(slash + 1);
        int dir = FolderHolding(folder, name, file, false);
        if (dir >= 0) return dir;
    }
    int error = ENOENT;
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string where;
        if (int e = KernelPath(fd, where)) return -e;
        size_t slash = where.find_last_of('/');
        if (where.empty() || where[0] != '/' || slash == std::string::npos) return -ENOENT;
        name = where.substr(slash + 1);
        int dir = FolderHolding(slash == 0 ? "/" : where.substr(0, slash), name, file, true);
        if (dir >= 0) return dir;
        error = -dir;
        struct stat now = {};
        if (fstat(fd, &now) == 0 && now.st_nlink == 0) break;  // removed meanwhile
    }
    return -error;
}

// A name for a scratch file beside `name`: ".NAME.XXXXXX", NAME shortened
// where the whole would be longer than a name may be.
std::string ScratchName(const std::string& name) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6] = {};
    if (getrandom(random, sizeof random, 0) != ssize_t(sizeof random)) {
        for (unsigned char& r : random) r = static_cast<unsigned char>(std::rand());
    }
    // Appended in place: "." + name.substr(...) inserts at the front, where
    // GCC 12 at -O2 and up warns of an overlap that cannot happen.
    std::string scratch(1, '.');
    scratch.append(name, 0, NAME_MAX - 8).append(1, '.');
    for (unsigned char r : random) scratch += kLetters[r % (sizeof kLetters - 1)];
    return scratch;
}

// Opens a new scratch file in `dir`, in `name` (found free).
int OpenScratch(int dir, const std::string& target, mode_t mode, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = ScratchName(target);
        int fd =
            openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Gives the unnamed scratch file `fd` a name of its own in `dir`.
int LinkScratch(int fd, int dir, const std::string& target, std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = ScratchName(target);
        // By the descriptor itself where we may (CAP_DAC_READ_SEARCH), else
        // through its link in /proc.
        if (linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0 ||
            (errno != EEXIST &&
             linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0))
            return 0;
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

}  // namespace

Output::Output(std::string path) : path_(std::move(path)) {}

Output::Output(Output&& other) noexcept
    : path_(std::move(other.path_)),
      dir_(std::exchange(other.dir_, -1)),
      name_(std::move(other.name_)),
      unnamed_(std::exchange(other.unnamed_, -1)),
      scratch_(std::exchange(other.scratch_, std::string())),
      made_(std::exchange(other.made_, false)),
      made_dev_(other.made_dev_),
      made_ino_(other.made_ino_) {}

Output::~Output() {
    if (unnamed_ >= 0) close(unnamed_);
    if (dir_ < 0) return;
    if (!scratch_.empty()) unlinkat(dir_, scratch_.c_str(), 0);
    // The empty file made where nothing was goes again, if it is still that.
    struct stat st = {};
    if (made_ && fstatat(dir_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        st.st_dev == made_dev_ && st.st_ino == made_ino_ && st.st_size == 0)
        unlinkat(dir_, name_.c_str(), 0);
    close(dir_);
}

int Output::Write(const std::vector<uint8_t>& bytes) {
    if (path_ == "-") return WriteAll(STDOUT_FILENO, bytes);
    if (path_.empty()) return ENOENT;
    if (int own = OwnDescriptor(path_); own >= 0) return WriteAll(own, bytes);
    // Opened as the path leads, without cutting it short: a regular file is
    // only replaced once its successor is whole.
    const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC;
    const mode_t mode = 0666;
    bool created = true;
    Fd fd(open(path_.c_str(), flags | O_CREAT | O_EXCL, mode));
    if (fd.Get() < 0) {
        if (errno != EEXIST) return errno;
        // There, or a link to what is not there yet (made by the open).
        Fd there(open(path_.c_str(), O_PATH | O_CLOEXEC));
        if (there.Get() < 0 && errno != ENOENT) return errno;
        created = there.Get() < 0;
        fd.Reset(open(path_.c_str(), flags | O_CREAT, mode));
        if (fd.Get() < 0) return errno;
    }
    struct stat st = {};
    if (fstat(fd.Get(), &st) != 0) return errno;
    if (S_ISREG(st.st_mode)) return WriteRegular(fd.Get(), created, bytes);
    int error = WriteAll(fd.Get(), bytes);
    if (close(fd.Release()) != 0 && error == 0) error = errno;
    return error;
}

int Output::WriteRegular(int fd, bool created, const std::vector<uint8_t>& bytes) {
    struct stat st = {};
    if (fstat(fd, &st) != 0) return errno;
    int dir = Locate(path_, fd, st, name_);
    if (dir < 0) return -dir;
    dir_ = dir;
    if (created) {
        made_ = true;
        made_dev_ = st.st_dev;
        made_ino_ = st.st_ino;
    }
    const mode_t mode = created ? NewFileMode() : st.st_mode & 07777;
    // Without a name until it is whole, where the file system allows.
    Fd scratch(openat(dir_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (scratch.Get() < 0) {
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
        scratch.Reset(OpenScratch(dir_, name_, 0600, scratch_));
        if (scratch.Get() < 0) return errno;
    }
    int error = fchmod(scratch.Get(), mode) != 0 ? errno : 0;
    if (error == 0) error = WriteAll(scratch.Get(), bytes);
    // On disk before it takes the old file's place, so that a crash cannot
    // leave an empty file there.
    if (error == 0 && fsync(scratch.Get()) != 0) error = errno;
    if (scratch_.empty()) {
        unnamed_ = scratch.Release();
        return error;
    }
    if (close(scratch.Release()) != 0 && error == 0) error = errno;
    return error;
}

int Output::Commit() {
    if (dir_ < 0) return 0;
    if (unnamed_ >= 0) {
        int error = LinkScratch(unnamed_, dir_, name_, scratch_);
        close(std::exchange(unnamed_, -1));
        if (error != 0) return error;
    }
    if (scratch_.empty()) return 0;
    // The folder is the one the open reached, held by its descriptor: no
    // path is looked up again.
    if (renameat(dir_, scratch_.c_str(), dir_, name_.c_str()) != 0) return errno;
    scratch_.clear();
    made_ = false;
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
