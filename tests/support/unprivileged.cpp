/*
 * Builds the setting for a permission test run as root: a device file that only root and group 20
 * may use, and a forked child that drops to user and group 65534 before running a check, with the
 * result returned through the child's exit status.
 */
#include "unprivileged.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace qav::test {

DeniedDevice MakeDeniedDevice(const std::filesystem::path& folder, const std::string& name) {
    // The owner keeps full rights and others may only pass through, so the child can reach the
    // file by its path but cannot list the folder.
    std::filesystem::permissions(folder,
                                 std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
    const std::filesystem::path path = folder / name;
    std::ofstream{path};
    const gid_t group = 20;
    if (chown(path.c_str(), 0, group) != 0 || chmod(path.c_str(), 0660) != 0) {
        ADD_FAILURE() << "cannot give " << path << " to the group " << group;
    }
    const ::group* named = getgrgid(group);
    return {path, named != nullptr ? std::string(named->gr_name) : std::to_string(group)};
}

bool AsUnprivilegedOperator(const std::function<bool()>& check) {
    const pid_t child = fork();
    if (child == 0) {
        // Only this process loses its rights; it leaves without the parent's exit handlers.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) {
            _exit(3);
        }
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    // A failed fork, a failed drop (exit 3), a false check (exit 1) or a child killed by a signal
    // all give false.
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace qav::test
