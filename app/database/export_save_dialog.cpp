#include "export_save_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace qav::database {

namespace {

const QString kXlsxFilter = QStringLiteral("Файлы Excel (*.xlsx)");
const QString kCsvFilter = QStringLiteral("Текст CSV (*.csv)");

ExportFormat FormatOfFilter(const QString& filter) {
    return filter == kCsvFilter ? ExportFormat::Csv : ExportFormat::Xlsx;
}

QString SuffixOf(ExportFormat format) {
    return format == ExportFormat::Csv ? QStringLiteral("csv") : QStringLiteral("xlsx");
}

}  // namespace

QString ExportNameFilters() {
    return kXlsxFilter + QStringLiteral(";;") + kCsvFilter;
}

void SetUpExportDialog(QFileDialog& dialog, const QString& proposed) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(ExportNameFilters().split(QStringLiteral(";;")));
    dialog.selectNameFilter(kXlsxFilter);
    // The overwrite question is asked by the window, once the name is final.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.selectFile(proposed);
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        // The proposed name follows the filter, as long as it is the name of the other format.
        const ExportFormat format = FormatOfFilter(filter);
        const QStringList chosen = dialog.selectedFiles();
        const QString other = format == ExportFormat::Csv ? QStringLiteral(".xlsx") : QStringLiteral(".csv");
        if (!chosen.isEmpty() && chosen.front().endsWith(other, Qt::CaseInsensitive)) {
            const QString name =
                QFileInfo(chosen.front()).completeBaseName() + QLatin1Char('.') + SuffixOf(format);
            dialog.selectFile(name);
        }
    });
}

ExportTarget ExportTargetOf(const QFileDialog& dialog) {
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) {
        return {};
    }
    // A name typed without a suffix gets the filter's, so that the file written is the file asked about.
    const ExportFormat format = FormatOfFilter(dialog.selectedNameFilter());
    QString path = chosen.front();
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QLatin1Char('.') + SuffixOf(format);
    }
    return {path, format};
}

ExportTarget AskExportTarget(QWidget* owner, const QString& proposed) {
    QFileDialog dialog(owner);
    SetUpExportDialog(dialog, proposed);
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    return ExportTargetOf(dialog);
}

platform::PromptRequest ReplaceExportQuestion(const QString& path) {
    return {QStringLiteral("Файл \"%1\" уже существует.\r\nЗаменить его?").arg(path),
            QStringLiteral("База данных КАВ-510"), platform::PromptIcon::Warning,
            platform::PromptButtons::YesNo, 1};
}

}  // namespace qav::database
