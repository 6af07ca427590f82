// The operator's guide, an HTML page beside the program in a build tree, in the package's data folder when
// installed.
#pragma once

#include <QUrl>
#include <filesystem>

namespace qav::panel {

inline constexpr const char* kHelpFileName = "CPL_QAV510.html";

// The guide of the program in `programFolder` as a file URL: beside the program, else in the installed data
// folder; empty when it is in neither (nothing is said then).
QUrl HelpFileUrl(const std::filesystem::path& programFolder);

// The folder of the running program file.
std::filesystem::path ProgramFolder();

}  // namespace qav::panel
