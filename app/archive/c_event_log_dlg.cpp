/*
 * Builds and runs the event log window: filter controls for kind, date range and text, a read-only
 * table of matching archive records, a status line and export buttons. Every filter change, every
 * timer tick while the window is shown, and each SetFilter call lead to Refresh. Refresh opens the
 * EventStore only when needed, queries it with Filter() and keeps the result in shown_. Fill
 * rebuilds the table only when shown_ has changed. Exports write shown_ as displayed, without a
 * new query, through an atomic file write and report failure through the prompt.
 */
#include "c_event_log_dlg.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include "atomic_file.h"
#include "window_fit.h"

namespace qav::archive {

namespace {

// Polling period while the window is visible: showEvent starts the timer with it and hideEvent
// stops it, so a hidden window never queries.
constexpr int kRefreshMs = 2000;
// The from date starts this many days back, so the first view spans from 30 days ago to today.
constexpr int kDefaultDays = 30;
const QSize kWantedSize(980, 600);  // within 1024×768 with the desktop's frame and panel

// Both date fields share a popup calendar and a day.month.year format; each is parented to the
// dialog, so Qt deletes it with the dialog.
QDateEdit* DateEdit(QWidget* parent, QDate date) {
    auto* edit = new QDateEdit(date, parent);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    return edit;
}

}  // namespace

// Every widget is created in the initializer list with the dialog as parent, so all the pointer
// members are valid before the body lays them out and connects them.
CEventLogDlg::CEventLogDlg(std::filesystem::path archiveFile, platform::Prompt& prompt,
                           platform::FileChooser& files, QWidget* parent)
    : panel::CQuietDialog(parent),
      file_(std::move(archiveFile)),
      prompt_(prompt),
      files_(files),
      kind_(new QComboBox(this)),
      from_(DateEdit(this, QDate::currentDate().addDays(-kDefaultDays))),
      to_(DateEdit(this, QDate::currentDate())),
      text_(new QLineEdit(this)),
      table_(new QTableWidget(this)),
      status_(new QLabel(this)) {
    setWindowTitle(QStringLiteral("Журнал событий"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    // Index 0 carries no data and means every kind. Filter() treats any index above 0 as a chosen
    // kind, and SetFilter falls back to 0 when the filter has no kind.
    kind_->addItem(QStringLiteral("Все события"));
    for (const EventKind kind : AllKinds()) {
        kind_->addItem(KindTitle(kind), static_cast<int>(kind));
    }
    // These object names let the controls be found by name, for example with findChild.
    kind_->setObjectName(QStringLiteral("kind"));
    from_->setObjectName(QStringLiteral("from"));
    to_->setObjectName(QStringLiteral("to"));
    text_->setObjectName(QStringLiteral("search"));
    text_->setPlaceholderText(QStringLiteral("текст, реле, параметр или пользователь"));
    text_->setClearButtonEnabled(true);

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("Вид:"), this));
    filters->addWidget(kind_);
    filters->addSpacing(8);
    filters->addWidget(new QLabel(QStringLiteral("с"), this));
    filters->addWidget(from_);
    filters->addWidget(new QLabel(QStringLiteral("по"), this));
    filters->addWidget(to_);
    filters->addSpacing(8);
    filters->addWidget(new QLabel(QStringLiteral("Поиск:"), this));
    filters->addWidget(text_, 1);

    table_->setColumnCount(static_cast<int>(EventColumns().size()));
    table_->setHorizontalHeaderLabels(EventColumns());
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setAlternatingRowColors(true);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView* header = table_->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    // Column 3 takes all spare width and is the only column that Fill gives a tooltip, so its full
    // text stays readable even when the cell cuts it off.
    header->setSectionResizeMode(3, QHeaderView::Stretch);
    // No column can be dragged narrower than the text "qav510" plus the same 16 pixels of padding.
    header->setMinimumSectionSize(fontMetrics().horizontalAdvance(QStringLiteral("qav510")) + 16);
    // Widths from the longest usual texts, so that dates and kinds are never cut.
    const auto width = [this](const char* text) {
        // 16 pixels are added to each measured text to leave room for the cell margins.
        return fontMetrics().horizontalAdvance(QString::fromUtf8(text)) + 16;
    };
    table_->setColumnWidth(0, width("00.00.0000 00:00:00"));
    table_->setColumnWidth(1, width("Синхронизация времени"));
    table_->setColumnWidth(2, width("127.0.0.1:5020 адрес 1"));
    table_->setColumnWidth(4, width("оператор@pc"));
    table_->setColumnWidth(5, width("qav510"));

    QPushButton* html = Button(QStringLiteral("Экспорт HTML..."), "exportHtml");
    QPushButton* csv = Button(QStringLiteral("Экспорт CSV..."), "exportCsv");
    QPushButton* close = Button(QStringLiteral("Закрыть"), "close");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(status_, 1);
    buttons->addWidget(html);
    buttons->addWidget(csv);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);

    // Every filter control queries again at once; typing in the search field triggers a query on
    // each change of the text.
    connect(kind_, &QComboBox::currentIndexChanged, this, &CEventLogDlg::Refresh);
    connect(from_, &QDateEdit::dateChanged, this, &CEventLogDlg::Refresh);
    connect(to_, &QDateEdit::dateChanged, this, &CEventLogDlg::Refresh);
    connect(text_, &QLineEdit::textChanged, this, &CEventLogDlg::Refresh);
    connect(html, &QPushButton::clicked, this, &CEventLogDlg::ExportHtml);
    connect(csv, &QPushButton::clicked, this, &CEventLogDlg::ExportCsv);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(&timer_, &QTimer::timeout, this, &CEventLogDlg::Refresh);

    // The size is bounded by the screen's available area when the dialog already has a screen;
    // otherwise the wanted size is used unchanged.
    resize(screen() != nullptr ? panel::BoundedWindowSize(kWantedSize, screen()->availableGeometry().size())
                               : kWantedSize);
    // Fills the table before the first show; showEvent refreshes once more when the window
    // appears.
    Refresh();
}

EventFilter CEventLogDlg::Filter() const {
    EventFilter filter;
    // Only an index above 0 sets a kind, so both "all events" (0) and no selection (-1) leave
    // filter.kind empty.
    if (kind_->currentIndex() > 0) {
        filter.kind = static_cast<EventKind>(kind_->currentData().toInt());
    }
    filter.from = from_->date();
    filter.to = to_->date();
    filter.text = text_->text();
    return filter;
}

void CEventLogDlg::SetFilter(const EventFilter& filter) {
    // Signals are blocked so that setting four controls causes one Refresh at the end instead of
    // up to four.
    const QSignalBlocker kindBlock(kind_);
    const QSignalBlocker fromBlock(from_);
    const QSignalBlocker toBlock(to_);
    const QSignalBlocker textBlock(text_);
    // If the kind is not among the combo's items, findData returns -1, no item is selected, and
    // Filter() then reads the kind as all kinds.
    kind_->setCurrentIndex(filter.kind ? kind_->findData(static_cast<int>(*filter.kind)) : 0);
    from_->setDate(filter.from);
    to_->setDate(filter.to);
    text_->setText(filter.text);
    Refresh();
}

void CEventLogDlg::Refresh() {
    std::vector<EventRecord> events;
    std::error_code error;
    // A missing file is not an error: events stays empty, so a table that held rows is cleared
    // below and the status shows an empty archive.
    if (!std::filesystem::exists(file_, error)) {
        status_->setText(QStringLiteral("Архив событий пока пуст."));
    } else {
        // The store is opened by the first refresh that finds the file, with false as Open's
        // second argument, and it stays open between refreshes.
        StoreStatus status = store_.IsOpen() ? StoreStatus::Ok : store_.Open(file_, false);
        if (status == StoreStatus::Ok) {
            status = store_.Query(QueryOf(Filter()), events);
        }
        if (status != StoreStatus::Ok) {
            // Opened afresh next time: the file may have been set aside and replaced meanwhile.
            store_.Close();
            status_->setText(QStringLiteral("Архив событий не читается: %1").arg(store_.LastError()));
            // The early return leaves the previous rows on screen; only the status line changes.
            return;
        }
        // Reaching kShownEventsLimit rows means the query may have been cut off, so the operator
        // is asked to narrow the filter.
        status_->setText(
            events.size() >= static_cast<std::size_t>(kShownEventsLimit)
                ? QStringLiteral("Показаны последние %1 событий; уточните отбор.").arg(events.size())
                : QStringLiteral("Событий: %1").arg(events.size()));
    }
    // Comparing whole vectors avoids rebuilding the table every two seconds when nothing has
    // changed.
    if (events != shown_) {
        shown_ = std::move(events);
        Fill();
    }
}

void CEventLogDlg::Fill() {
    // Repaints are suspended while every cell is replaced, and a single repaint follows.
    table_->setUpdatesEnabled(false);
    table_->setRowCount(static_cast<int>(shown_.size()));
    for (int row = 0; row < static_cast<int>(shown_.size()); ++row) {
        const QStringList cells = EventCells(shown_[static_cast<std::size_t>(row)]);
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            // Only column 3 gets a tooltip holding its full text; every other cell gets an empty
            // one.
            item->setToolTip(column == 3 ? cells[column] : QString());
            table_->setItem(row, column, item);
        }
    }
    table_->setUpdatesEnabled(true);
}

void CEventLogDlg::Export(const platform::FileRequest& request, const QByteArray& content) {
    // A cancelled file dialog returns nothing, and the export ends without a message.
    const std::optional<QString> name = files_.SaveFile(request);
    if (!name) {
        return;
    }
    // The chosen name is passed as UTF-8 through toStdString; the temporary string lives until the
    // call returns.
    if (!platform::WriteFileAtomically(name->toStdString(),
                                       std::string_view(content.constData(), content.size()))) {
        prompt_.Ask({QStringLiteral("Невозможно записать файл %1. Нет доступа к диску или недостаточно "
                                    "свободного места.")
                         .arg(*name),
                     QStringLiteral("Ошибка"), platform::PromptIcon::Error});
    }
}

void CEventLogDlg::ExportHtml() {
    // The HTML also receives the current filter and time, so the file can record how its rows were
    // chosen; the rows themselves are shown_ as displayed.
    Export({QStringLiteral("Файл HTML (*.html)"), QStringLiteral("html"), QStringLiteral("events")},
           EventsHtml(shown_, Filter(), QDateTime::currentDateTime()));
}

void CEventLogDlg::ExportCsv() {
    Export({QStringLiteral("Файл CSV (*.csv)"), QStringLiteral("csv"), QStringLiteral("events")},
           EventsCsv(shown_));
}

void CEventLogDlg::showEvent(QShowEvent* event) {
    // Refreshing on show catches up on changes made while the window was hidden, instead of
    // waiting for the first timer tick two seconds later.
    panel::CQuietDialog::showEvent(event);
    Refresh();
    timer_.start(kRefreshMs);
}

void CEventLogDlg::hideEvent(QHideEvent* event) {
    // The timer stops before the base class handles the hide, so no tick queries a hidden window.
    timer_.stop();
    panel::CQuietDialog::hideEvent(event);
}

}  // namespace qav::archive
