/*
 * Lets the operator pick a firmware version from a list when no device is connected, and returns
 * it as a number. The constructor fills the combo box with each version from lowest to highest and
 * selects the last one. Choose runs the dialog modally. Confirm parses the selected text with
 * LeadingInteger into result_, and the dialog is accepted only when that produced a value.
 */
#include "c_firmware_dlg.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "c_number.h"

namespace qav::params {

CFirmwareDlg::CFirmwareDlg(uint32_t lowest, uint32_t highest, QWidget* parent)
    : CQuietDialog(parent), versions_(new QComboBox(this)) {
    setWindowTitle(QStringLiteral("Версия КАВ-510"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        QStringLiteral("Прибор отключен.\nФункции чтения / записи параметров с (в) прибор(а) недоступны."),
        this));
    layout->addWidget(new QLabel(
        QStringLiteral(
            "Укажите версию программного обеспечения КАВ-510.\n\nДля подтверждения нажмите \"ОК\"."),
        this));
    versions_->clear();
    // One entry per version, so a lowest value above highest leaves the list empty.
    for (uint32_t v = lowest; v <= highest; ++v) {
        versions_->addItem(QString::number(v));
    }
    // On an empty list this index is -1, nothing is selected, and Confirm then rejects.
    versions_->setCurrentIndex(versions_->count() - 1);
    layout->addWidget(versions_);
    QPushButton* ok = Button(QStringLiteral("ОК"));
    QPushButton* cancel = Button(QStringLiteral("Отмена"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CFirmwareDlg::Confirm);
    connect(cancel, &QPushButton::clicked, this, &CFirmwareDlg::reject);
}

void CFirmwareDlg::Confirm() {
    if (versions_->currentIndex() >= 0) {
        result_ = LeadingInteger(versions_->currentText().toStdString());
    }
    // Without a selection result_ stays empty, so OK closes the dialog as rejected.
    done(result_ ? QDialog::Accepted : QDialog::Rejected);
}

std::optional<int32_t> CFirmwareDlg::Choose() {
    // Cleared first, so a value from an earlier run is never returned after a cancel.
    result_.reset();
    return exec() == QDialog::Accepted ? result_ : std::nullopt;
}

void CFirmwareDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        reject();
        return;
    }
    CQuietDialog::keyPressEvent(event);
}

}  // namespace qav::params
