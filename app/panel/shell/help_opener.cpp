// The guide through the desktop's URL handler, or in a window of the program's own.
#include "help_opener.h"

#include <QDesktopServices>
#include <QDialog>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "help_file.h"
#include "local_text_browser.h"

namespace qav::panel {

namespace {

constexpr int kQueryMs = 3000;

QPointer<QTextBrowser> g_viewer;

// The desktop's URL handler starts whether or not a browser is behind it, and a missing one only complains
// on standard error: ask first whether web pages have a program.
bool DesktopHasBrowser() {
    if (!qEnvironmentVariableIsEmpty("BROWSER")) {
        return true;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty()) {
        return false;
    }
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/html")});
    if (!query.waitForFinished(kQueryMs)) {
        query.kill();
        query.waitForFinished();
        return false;
    }
    return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
}

void ShowInViewer(const QUrl& url) {
    if (g_viewer.isNull()) {
        auto* window = new QDialog(nullptr, Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(QStringLiteral("Справка CPL_QAV510"));
        auto* browser = new LocalTextBrowser(window);
        browser->setOpenExternalLinks(true);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(browser);
        window->resize(800, 600);
        g_viewer = browser;
    }
    g_viewer->setSource(url);
    QWidget* window = g_viewer->window();
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace

bool OpenWithDesktop(const QUrl& url) {
    return DesktopHasBrowser() && QDesktopServices::openUrl(url);
}

bool OpenHelpAt(const QUrl& url, const DesktopOpen& desktop) {
    if (url.isEmpty()) {
        return false;
    }
    if (!desktop(url)) {
        ShowInViewer(url);
    }
    return true;
}

bool OpenHelp() {
    return OpenHelpAt(HelpFileUrl(ProgramFolder()));
}

QTextBrowser* OpenHelpViewer() {
    return g_viewer.data();
}

}  // namespace qav::panel
