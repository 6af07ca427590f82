// One running copy of the program at a time: a lock file that the kernel frees when its holder ends, however
// it ends.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "prompt.h"

namespace qav::panel {

inline constexpr const char* kInstanceLockName = "__CPL_QAV510_INITIAL_OWNER__";

// The error box of a second copy started without "-copy".
platform::PromptRequest SecondCopyBox();

// The per-user lock file: in `runtime` (the value of $XDG_RUNTIME_DIR, may be null) when that is an absolute
// path to a folder of this user that nobody else may enter, else in "CPL_QAV510-<uid>" under `tmp`, created
// with mode 0700 and checked the same way (a symbolic link, another owner or wider permissions are refused).
// Nothing when neither is private.
std::optional<std::filesystem::path> UserInstanceLockPath(const char* runtime,
                                                          const std::filesystem::path& tmp);

class SingleInstanceLock {
public:
    enum class Result {
        Locked,       // this process holds the lock (the first copy, when it asked to be)
        HeldByOther,  // another running copy holds the lock
        Unavailable,  // the lock file cannot be opened (for example another user's file in /tmp)
    };

    // Opens or creates the lock file. `first` asks to be the only copy (an exclusive lock); otherwise, for
    // "-copy", a shared lock is taken when possible so that the copy still counts as running for a later
    // start without "-copy". Never waits.
    SingleInstanceLock(const std::filesystem::path& file, bool first);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // What the constructor found.
    Result State() const { return result_; }

    // Gives the lock up; also done by the destructor. The file stays, so that no later copy locks a file
    // another copy has just unlinked.
    void Release();

private:
    int fd_ = -1;
    Result result_ = Result::Unavailable;
};

// Both locks a copy of the program holds: one per user, so that a user runs one copy, and one in the program
// root, so that two copies never share a root's files whatever their environment. HeldByOther when another
// copy holds either; Unavailable when neither could be opened. A user's lock in the root is one lock.
class InstanceLocks {
public:
    InstanceLocks(const std::optional<std::filesystem::path>& userLock, const std::filesystem::path& root,
                  bool first);
    SingleInstanceLock::Result State() const;

private:
    std::unique_ptr<SingleInstanceLock> user_;
    std::unique_ptr<SingleInstanceLock> root_;  // none when it is the user's lock file
};

}  // namespace qav::panel
