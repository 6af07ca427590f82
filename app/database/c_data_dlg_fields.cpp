// The database window's number fields when the operator leaves them.
#include <QLineEdit>

#include "c_data_dlg.h"

namespace qav::database {

void CDataDlg::CheckIntervalText() {
    bool number = false;
    interval_->text().toInt(&number);
    if (number) {
        return;
    }
    // The typing was not taken: the interval recorded with is still the stored one.
    const QString typed = interval_->text();
    const QString stored = QString::number(settings_.Snapshot().nRecordInterval);
    interval_->setText(stored);
    prompt_.Ask(NotANumberBox(QStringLiteral("Интервал записи, сек"), typed, stored));
}

void CDataDlg::CheckMaximumText(int k) {
    QLineEdit* edit = maxEdits_[static_cast<std::size_t>(k)];
    bool number = false;
    edit->text().toFloat(&number);
    if (number) {
        return;
    }
    // The typing was not taken: the chart is still drawn against the maximum shown before it.
    const QString typed = edit->text();
    ShowMaxima();
    prompt_.Ask(NotANumberBox(QStringLiteral("Макс:"), typed, edit->text()));
}

}  // namespace qav::database
