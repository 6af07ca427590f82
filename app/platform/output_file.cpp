#include "output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace qav::platform {
namespace fs = std::filesystem;

namespace {

fs::path FolderOf(const fs::path& file) {
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// The file a replacement lands on: the target of a symbolic link, so that the link itself stays.
fs::path ReplaceTarget(const fs::path& file) {
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(file, error))) {
        fs::path resolved = fs::weakly_canonical(file, error);
        if (!error) {
            return resolved;
        }
    }
    return file;
}

// ".NAME.1f3a9c0d2b4e6a80.tmp" beside `target`: unguessable, so that nobody prepares it beforehand.
fs::path UniqueNameBeside(const fs::path& target) {
    unsigned long long random = 0;
    if (::getrandom(&random, sizeof random, 0) != sizeof random) {
        random =
            (static_cast<unsigned long long>(::getpid()) << 32) ^ static_cast<unsigned long long>(::clock());
    }
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", random);
    return FolderOf(target) / ("." + target.filename().string() + suffix);
}

std::string DescriptorPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

bool Unsupported(int error) {
    // Kernels and file systems without unnamed files answer with one of these.
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Makes the rename itself durable; a failure here loses nothing, so it is not reported.
void SyncFolder(const fs::path& file) {
    const int fd = ::open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

OutputFile::OutputFile(const fs::path& file) {
    if (file == "-") {
        kind_ = Kind::Stream;
        fd_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
        error_ = fd_ < 0 ? errno : 0;
        return;
    }
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
        // Opening a FIFO waits for its reader, as any writer of a FIFO does.
        fd_ = ::open(file.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0 || (::fstat(fd_, &info) == 0 && !S_ISREG(info.st_mode))) {
            kind_ = Kind::Through;
            error_ = fd_ < 0 ? errno : 0;
            return;
        }
        // Replaced by a regular file meanwhile: that one is replaced as any other.
        ::close(fd_);
        fd_ = -1;
    }
    kind_ = Kind::Replace;
    target_ = ReplaceTarget(file);
    fd_ = ::open(FolderOf(target_).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd_ >= 0 || !Unsupported(errno)) {
        error_ = fd_ < 0 ? errno : 0;
        return;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        named_ = UniqueNameBeside(target_);
        // O_EXCL: a planted link or file at the name is never opened.
        fd_ = ::open(named_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ >= 0 || errno != EEXIST) {
            break;
        }
    }
    if (fd_ < 0) {
        error_ = errno;
        named_.clear();
    }
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (!named_.empty()) {
        ::unlink(named_.c_str());
    }
}

bool OutputFile::Fail() {
    error_ = errno;
    return false;
}

bool OutputFile::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fail();
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::optional<fs::path> OutputFile::ReopenPath() const {
    if (kind_ != Kind::Replace || fd_ < 0) {
        return std::nullopt;
    }
    return fs::path(DescriptorPath(fd_));
}

bool OutputFile::Place() {
    if (!named_.empty()) {
        if (::rename(named_.c_str(), target_.c_str()) != 0) {
            return Fail();
        }
        named_.clear();
        return true;
    }
    // An unnamed file gets a unique name first (a link never replaces), then moves over the output.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path name = UniqueNameBeside(target_);
        if (::linkat(AT_FDCWD, DescriptorPath(fd_).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST) {
                continue;
            }
            return Fail();
        }
        if (::rename(name.c_str(), target_.c_str()) != 0) {
            Fail();
            ::unlink(name.c_str());
            return false;
        }
        return true;
    }
    error_ = EEXIST;
    return false;
}

bool OutputFile::Commit() {
    if (fd_ < 0) {
        return false;
    }
    if (kind_ != Kind::Replace) {
        // Devices and pipes may not sync; what was written has reached them.
        const bool synced = ::fsync(fd_) == 0 || errno == EINVAL || errno == EROFS;
        const bool ok = (synced || Fail()) && (::close(fd_) == 0 || Fail());
        fd_ = -1;
        return ok && synced;
    }
    struct stat old {};
    if (::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        // Best effort: a file we may replace but not chown keeps at least its content and mode.
        if (::geteuid() == 0) {
            [[maybe_unused]] const int owned = ::fchown(fd_, old.st_uid, old.st_gid);
        }
        ::fchmod(fd_, old.st_mode & 07777);
    }
    const bool ok = (::fsync(fd_) == 0 || Fail()) && Place();
    ::close(fd_);
    fd_ = -1;
    if (ok) {
        SyncFolder(target_);
    }
    return ok;
}

int OpenScratchFile() {
    const fs::path folder = fs::temp_directory_path();
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 || !Unsupported(errno)) {
        return fd;
    }
    std::string name = (folder / "qav-scratch-XXXXXX").string();
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) {
        ::unlink(name.c_str());  // open and nameless from here on
    }
    return fd;
}

bool CopyFileContent(int from, int to) {
    char chunk[65536];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(from, chunk, sizeof chunk, at);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return got == 0;
        }
        at += got;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, chunk + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno != EINTR) {
                return false;
            }
            done += put > 0 ? put : 0;
        }
    }
}

}  // namespace qav::platform
