/*
 * Reads the maker's name and site from the build configuration, with surrounding spaces trimmed.
 */
#include "maker.h"

#include "maker_config.h"

namespace qav::panel {

Maker BuiltMaker() {
    return {QString::fromUtf8(QAV_MAKER_NAME).trimmed(), QString::fromUtf8(QAV_MAKER_SITE).trimmed()};
}

}  // namespace qav::panel
