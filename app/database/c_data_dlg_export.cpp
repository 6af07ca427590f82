// The database window's export of a recorded day to a spreadsheet, with its progress.
#include "c_data_dlg.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProgressDialog>
#include <atomic>

#include "data_dlg_parts.h"
#include "db_export.h"

namespace qav::database {

void CDataDlg::ExportSelected() {
    const QString name = SelectedName();
    if (name.isEmpty()) {
        return;
    }
    const QString suggested =
        QString::fromStdString((folder_ / DefaultExportName(name).toStdString()).string());
    ExportTarget target;
    for (;;) {
        target = services_.askSavePath(this, suggested);
        if (target.path.isEmpty()) {
            return;
        }
        // Asked here, with the name as it will be written, rather than by the dialog before its suffix.
        if (!QFileInfo::exists(target.path) ||
            prompt_.Ask(ReplaceExportQuestion(target.path)) == platform::PromptAnswer::Yes) {
            break;
        }
    }
    const QString out = target.path;
    QProgressDialog progress(QStringLiteral("Экспорт файла \"%1\"...").arg(name), QStringLiteral("Отмена"), 0,
                             1000, this);
    progress.setWindowTitle(DataDlgCaption());
    progress.setMinimumDuration(300);
    progress.setWindowModality(Qt::WindowModal);
    // "Отмена" ends the export before its next row; it leaves no part of a table behind.
    std::atomic<bool> cancel{false};
    connect(&progress, &QProgressDialog::canceled, this, [&cancel] { cancel = true; });
    ExportResult result;
    services_.runAlive([&] {
        result = ExportDay(
            folder_ / name.toStdString(), out.toStdString(), target.format,
            [&progress](int64_t done, int64_t total) {
                const int permille = total > 0 ? static_cast<int>(done * 1000 / total) : 1000;
                QMetaObject::invokeMethod(
                    &progress, [&progress, permille] { progress.setValue(permille); }, Qt::QueuedConnection);
            },
            &cancel);
    });
    QCoreApplication::removePostedEvents(&progress);
    progress.reset();
    if (result.status == ExportResult::Cancelled) {
        return;
    }
    if (const auto failure = ExportFailureBox(result, name, out)) {
        prompt_.Ask(*failure);
        return;
    }
    if (prompt_.Ask(ExportDoneQuestion()) == platform::PromptAnswer::Yes) {
        services_.openFile(out);
    }
}

}  // namespace qav::database
