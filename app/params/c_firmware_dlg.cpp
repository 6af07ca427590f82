#include "c_firmware_dlg.h"

#include <QCloseEvent>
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
    for (uint32_t v = lowest; v <= highest; ++v) {
        versions_->addItem(QString::number(v));
    }
    versions_->setCurrentIndex(versions_->count() - 1);
    layout->addWidget(versions_);
    auto* ok = new QPushButton(QStringLiteral("ОК"), this);
    ok->setAutoDefault(false);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    connect(ok, &QPushButton::clicked, this, &CFirmwareDlg::Confirm);
}

void CFirmwareDlg::Confirm() {
    if (versions_->currentIndex() >= 0) {
        result_ = LeadingInteger(versions_->currentText().toStdString());
    }
    confirmed_ = true;
    done(result_ ? QDialog::Accepted : QDialog::Rejected);
}

std::optional<int32_t> CFirmwareDlg::Choose() {
    exec();
    return result_;
}

void CFirmwareDlg::closeEvent(QCloseEvent* event) {
    if (confirmed_) {
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace qav::params
