#include "local_text_browser.h"

#include <QByteArray>

#include "regular_file.h"

namespace qav::panel {

QVariant LocalTextBrowser::loadResource(int type, const QUrl& name) {
    QUrl url = name;
    if (url.isRelative()) {
        url = (source().isEmpty() ? document()->baseUrl() : source()).resolved(url);
    }
    // Built-in resources and other schemes are no files on disk; the base class reads nothing else.
    const QString path = url.isLocalFile()        ? url.toLocalFile()
                         : url.scheme().isEmpty() ? url.path()
                                                  : QString();
    if (path.isEmpty()) {
        return QTextBrowser::loadResource(type, name);
    }
    const platform::FileText file = platform::ReadWholeFile(path.toStdString());
    // Never a null value: the document would then read the file itself, without any bound.
    return file.status == platform::ReadStatus::Ok ? QByteArray::fromStdString(file.content) : QByteArray("");
}

}  // namespace qav::panel
