// Opening the operator's guide: in the desktop's browser when the desktop has one, otherwise in the program's
// own viewer, so that Справка always shows something.
#pragma once

#include <QUrl>
#include <functional>

class QTextBrowser;

namespace qav::panel {

// Hands a URL to the desktop; false when it cannot.
using DesktopOpen = std::function<bool(const QUrl& url)>;

// The desktop's browser through its URL handler, when a browser is registered for web pages.
bool OpenWithDesktop(const QUrl& url);

// Opens the guide at `url` (a local file) with `desktop`, or in the program's viewer when that fails. False,
// and nothing said, when `url` is empty (the guide is missing).
bool OpenHelpAt(const QUrl& url, const DesktopOpen& desktop = OpenWithDesktop);

// Opens the guide beside the program.
bool OpenHelp();

// The program's viewer while it is open (one for the whole program), else null.
QTextBrowser* OpenHelpViewer();

}  // namespace qav::panel
