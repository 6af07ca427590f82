// The single-instance lock file.
#include "single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace qav::panel {

platform::PromptRequest SecondCopyBox() {
    return {QStringLiteral("Обнаружен запуск второй копии. Запуск невозможен."), QStringLiteral("CPL_QAV510"),
            platform::PromptIcon::Error};
}

namespace {

// A folder (not a link to one) of this user that nobody else may enter or change.
bool Private(const std::filesystem::path& folder) {
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 077) == 0;
}

}  // namespace

std::optional<std::filesystem::path> UserInstanceLockPath(const char* runtime,
                                                          const std::filesystem::path& tmp) {
    const std::filesystem::path given = runtime != nullptr ? runtime : "";
    if (given.is_absolute() && Private(given)) {
        return given / kInstanceLockName;
    }
    const std::filesystem::path own = tmp / ("CPL_QAV510-" + std::to_string(::geteuid()));
    ::mkdir(own.c_str(), 0700);  // an existing one is checked like a new one
    if (!Private(own)) {
        return std::nullopt;
    }
    return own / kInstanceLockName;
}

namespace {

// Whether the user's lock is the root's lock file itself (the runtime folder is the root): then it is locked
// once, as a second lock of the same file by the same copy would find it held.
bool SameLockFile(const std::optional<std::filesystem::path>& userLock, const std::filesystem::path& root) {
    std::error_code error;
    return userLock && std::filesystem::equivalent(userLock->parent_path(), root, error) && !error &&
           userLock->filename() == kInstanceLockName;
}

}  // namespace

InstanceLocks::InstanceLocks(const std::optional<std::filesystem::path>& userLock,
                             const std::filesystem::path& root, bool first)
    : user_(userLock ? std::make_unique<SingleInstanceLock>(*userLock, first) : nullptr),
      root_(SameLockFile(userLock, root)
                ? nullptr
                : std::make_unique<SingleInstanceLock>(root / kInstanceLockName, first)) {}

SingleInstanceLock::Result InstanceLocks::State() const {
    using enum SingleInstanceLock::Result;
    const SingleInstanceLock::Result user = user_ ? user_->State() : Unavailable;
    const SingleInstanceLock::Result root = root_ ? root_->State() : Unavailable;
    if (user == HeldByOther || root == HeldByOther) {
        return HeldByOther;
    }
    return user == Locked || root == Locked ? Locked : Unavailable;
}

SingleInstanceLock::SingleInstanceLock(const std::filesystem::path& file, bool first) {
    // No symbolic links: in /tmp another user could point the name at a file of ours.
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        return;
    }
    int rc;
    do {
        rc = ::flock(fd_, (first ? LOCK_EX : LOCK_SH) | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        result_ = Result::Locked;
        return;
    }
    result_ = errno == EWOULDBLOCK ? Result::HeldByOther : Result::Unavailable;
    ::close(fd_);
    fd_ = -1;
}

SingleInstanceLock::~SingleInstanceLock() {
    Release();
}

void SingleInstanceLock::Release() {
    if (fd_ >= 0) {
        ::close(fd_);  // closing the only descriptor drops the lock
        fd_ = -1;
    }
}

}  // namespace qav::panel
