// The single-instance lock between processes.
#include "single_instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "temp_dir.h"

namespace qav::panel {
namespace {

using Result = SingleInstanceLock::Result;

// A child process that holds the lock until it is killed.
class Holder {
public:
    // The constructor forks a child that takes the lock and sends its State through a pipe. The
    // parent blocks on the read, so the constructor returns only once the child has tried the
    // lock.
    Holder(const std::filesystem::path& file, bool first) {
        int ready[2];
        if (::pipe(ready) != 0) {
            ADD_FAILURE() << "pipe";
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            // This lock belongs to the child; it lives as long as the child does, because the
            // child never leaves the loop below.
            const SingleInstanceLock lock(file, first);
            // The Result goes over the pipe as one digit character, '0' plus its value, and the
            // parent subtracts '0' again.
            const char state = static_cast<char>('0' + static_cast<int>(lock.State()));
            if (::write(ready[1], &state, 1) != 1) {
                ::_exit(1);
            }
            // pause() keeps the child alive and holding the lock until the SIGKILL sent by Kill.
            for (;;) {
                ::pause();
            }
        }
        ::close(ready[1]);
        char state = 0;
        EXPECT_EQ(::read(ready[0], &state, 1), 1);
        ::close(ready[0]);
        state_ = static_cast<Result>(state - '0');
    }
    // The destructor kills the child, so no child holding a lock outlives its test.
    ~Holder() { Kill(); }

    Result State() const { return state_; }

    // Kill sends SIGKILL and then reaps the child with waitpid, so the lock is gone when it
    // returns. Setting pid_ to -1 makes any later Kill, including the destructor's, do nothing.
    void Kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    // This stays at -1 if pipe() failed, and Kill then has nothing to do.
    pid_t pid_ = -1;
    Result state_ = Result::Unavailable;
};

TEST(SingleInstance, SecondCopyIsRefusedUntilTheFirstDies) {
    test::TempDir dir;
    const auto file = dir / kInstanceLockName;
    Holder first(file, true);
    ASSERT_EQ(first.State(), Result::Locked);

    // A second lock on the same file, taken in this process, is refused while the child holds it.
    EXPECT_EQ(SingleInstanceLock(file, true).State(), Result::HeldByOther);

    first.Kill();  // killed, not ended: the kernel drops the lock
    EXPECT_EQ(SingleInstanceLock(file, true).State(), Result::Locked);
}

TEST(SingleInstance, ReleaseLetsTheNextCopyStart) {
    test::TempDir dir;
    const auto file = dir / kInstanceLockName;
    SingleInstanceLock first(file, true);
    ASSERT_EQ(first.State(), Result::Locked);
    {
        // The second holder lives in its own scope, so its child is killed before Release runs.
        Holder second(file, true);
        EXPECT_EQ(second.State(), Result::HeldByOther);
    }
    // Releasing in this process, with the object still alive, lets a later copy lock the file.
    first.Release();
    Holder third(file, true);
    EXPECT_EQ(third.State(), Result::Locked);
}

// A program the panel starts (the browser showing the guide) must not keep the lock after the panel ends.
TEST(SingleInstance, StartedProgramsDoNotInheritTheLock) {
    test::TempDir dir;
    const auto file = dir / kInstanceLockName;
    auto first = std::make_unique<SingleInstanceLock>(file, true);
    ASSERT_EQ(first->State(), Result::Locked);
    // The child is forked while the lock is held and then runs sleep. If the lock's descriptor
    // survived the exec, sleep would keep the lock after the panel's lock object is gone.
    const pid_t browser = ::fork();
    if (browser == 0) {
        ::execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::usleep(100'000);  // time for the exec
    // Destroying the lock object ends this process's hold, while the sleeping child still runs.
    first.reset();

    // The new lock succeeds, so the lock did not pass to the sleeping child.
    EXPECT_EQ(SingleInstanceLock(file, true).State(), Result::Locked);
    ::kill(browser, SIGKILL);
    ::waitpid(browser, nullptr, 0);
}

// Locks taken with false do not refuse each other; both report Locked. A lock taken with true is
// still refused while they hold.
TEST(SingleInstance, CopiesStartedWithCopyStillCount) {
    test::TempDir dir;
    const auto file = dir / kInstanceLockName;
    Holder copy(file, false);
    ASSERT_EQ(copy.State(), Result::Locked);
    Holder anotherCopy(file, false);
    EXPECT_EQ(anotherCopy.State(), Result::Locked);

    EXPECT_EQ(SingleInstanceLock(file, true).State(), Result::HeldByOther);
}

TEST(SingleInstance, CopyNextToAFirstCopyHoldsNothing) {
    test::TempDir dir;
    const auto file = dir / kInstanceLockName;
    Holder first(file, true);
    // A lock taken with false is refused while a lock taken with true is held.
    EXPECT_EQ(SingleInstanceLock(file, false).State(), Result::HeldByOther);
}

TEST(SingleInstance, UnusableLockFile) {
    test::TempDir dir;
    // The folder does not exist, so the lock file cannot be opened and the result is Unavailable.
    EXPECT_EQ(SingleInstanceLock(dir / "missing" / kInstanceLockName, true).State(), Result::Unavailable);

    // A symlink stands where the lock file goes. It is not followed: the result is Unavailable,
    // and its target is never created.
    std::filesystem::create_symlink(dir / "elsewhere", dir / kInstanceLockName);
    EXPECT_EQ(SingleInstanceLock(dir / kInstanceLockName, true).State(), Result::Unavailable);
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
}

TEST(SingleInstance, UserLockLiesInAPrivateFolder) {
    test::TempDir dir;
    // The expected fallback folder is named after the effective user id, inside the temporary
    // folder passed as the second argument.
    const std::filesystem::path own = dir / ("CPL_QAV510-" + std::to_string(::geteuid()));
    // An unset, relative or shared runtime folder: a private folder of its own under the temporary folder.
    const std::filesystem::path shared = dir / "shared";
    std::filesystem::create_directory(shared);
    // perms::all gives the folder mode 0777, so it counts as shared and must not be used.
    std::filesystem::permissions(shared, std::filesystem::perms::all);
    // For an unset, relative or shared runtime folder, each call must return the per-user fallback
    // and leave it as a real directory with mode 0700.
    for (const char* runtime : {static_cast<const char*>(nullptr), "relative", shared.c_str()}) {
        SCOPED_TRACE(runtime != nullptr ? runtime : "unset");
        EXPECT_EQ(UserInstanceLockPath(runtime, dir.Path()), own / kInstanceLockName);
        struct stat info {};
        ASSERT_EQ(::lstat(own.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }
    std::filesystem::create_directory(dir / "runtime");
    std::filesystem::permissions(dir / "runtime", std::filesystem::perms::owner_all);
    // A runtime folder that only its owner may enter is used as it is.
    EXPECT_EQ(UserInstanceLockPath((dir / "runtime").c_str(), dir.Path()),
              dir / "runtime" / kInstanceLockName);

    // A folder planted in its place is never used: a link to elsewhere, or one others may enter.
    std::filesystem::remove(own);
    std::filesystem::create_directory(dir / "elsewhere");
    std::filesystem::permissions(dir / "elsewhere", std::filesystem::perms::owner_all);
    // A symlink at the fallback path makes the result nullopt, even though its target is private.
    std::filesystem::create_directory_symlink(dir / "elsewhere", own);
    EXPECT_EQ(UserInstanceLockPath(nullptr, dir.Path()), std::nullopt);
    std::filesystem::remove(own);
    std::filesystem::create_directory(own);
    // A real folder at the fallback path that anyone may enter also gives nullopt.
    std::filesystem::permissions(own, std::filesystem::perms::all);
    EXPECT_EQ(UserInstanceLockPath(nullptr, dir.Path()), std::nullopt);
}

TEST(SingleInstance, TwoCopiesNeverShareAProgramRoot) {
    test::TempDir dir;
    for (const char* folder : {"root", "run-a", "run-b"}) {
        std::filesystem::create_directory(dir / folder);
    }
    // Different per-user locks (another runtime folder, or none): the root's lock still refuses the second.
    const InstanceLocks first(dir / "run-a" / kInstanceLockName, dir / "root", true);
    EXPECT_EQ(first.State(), Result::Locked);
    // These objects are temporaries and release whatever they took at the end of their statement,
    // so only first holds locks afterwards.
    EXPECT_EQ(InstanceLocks(dir / "run-b" / kInstanceLockName, dir / "root", true).State(),
              Result::HeldByOther);
    EXPECT_EQ(InstanceLocks(std::nullopt, dir / "root", true).State(), Result::HeldByOther);
    // The same user on another root is refused by the user's lock.
    std::filesystem::create_directory(dir / "other-root");
    // Another root with the same per-user lock file is refused through that user lock.
    EXPECT_EQ(InstanceLocks(dir / "run-a" / kInstanceLockName, dir / "other-root", true).State(),
              Result::HeldByOther);
    // Without a per-user lock, another root shares nothing with first, so it locks.
    EXPECT_EQ(InstanceLocks(std::nullopt, dir / "other-root", true).State(), Result::Locked);
}

// A runtime folder that is the program root (by another name too) holds one lock file: locked once, not
// refused as a second copy of itself.
TEST(SingleInstance, ARuntimeFolderThatIsTheRootLocksOneFileOnce) {
    test::TempDir dir;
    std::filesystem::create_directory(dir / "root");
    std::filesystem::create_directory_symlink(dir / "root", dir / "root-link");
    for (const char* userFolder : {"root", "root-link"}) {
        SCOPED_TRACE(userFolder);
        // Through the folder or the symlink, the user lock path names the root's own lock file;
        // InstanceLocks must lock it once and must not refuse itself.
        const InstanceLocks locks(dir / userFolder / kInstanceLockName, dir / "root", true);
        EXPECT_EQ(locks.State(), Result::Locked);
        // A separate process trying the root's lock file is refused, so the file really is held.
        Holder other(dir / "root" / kInstanceLockName, true);
        EXPECT_EQ(other.State(), Result::HeldByOther);
    }
}

TEST(SingleInstance, SecondCopyBox) {
    // SecondCopyBox only builds the request: the test checks text, caption, error icon and OK
    // button, and nothing is shown.
    const platform::PromptRequest box = SecondCopyBox();
    EXPECT_EQ(box.text, QStringLiteral("Обнаружен запуск второй копии. Запуск невозможен."));
    EXPECT_EQ(box.caption, QStringLiteral("CPL_QAV510"));
    EXPECT_EQ(box.icon, platform::PromptIcon::Error);
    EXPECT_EQ(box.buttons, platform::PromptButtons::Ok);
}

}  // namespace
}  // namespace qav::panel
