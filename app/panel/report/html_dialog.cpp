/*
 * Builds the journal viewer: a margin-less layout holding a text browser that opens links outside
 * the program, filled with the file read whole, decoded and given the file's folder as its base
 * URL; on a failed read the window still opens, empty.
 */
#include "html_dialog.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>
#include <QVBoxLayout>

#include "local_text_browser.h"
#include "panel_images.h"
#include "regular_file.h"

namespace qav::panel {

CHtmlDialog::CHtmlDialog(const QString& file, QWidget* parent)
    : QDialog(parent), view_(new LocalTextBrowser(this)) {
    setWindowTitle(QStringLiteral("Просмотр журнала аварий [ %1 ]").arg(file));
    setWindowIcon(ImageIcon(ImageRole::WindowIcon));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    view_->setOpenExternalLinks(true);

    const platform::FileText page = platform::ReadWholeFile(file.toStdString());
    if (page.status == platform::ReadStatus::Ok) {
        const QByteArray bytes = QByteArray::fromStdString(page.content);
        // decoderForHtml looks for a byte order mark or a charset in the page's meta tag; only
        // when that yields no valid decoder is windows-1251, the code page the report is written
        // in, used.
        QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
        if (!decoder.isValid()) {
            decoder = QStringDecoder("windows-1251");
        }
        // The trailing slash makes the folder itself the base, so that relative image and link
        // paths in the page resolve beside the file and not in its parent.
        view_->document()->setBaseUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath() + QLatin1Char('/')));
        view_->setHtml(decoder.decode(bytes));
    }
    resize(872, 484);
}

}  // namespace qav::panel
