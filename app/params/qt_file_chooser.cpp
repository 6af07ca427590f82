/*
 * Shows a modal Qt file dialog over the owning window, for saving or for opening, and gives back
 * the chosen path, or nothing when the operator cancels or chooses nothing.
 */
#include "qt_file_chooser.h"

#include <QFileDialog>

namespace qav::params {

namespace {

// Builds the dialog from the request: a save accepts any name and an open only an existing file,
// and a proposed name is preselected only when it is not empty.
std::optional<QString> Run(QWidget* owner, const platform::FileRequest& request,
                           QFileDialog::AcceptMode mode) {
    QFileDialog dialog(owner);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(request.filter);
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.proposedName.isEmpty()) {
        dialog.selectFile(request.proposedName);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().front();
}

}  // namespace

std::optional<QString> QtFileChooser::SaveFile(const platform::FileRequest& request) {
    return Run(owner_, request, QFileDialog::AcceptSave);
}

std::optional<QString> QtFileChooser::OpenFile(const platform::FileRequest& request) {
    return Run(owner_, request, QFileDialog::AcceptOpen);
}

}  // namespace qav::params
