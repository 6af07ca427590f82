// The program root: the one folder that holds the profile, the settings files and the database folder.
#pragma once

#include <filesystem>
#include <string>

namespace qav::platform {

inline constexpr const char* kProfileFileName = "CPL_QAV510.INI";

// What the choice of the root depends on; empty strings stand for unset variables.
struct ProgramRootInputs {
    std::string qavHome;                     // QAV510_HOME
    std::filesystem::path executableFolder;  // empty when unknown
    std::string xdgDataHome;                 // XDG_DATA_HOME
    std::string home;                        // HOME, or the user's home folder from the password database
    bool installed = false;  // the executable lies in an installed tree (see InstalledDataFolder)
};

// Where an installed program finds its read-only data, the operator's guide among them: the package's data
// folder, reached from the executable's folder (/usr/bin -> /usr/share/cpl-qav510). A program in a build
// tree has no such folder.
std::filesystem::path InstalledDataFolder(const std::filesystem::path& executableFolder);

// The inputs of the running process.
ProgramRootInputs CurrentProgramRootInputs();

// QAV510_HOME when set; otherwise the executable's folder when we may write into it and the program is not
// installed (an installed program never keeps data beside itself, even when root could write there);
// otherwise $XDG_DATA_HOME/CPL_QAV510, with ~/.local/share in place of an unset or relative XDG_DATA_HOME.
// The chosen folder is created when missing, except the executable's; a failure to create it is left to the
// first write in it to report. Without any home folder the executable's folder is used even when read-only,
// so that reading works.
std::filesystem::path ResolveProgramRoot(const ProgramRootInputs& inputs);

// ResolveProgramRoot of the running process.
std::filesystem::path ProgramRoot();

// The profile in the program root.
std::filesystem::path ProfilePath();

}  // namespace qav::platform
