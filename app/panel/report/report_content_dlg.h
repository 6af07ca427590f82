// CReportContentDlg, "Журнал аварий КАВ": before the report is made, the operator may add the event archive's
// events of a period to it.
#pragma once

#include <QDate>
#include <optional>

#include "archive_section.h"
#include "quiet_dialog.h"

class QCheckBox;
class QDateEdit;

namespace qav::panel {

class CReportContentDlg : public CQuietDialog {
    Q_OBJECT
public:
    // The period offered ends `today` and spans the days the event window shows at first.
    explicit CReportContentDlg(QWidget* parent = nullptr, QDate today = QDate::currentDate());

    // The period chosen, when the archive's events are to be added.
    std::optional<ArchivePeriod> Archive() const;

    QCheckBox* ArchiveBox() const { return archive_; }
    QDateEdit* From() const { return from_; }
    QDateEdit* To() const { return to_; }

private:
    QCheckBox* archive_;
    QDateEdit* from_;
    QDateEdit* to_;
};

}  // namespace qav::panel
