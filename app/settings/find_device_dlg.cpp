/*
 * Runs the relay search of RunSearch on one worker thread and shows it in the window: a status
 * line per port, a line with each port's position, a bar over the whole search, the time left, and
 * the list of found relays. StartOrStop starts a search after a warning or stops the running one;
 * Start resets the window, builds SearchEvents whose callbacks post queued calls back to the
 * window, and launches the thread; Finished joins it and restores the buttons. The atomic running_
 * is shared with the worker: clearing it makes RunSearch return, and the port handlers ignore
 * updates once it is cleared. A chosen row becomes result_ through ResultOfRow, and reject during
 * a search defers the close until Finished.
 */
#include "find_device_dlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <system_error>

#include "cx_list_ctrl.h"
#include "qt_color.h"

namespace qav::settings {
namespace {

using platform::PromptAnswer;
using platform::PromptButtons;
using platform::PromptIcon;

// The dialogs' texts carry CR LF line breaks; the widgets break at LF.
QString Lines(QString text) {
    // Each CR LF pair becomes one LF; a lone LF is left as it is.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

const QString kStartText = QStringLiteral("Начать\r\nпоиск");
const QString kStopText = QStringLiteral("Остановить\r\nпоиск");
// The bar runs from 0 to 1000, so a search share of 0.37 shows as 370.
constexpr int kBarSteps = 1000;

}  // namespace

// The param colour is the edit and list text; button text is set against the palette's own button
// colour rather than the dialog background, and auto-fill makes the Window colour actually
// painted.
void ApplyDialogColors(QWidget& widget, const DialogColors& colors) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, colors.back);
    controls::SetThemedText(palette, QPalette::WindowText, colors.text, colors.back);
    controls::SetThemedText(palette, QPalette::Text, colors.param, colors.back);
    controls::SetThemedText(palette, QPalette::ButtonText, colors.text, palette.color(QPalette::Button));
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

CFindDeviceDlg::CFindDeviceDlg(platform::Prompt& prompt, SearchOptions options, const DialogColors& colors,
                               QWidget* parent)
    : CQuietDialog(parent),
      prompt_(prompt),
      options_(std::move(options)),
      status_(new QPlainTextEdit(QStringLiteral("Для начала поиска нажмите кнопку..."), this)),
      position_(new QLabel(this)),
      bar_(new QProgressBar(this)),
      timeLeft_(new QLabel(this)),
      start_(Button(Lines(kStartText))),
      list_(new controls::CXListCtrl(this)),
      connect_(Button(Lines(QStringLiteral("Подключиться к этому\r\nустройству")))),
      cancel_(Button(Lines(QStringLiteral("Отмена")))) {
    setWindowTitle(QStringLiteral("Поиск КАВ-510..."));
    for (QPushButton* button : {start_, connect_, cancel_}) {
        button->setMinimumHeight(44);
    }
    // Removes the title bar's help button.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ApplyDialogColors(*this, colors);

    auto* intro =
        new QLabel(Lines(QStringLiteral(
                       "Данная утилита выполняет поиск подключенных устройств КАВ-510 на доступных COM "
                       "портах компьютера.\r\nПеред началом поиска убедитесь, что устройства подключены и "
                       "связь с компьютером разрешена.")),
                   this);
    intro->setWordWrap(true);
    status_->setReadOnly(true);
    // Short enough to leave the found relays their room; the line under it tells each port's position.
    status_->setMinimumHeight(80);
    status_->setMaximumHeight(110);

    // The column order follows SearchRow's fields, and RowChosen reads the texts back by these
    // same indices.
    list_->InsertColumn(0, QStringLiteral("Порт"), Qt::AlignHCenter, 150);
    list_->InsertColumn(1, QStringLiteral("Название"), Qt::AlignLeft, 130);
    list_->InsertColumn(2, QStringLiteral("ID"), Qt::AlignHCenter, 30);
    list_->InsertColumn(3, QStringLiteral("Настройки"), Qt::AlignHCenter, 160);
    // With single selection RowChosen only needs the first selected item.
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->SetColors(colors.param, colors.back);
    // Stays disabled until a row is chosen after a search has ended.
    connect_->setEnabled(false);

    bar_->setRange(0, kBarSteps);
    bar_->setValue(0);
    auto* top = new QHBoxLayout;
    top->addWidget(status_, 1);
    top->addWidget(start_);
    auto* barRow = new QHBoxLayout;
    barRow->addWidget(bar_, 1);
    barRow->addWidget(timeLeft_);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(connect_);
    bottom->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(top);
    layout->addWidget(position_);
    layout->addLayout(barRow);
    layout->addWidget(new QLabel(QStringLiteral("Найденные устройства:"), this));
    layout->addWidget(list_, 1);
    layout->addLayout(bottom);
    resize(600, 500);

    connect(start_, &QPushButton::clicked, this, &CFindDeviceDlg::StartOrStop);
    connect(connect_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &CFindDeviceDlg::reject);
    // Every selection change, including one that clears the selection, recomputes result_.
    connect(list_, &QTableWidget::itemSelectionChanged, this, &CFindDeviceDlg::RowChosen);
}

// Clearing running_ makes RunSearch return within one address read, and joining keeps the worker
// from outliving the members it reads.
CFindDeviceDlg::~CFindDeviceDlg() {
    running_ = false;
    if (worker_.joinable()) {
        worker_.join();
    }
}

void CFindDeviceDlg::StartOrStop() {
    // A click while searching only clears running_; the buttons are restored later, when the
    // worker's queued Finished arrives.
    if (running_.load()) {
        running_ = false;
        return;
    }
    // Disabled while the warning is open, so a second click cannot open another one.
    start_->setEnabled(false);
    const PromptAnswer answer =
        prompt_.Ask({QStringLiteral("Данный процесс может длиться больше 5 минут. Продолжить?"),
                     QStringLiteral("Предуприждение"), PromptIcon::Warning, PromptButtons::YesNo});
    // Any answer other than Yes leaves the dialog as it was.
    if (answer != PromptAnswer::Yes) {
        start_->setEnabled(true);
        return;
    }
    Start();
}

void CFindDeviceDlg::Start() {
    connect_->setEnabled(false);
    // While searching the dialog can only be closed through reject, which stops the search first.
    cancel_->setEnabled(false);
    start_->setText(Lines(kStopText));
    start_->setEnabled(true);
    list_->DeleteAllItems();
    portStatus_.clear();
    notices_.clear();
    ShowStatus(SearchStartText());
    // The list was just emptied, so the previous choice no longer exists.
    result_ = NoRowResult();
    // A fresh tracker for this run's ports and steps; PortProgress ignores updates while none
    // exists.
    progress_.emplace(options_);
    clock_.start();
    bar_->setValue(0);
    position_->clear();
    timeLeft_->setText(progress_->TimeLeftText(std::chrono::milliseconds(0)));

    // The workers reach the window only through queued calls, which Qt drops once the window is gone.
    const SearchEvents events{
        [this](std::size_t port, const QString& text) {
            QMetaObject::invokeMethod(
                this, [this, port, text] { PortStatus(port, text); }, Qt::QueuedConnection);
        },
        [this](const SearchRow& row) {
            list_->InsertRowAtTop({row.port, row.name, row.id, row.settings}, 0);
        },
        [this](std::size_t port, const SearchPosition& position) {
            QMetaObject::invokeMethod(
                this, [this, port, position] { PortProgress(port, position); }, Qt::QueuedConnection);
        },
        [this](std::size_t port, const QString& text) {
            QMetaObject::invokeMethod(
                this, [this, port, text] { PortNotice(port, text); }, Qt::QueuedConnection);
        },
        {}};
    // Set before the thread starts, so RunSearch's first check sees the search as running.
    running_ = true;
    try {
        // The thread gets its own copy of the events; the std::thread constructor throws
        // std::system_error when no thread can be started.
        worker_ = std::thread([this, events] {
            RunSearch(options_, events, running_);
            QMetaObject::invokeMethod(
                this, [this] { Finished(); }, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        // No worker was started, so Finished finds nothing to join and only restores the window.
        running_ = false;
        prompt_.Ask({QStringLiteral("Невозможно запустить поток поиска устройства"), QStringLiteral("Ошибка"),
                     PromptIcon::Error});
        Finished();
    }
}

void CFindDeviceDlg::Finished() {
    // Reached after RunSearch has returned, so the join only waits for the thread's last lines.
    if (worker_.joinable()) {
        worker_.join();
    }
    // Cleared after the join, so Searching() is false and RowChosen may enable the connect button.
    running_ = false;
    cancel_->setEnabled(true);
    start_->setText(Lines(kStartText));
    start_->setEnabled(true);
    // A row chosen while the search ran is usable now.
    RowChosen();
    position_->clear();
    timeLeft_->clear();
    QStringList lines{SearchEndText()};
    // The notices follow in port order, because QMap keeps its keys sorted.
    lines += notices_.values();
    ShowStatus(lines.join(QStringLiteral("\r\n")));
    emit searchFinished();
    // Set by reject during the search; the base class reject is called so the override does not
    // defer again.
    if (closeWhenFinished_) {
        QDialog::reject();
    }
}

void CFindDeviceDlg::ShowStatus(const QString& text) {
    status_->setPlainText(Lines(text));
}

void CFindDeviceDlg::PortStatus(std::size_t port, const QString& text) {
    // Applies to every status, notices included, once the search is no longer running.
    if (!running_.load()) {
        return;  // a worker's last words after the stop
    }
    portStatus_[port] = text;
    // One line per port, each with its latest text, in port order.
    ShowStatus(QStringList(portStatus_.values()).join(QStringLiteral("\r\n")));
}

void CFindDeviceDlg::PortNotice(std::size_t port, const QString& text) {
    notices_[port] = text;  // kept for the final status even when the search was stopped
    PortStatus(port, text);
}

void CFindDeviceDlg::PortProgress(std::size_t port, const SearchPosition& position) {
    // Updates queued before a stop, or before the first start, are dropped.
    if (!running_.load() || !progress_) {
        return;
    }
    progress_->Update(port, position);
    // Share 0.5 gives bar value 500.
    bar_->setValue(static_cast<int>(progress_->Share() * kBarSteps));
    position_->setText(progress_->PositionText());
    timeLeft_->setText(progress_->TimeLeftText(std::chrono::milliseconds(clock_.elapsed())));
}

void CFindDeviceDlg::RowChosen() {
    const QList<QTableWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) {
        connect_->setEnabled(false);
        result_ = NoRowResult();
        return;
    }
    // The row comes from the first selected item; its four column texts are rebuilt into a
    // SearchRow.
    const int row = selected.front()->row();
    result_ = ResultOfRow(
        {list_->ItemText(row, 0), list_->ItemText(row, 1), list_->ItemText(row, 2), list_->ItemText(row, 3)});
    // While the search runs the row is only remembered; Finished calls RowChosen again to enable
    // the button.
    connect_->setEnabled(!running_.load());
}

void CFindDeviceDlg::reject() {
    // Searching also counts a finished worker that has not yet been joined.
    if (Searching()) {
        closeWhenFinished_ = true;
        running_ = false;
        return;
    }
    QDialog::reject();
}

}  // namespace qav::settings
