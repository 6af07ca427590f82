// Swallowing Enter and Escape.
#include "quiet_dialog.h"

#include <QKeyEvent>
#include <QPushButton>

namespace qav::panel {

// Enter, Return and Escape are accepted here and never reach QDialog::keyPressEvent, which would
// press the default button or reject the dialog.
void CQuietDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            event->accept();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

QPushButton* CQuietDialog::Button(const QString& text, const char* name) {
    auto* button = new QPushButton(text, this);
    if (name != nullptr) {
        button->setObjectName(QLatin1String(name));
    }
    // With autoDefault off, taking focus does not make this button the dialog's default.
    button->setAutoDefault(false);
    return button;
}

}  // namespace qav::panel
