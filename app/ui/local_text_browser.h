// A text browser that reads its pages and their pictures from disk only as regular files of bounded size:
// a page or picture that is a FIFO, a device or a link to one shows as missing instead of holding up or
// exhausting the program.
#pragma once

#include <QTextBrowser>

namespace qav::panel {

class LocalTextBrowser : public QTextBrowser {
    Q_OBJECT
public:
    using QTextBrowser::QTextBrowser;

    QVariant loadResource(int type, const QUrl& name) override;
};

}  // namespace qav::panel
