/*
 * Asks whether the report should also hold archive events: the checkbox enables two linked date
 * edits that start at today minus 30 days and today, and OK or Cancel closes the dialog. Archive()
 * reads the choice once exec has returned.
 */
#include "report_content_dlg.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qav::panel {
namespace {

// The start date is today minus 30 days, so with both ends counted the default period spans 31
// days.
constexpr int kDefaultDays = 30;

QDateEdit* DateEdit(QWidget* parent, QDate date, const char* name) {
    auto* edit = new QDateEdit(date, parent);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    // The object name lets each edit be found by name with findChild.
    edit->setObjectName(QLatin1String(name));
    return edit;
}

}  // namespace

CReportContentDlg::CReportContentDlg(QWidget* parent, QDate today)
    : CQuietDialog(parent),
      archive_(new QCheckBox(QStringLiteral("Добавить события архива"), this)),
      from_(DateEdit(this, today.addDays(-kDefaultDays), "from")),
      to_(DateEdit(this, today, "to")) {
    setWindowTitle(QStringLiteral("Журнал аварий КАВ"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    archive_->setObjectName(QStringLiteral("archive"));

    auto* period = new QHBoxLayout;
    period->addSpacing(20);
    period->addWidget(new QLabel(QStringLiteral("с"), this));
    period->addWidget(from_);
    period->addWidget(new QLabel(QStringLiteral("по"), this));
    period->addWidget(to_);
    period->addStretch();
    // The period can only be a real one: neither end passes the other.
    to_->setMinimumDate(from_->date());
    from_->setMaximumDate(to_->date());
    connect(from_, &QDateEdit::dateChanged, to_, &QDateEdit::setMinimumDate);
    connect(to_, &QDateEdit::dateChanged, from_, &QDateEdit::setMaximumDate);
    const auto enablePeriod = [this](bool on) {
        from_->setEnabled(on);
        to_->setEnabled(on);
    };
    // The dates stay disabled until the box is checked; Archive() reads them only while it is
    // checked.
    enablePeriod(false);
    connect(archive_, &QCheckBox::toggled, this, enablePeriod);

    QPushButton* ok = Button(QStringLiteral("ОК"), "ok");
    QPushButton* cancel = Button(QStringLiteral("Отмена"), "cancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        QStringLiteral("В отчет входят аварии, сохраненные в приборе, и аварии панели управления."), this));
    layout->addSpacing(6);
    layout->addWidget(archive_);
    layout->addLayout(period);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    // The dialog takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

std::optional<ArchivePeriod> CReportContentDlg::Archive() const {
    // With the box unchecked no period is returned, whatever the date edits hold.
    if (!archive_->isChecked()) {
        return std::nullopt;
    }
    return ArchivePeriod{from_->date(), to_->date()};
}

}  // namespace qav::panel
