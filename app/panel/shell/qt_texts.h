// Qt's own texts (the file dialogs' buttons and labels, the standard buttons) in Russian, like every other
// text of the program.
#pragma once

#include <QCoreApplication>

namespace qav::panel {

// Installs Qt's Russian translation into the application when the system has it; false when it has not,
// and Qt's own texts then stay English.
bool InstallRussianQtTexts(QCoreApplication& application);

}  // namespace qav::panel
