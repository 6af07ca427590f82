// The About box's numbered texts.
#include "about_texts.h"

namespace qav::panel {

// The major and minor numbers come from the QAV_VERSION_MAJOR and QAV_VERSION_MINOR macros.
ProgramVersion CurrentProgramVersion() {
    return {QAV_VERSION_MAJOR, QAV_VERSION_MINOR};
}

// Both bounds are printed in decimal: lowest 3, highest 7 gives "Версия прошивки с 3 по 7".
QString FirmwareRangeText(uint32_t lowest, uint32_t highest) {
    return QStringLiteral("Версия прошивки с %1 по %2").arg(lowest).arg(highest);
}

// The minor number is not zero-padded: major 1, minor 5 gives "Версия программы 1.5".
QString ProgramVersionText(ProgramVersion version) {
    return QStringLiteral("Версия программы %1.%2").arg(version.major).arg(version.minor);
}

}  // namespace qav::panel
