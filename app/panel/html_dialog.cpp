/*
 * Shows an HTML file in a resizable dialog filled by a read-only text browser. The dialog decodes
 * the file's bytes itself so that the page's declared encoding is honoured. If the file cannot be
 * opened, the dialog still opens, with an empty view.
 */
#include "html_dialog.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "panel_images.h"

namespace qav::panel {

CHtmlDialog::CHtmlDialog(const QString& file, QWidget* parent)
    : QDialog(parent), view_(new QTextBrowser(this)) {
    setWindowTitle(QStringLiteral("Просмотр журнала аварий [ %1 ]").arg(file));
    setWindowIcon(ImageIcon(ImageRole::WindowIcon));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    view_->setOpenExternalLinks(true);

    QFile page(file);
    if (page.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = page.readAll();
        QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
        // An invalid decoder from the page's byte-order mark or charset declaration falls back to
        // windows-1251.
        if (!decoder.isValid()) {
            decoder = QStringDecoder("windows-1251");
        }
        // The trailing slash makes relative links and images resolve inside the file's folder.
        view_->document()->setBaseUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath() + QLatin1Char('/')));
        view_->setHtml(decoder.decode(bytes));
    }
    resize(872, 484);
}

}  // namespace qav::panel
