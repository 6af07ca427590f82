// Choosing and creating the program root.
#include "program_root.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace qav::platform {
namespace fs = std::filesystem;

namespace {

// Unset and empty variables both give "", which ProgramRootInputs treats alike.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The fixed 16 KiB buffer must hold the whole entry. If getpwuid_r cannot fit it, the call fails
// and an empty home is returned.
std::string HomeFromPasswordDatabase() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return {};
}

// access checks the real user's rights. Any error from is_directory counts as not writable.
bool WritableFolder(const fs::path& folder) {
    std::error_code error;
    return fs::is_directory(folder, error) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// Errors are ignored and the path is returned either way.
fs::path Created(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    return folder;
}

}  // namespace

// lexically_normal folds any "." and ".." steps of the joined path as text, without touching the
// file system.
fs::path InstalledDataFolder(const fs::path& executableFolder) {
    return (executableFolder / QAV_INSTALLED_DATA_FROM_BIN).lexically_normal();
}

ProgramRootInputs CurrentProgramRootInputs() {
    ProgramRootInputs inputs;
    inputs.qavHome = Environment("QAV510_HOME");
    std::error_code error;
    // When the link cannot be read, executableFolder stays empty and installed stays false.
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        inputs.executableFolder = executable.parent_path();
        inputs.installed = fs::is_directory(InstalledDataFolder(inputs.executableFolder), error);
    }
    inputs.xdgDataHome = Environment("XDG_DATA_HOME");
    inputs.home = Environment("HOME");
    if (inputs.home.empty()) {
        inputs.home = HomeFromPasswordDatabase();
    }
    return inputs;
}

fs::path ResolveProgramRoot(const ProgramRootInputs& inputs) {
    if (!inputs.qavHome.empty()) {
        return Created(inputs.qavHome);
    }
    if (!inputs.installed && !inputs.executableFolder.empty() && WritableFolder(inputs.executableFolder)) {
        return inputs.executableFolder;
    }
    // Relative values are invalid by the XDG rules and would depend on the working folder.
    const fs::path xdg(inputs.xdgDataHome);
    if (xdg.is_absolute()) {
        return Created(xdg / "CPL_QAV510");
    }
    if (!inputs.home.empty()) {
        return Created(fs::path(inputs.home) / ".local" / "share" / "CPL_QAV510");
    }
    // Without a home, the executable's folder is used, or "." when even that is unknown.
    return inputs.executableFolder.empty() ? fs::path(".") : inputs.executableFolder;
}

// Each call reads the environment again and may create folders.
fs::path ProgramRoot() {
    return ResolveProgramRoot(CurrentProgramRootInputs());
}

fs::path ProfilePath() {
    return ProgramRoot() / kProfileFileName;
}

}  // namespace qav::platform
