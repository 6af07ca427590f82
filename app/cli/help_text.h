// The manual page that --help prints.
#pragma once

#include <QString>

namespace qav::cli {

QString HelpText();

}  // namespace qav::cli
