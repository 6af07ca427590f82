/*
 * Loads Qt's Russian qtbase translation from Qt's translations folder and installs it; the
 * translator is parented to the application, and is deleted again when loading or installing
 * fails.
 */
#include "qt_texts.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace qav::panel {

bool InstallRussianQtTexts(QCoreApplication& application) {
    auto* translator = new QTranslator(&application);
    if (translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator)) {
        return true;
    }
    delete translator;
    return false;
}

}  // namespace qav::panel
