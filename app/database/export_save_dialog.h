// The save dialog of an export: a workbook or CSV, the format by the filter chosen, the file name with its
// suffix before the dialog closes, so that an existing file is recognised as such.
#pragma once

#include <QString>

#include "db_export.h"
#include "prompt.h"

class QFileDialog;
class QWidget;

namespace qav::database {

// Where an export goes; an empty path when the dialog was cancelled.
struct ExportTarget {
    QString path;
    ExportFormat format = ExportFormat::Xlsx;
};

// The name filters, workbook first.
QString ExportNameFilters();

// The dialog proposing `proposed` (a path ending in ".xlsx"); choosing a filter changes the proposed name's
// suffix. It does not ask about overwriting; the caller does, with the final name.
void SetUpExportDialog(QFileDialog& dialog, const QString& proposed);
// The target of an accepted dialog: its file (a name without a suffix gets the filter's) and the format of
// its filter.
ExportTarget ExportTargetOf(const QFileDialog& dialog);
// Shows the dialog and waits for it.
ExportTarget AskExportTarget(QWidget* owner, const QString& proposed);

// "Файл ... уже существует. Заменить его?"
platform::PromptRequest ReplaceExportQuestion(const QString& path);

}  // namespace qav::database
