// Finding the operator's guide.
#include "help_file.h"

#include <QString>

#include "program_root.h"

namespace qav::panel {
namespace fs = std::filesystem;

QUrl HelpFileUrl(const fs::path& programFolder) {
    // The folder beside the program is tried first, so a copy in a build tree wins over the
    // installed one.
    for (const fs::path& folder : {programFolder, platform::InstalledDataFolder(programFolder)}) {
        const fs::path file = folder / kHelpFileName;
        std::error_code error;
        // With an error code, a file that cannot be checked counts as absent instead of throwing.
        if (fs::is_regular_file(file, error)) {
            return QUrl::fromLocalFile(QString::fromStdString(file.string()));
        }
    }
    return {};
}

fs::path ProgramFolder() {
    std::error_code error;
    // If the link cannot be read, read_symlink returns an empty path and its parent is empty too.
    return fs::read_symlink("/proc/self/exe", error).parent_path();
}

}  // namespace qav::panel
