#include "pty_port.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace qav::sim {
namespace {

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

std::string LinkTarget(const std::string& link) {
    char target[4096];
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// The link's path with its folder resolved, so that every spelling of one path gives the same claim.
std::string FolderResolved(const std::string& link) {
    const std::filesystem::path path = std::filesystem::absolute(link).lexically_normal();
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::weakly_canonical(path.parent_path(), error);
    return (error ? path : folder / path.filename()).string();
}

// Claims the link's path for this process: a socket bound to a name in the abstract namespace made from the
// path. The system frees the name when the process ends, however it ends, so a symlink whose name is taken
// belongs to a running simulator, and one whose name is free was left by an earlier run.
int ClaimLink(const std::string& link) {
    uint64_t hash = 14695981039346656037u;  // FNV-1a
    for (const unsigned char c : FolderResolved(link)) {
        hash = (hash ^ c) * 1099511628211u;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The name starts after a zero byte, which keeps it out of the file system.
    const int size = std::snprintf(address.sun_path + 1, sizeof address.sun_path - 1,
                                   "qav510-sim-serial-%016llx", static_cast<unsigned long long>(hash));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        Fail("cannot claim " + link);
    }
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<std::size_t>(size));
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        const int error = errno;
        close(fd);
        if (error == EADDRINUSE) {
            throw std::runtime_error("the serial link " + link + " is in use by another simulator");
        }
        errno = error;
        Fail("cannot claim " + link);
    }
    return fd;
}

}  // namespace

PtyPort::PtyPort(std::string link) : link_(std::move(link)) {
    try {
        claim_ = ClaimLink(link_);
        Open();
        MakeLink();
    } catch (...) {
        Close();
        throw;
    }
}

void PtyPort::Open() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        Fail("cannot create a pseudo-terminal");
    }
    char name[256];
    if (ptsname_r(master_, name, sizeof name) != 0) {
        Fail("cannot name the pseudo-terminal");
    }
    device_ = name;
    keeper_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (keeper_ < 0) {
        Fail("cannot open " + device_);
    }
    // Raw until a master sets the line up: no echo, no line editing, no CR LF translation.
    termios tio{};
    tcgetattr(keeper_, &tio);
    cfmakeraw(&tio);
    tcsetattr(keeper_, TCSANOW, &tio);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

void PtyPort::MakeLink() {
    struct stat existing {};
    if (lstat(link_.c_str(), &existing) == 0) {
        if (!S_ISLNK(existing.st_mode)) {
            errno = EEXIST;
            Fail("refusing to replace " + link_ + ", which is not a symlink");
        }
        unlink(link_.c_str());
    }
    if (symlink(device_.c_str(), link_.c_str()) != 0) {
        Fail("cannot create the symlink " + link_);
    }
}

unsigned PtyPort::MasterSpeed() const {
    termios tio{};
    if (tcgetattr(keeper_, &tio) != 0) {
        return 0;
    }
    switch (cfgetospeed(&tio)) {
        case B1200:
            return 1200;
        case B2400:
            return 2400;
        case B4800:
            return 4800;
        case B9600:
            return 9600;
        case B19200:
            return 19200;
        case B38400:
            return 38400;
        case B57600:
            return 57600;
        case B115200:
            return 115200;
        default:
            return 0;
    }
}

PtyPort::~PtyPort() {
    // Another run may have taken the path over meanwhile; only our own link goes.
    if (LinkTarget(link_) == device_) {
        unlink(link_.c_str());
    }
    Close();
}

void PtyPort::Close() {
    for (int* fd : {&keeper_, &master_, &claim_}) {
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
}

}  // namespace qav::sim
