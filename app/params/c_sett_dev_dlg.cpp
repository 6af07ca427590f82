/*
 * Shows the relay's parameter set in a grid, with buttons to read, write, reset, save, load, set
 * the relay's clock and restart the relay. Every operation that talks to the relay fetches its
 * target through target_ at the moment it starts. It then hands the slow part to RunLong and
 * reports the result with a prompt on the user-interface thread. audit_ is told before and after
 * reads, writes and file loads, and the write's events go to the archive. Online, the first show
 * starts a read by itself. Closing asks first whenever CloseQuestion has something to ask.
 */
#include "c_sett_dev_dlg.h"

#include <QCloseEvent>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <thread>

#include <QFileInfo>

#include "c_wait_box.h"
#include "event_hook.h"
#include "program_archive.h"
#include "relay_clock.h"
#include "settings_file.h"
#include "row_roles.h"
#include "ui_thread.h"
#include "window_fit.h"
#include "window_work.h"

namespace qav::params {

namespace {

using platform::PromptAnswer;
using platform::PromptButtons;
using platform::PromptIcon;

// The caption of the window and of every completion prompt; offline, the title adds the firmware
// version to it.
const QString kCaption = QStringLiteral("Параметры КАВ-510");

// The file filter, the default suffix and the proposed name; loading passes an empty proposed
// name.
platform::FileRequest SettingsFileRequest(const QString& proposed) {
    return {QStringLiteral("Файл настроек КАВ-510 (*.qav510)"), QStringLiteral("qav510"), proposed};
}

}  // namespace

// Every long step goes through here. The lambdas capture locals such as report, saved and outcome
// by reference and read them afterwards, so this must return only when the work has finished.
void CSettDevDlg::RunLong(const std::function<void()>& work) {
    RunBlockingOnlyWindow(this, work);
}

// The sleep is run as long work rather than directly, so the wait box shown just before stays
// painted during the pause.
void CSettDevDlg::Pause(std::chrono::milliseconds length) {
    RunLong([length] { std::this_thread::sleep_for(length); });
}

// grid_ takes *set_ in its initialiser. This works because set_ is declared before grid_ and so is
// built first.
CSettDevDlg::CSettDevDlg(int32_t firmware, bool online, TargetSource target, platform::Prompt& prompt,
                         platform::FileChooser& files, QWidget* parent)
    : CQuietDialog(parent),
      set_(std::make_unique<ParameterSet>(firmware)),
      online_(online),
      target_(std::move(target)),
      prompt_(prompt),
      files_(files),
      grid_(new CParamGrid(*set_, prompt, this)),
      progress_(new QProgressBar(this)),
      onlyChanged_(new QCheckBox(QStringLiteral("Записывать только измененные параметры"), this)) {
    // Offline the editor works on a file's values, not the relay's: the caption says so at every glance.
    setWindowTitle(
        online ? kCaption
               : kCaption + QStringLiteral(" - прибор не подключен, версия микропрограммы %1").arg(firmware));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
    // Its full height fits a large screen; a small one gets what it has room for (the grid scrolls).
    const QSize wanted(700, 760);
    // screen() can be null before the window is placed; then the full 700 × 760 is used unbounded.
    resize(screen() != nullptr ? panel::BoundedWindowSize(wanted, screen()->availableGeometry().size())
                               : wanted);

    auto* save = Button(QStringLiteral("Сохранить настройки\nв файл"), "save");
    auto* load = Button(QStringLiteral("Загрузить настройки\nиз файла"), "load");
    auto* read = Button(QStringLiteral("Прочесть все параметры с устройства"), "read");
    auto* write = Button(QStringLiteral("Записать все параметры в устройство"), "write");
    auto* reset = Button(QStringLiteral("Сбросить все настройки на заводские установки"), "reset");
    auto* expand = Button(QStringLiteral("+ развернуть все"), "expand");
    auto* collapse = Button(QStringLiteral("- свернуть все"), "collapse");
    auto* sync = Button(QStringLiteral("Синхронизировать время на устройстве"), "sync");
    auto* restart = Button(QStringLiteral("Выполнить перезапуск устройства"), "restart");
    auto* close = Button(QStringLiteral("Закрыть"), "close");
    // Each control gets an object name so that it can be found by name.
    onlyChanged_->setObjectName(QStringLiteral("onlyChanged"));
    // Ticked by default, so a write sends only changed rows unless the operator unticks it.
    onlyChanged_->setChecked(true);
    // The 0 to 100 range matches the percent passed to ProgressSetter's callback.
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);

    auto* fileBox = new QGroupBox(QStringLiteral("Файл настроек qav510"), this);
    auto* fileLayout = new QHBoxLayout(fileBox);
    fileLayout->addWidget(save);
    fileLayout->addWidget(load);

    auto* ioBox = new QGroupBox(QStringLiteral("Чтение / Запись"), this);
    auto* ioLayout = new QGridLayout(ioBox);
    ioLayout->addWidget(read, 0, 0);
    ioLayout->addWidget(write, 0, 1);
    ioLayout->addWidget(onlyChanged_, 1, 0, 1, 2);
    ioLayout->addWidget(new QLabel(QStringLiteral("Процесс записи / чтения:"), ioBox), 2, 0);
    ioLayout->addWidget(progress_, 2, 1);

    auto* treeButtons = new QHBoxLayout;
    treeButtons->addWidget(expand);
    treeButtons->addWidget(collapse);
    treeButtons->addStretch(1);
    treeButtons->addWidget(reset);

    auto* boxes = new QHBoxLayout;
    boxes->addWidget(fileBox);
    boxes->addWidget(ioBox, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(sync);
    bottom->addWidget(restart);
    bottom->addStretch(1);
    bottom->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    // Stretch 1 gives the grid all the spare height; the button rows keep their natural size.
    layout->addWidget(grid_, 1);
    layout->addLayout(treeButtons);
    layout->addLayout(boxes);
    layout->addLayout(bottom);

    // Only the relay buttons depend on the connection; save, load, reset, expand, collapse and
    // close work offline too.
    for (QPushButton* relayButton : {write, read, sync, restart}) {
        relayButton->setEnabled(online_);
    }
    connect(read, &QPushButton::clicked, this, &CSettDevDlg::ReadAll);
    connect(write, &QPushButton::clicked, this, &CSettDevDlg::WriteAll);
    connect(reset, &QPushButton::clicked, this, &CSettDevDlg::FactoryReset);
    connect(expand, &QPushButton::clicked, grid_, &CParamGrid::ExpandAll);
    connect(collapse, &QPushButton::clicked, grid_, &CParamGrid::CollapseAll);
    connect(save, &QPushButton::clicked, this, &CSettDevDlg::SaveFile);
    connect(load, &QPushButton::clicked, this, &CSettDevDlg::LoadFile);
    connect(sync, &QPushButton::clicked, this, &CSettDevDlg::SyncClock);
    connect(restart, &QPushButton::clicked, this, &CSettDevDlg::Restart);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

// The grid goes first: it stops observing the set before the set goes.
CSettDevDlg::~CSettDevDlg() {
    // Qt would otherwise delete the child grid only in the base destructor, which runs after the
    // set_ member has been destroyed.
    delete grid_;
}

// firstShow_ is cleared on every show, so a window that is hidden and shown again does not read
// again. The 100 ms delay lets the window appear first; the isVisible check skips the read if it
// was closed in the meantime.
void CSettDevDlg::showEvent(QShowEvent* event) {
    CQuietDialog::showEvent(event);
    if (online_ && firstShow_) {
        QTimer::singleShot(100, this, [this] {
            if (isVisible()) {
                ReadAll();
            }
        });
    }
    firstShow_ = false;
}

// The callback may be called from the worker, so each percent is captured by value and applied
// through OnUiThread on the progress bar's thread.
Progress CSettDevDlg::ProgressSetter() {
    return [this](int percent) {
        controls::OnUiThread(progress_, [this, percent] { progress_->setValue(percent); });
    };
}

void CSettDevDlg::Done(const QString& text) {
    prompt_.Ask({text, kCaption, PromptIcon::Information});
}

// The target is fetched here on the user-interface thread, before the work starts. The completion
// prompt is shown whatever the read found.
void CSettDevDlg::ReadAll() {
    const RelayTarget target = target_();
    RunLong([&] { ReadAllParameters(*set_, target, prompt_, ProgressSetter()); });
    audit_.Remember(*set_);
    Done(QStringLiteral("Процесс чтения параметров из устройства завершен."));
}

void CSettDevDlg::WriteAll() {
    const RelayTarget target = target_();
    // The checkbox is read here, not inside the work, so that the worker never touches a widget;
    // audit_ gets the same flag.
    const bool onlyChanged = onlyChanged_->isChecked();
    WriteReport report;
    audit_.BeginWrite(*set_, onlyChanged);
    RunLong([&] { WriteAllParameters(*set_, target, onlyChanged, prompt_, ProgressSetter(), &report); });
    QString text = QStringLiteral("Процесс записи параметров в устройство завершен.");
    // Rows the write reported in linkChanged add a second line to the completion text.
    if (!report.linkChanged.empty()) {
        text += QStringLiteral("\r\n") + LinkChangedText(report.linkChanged);
    }
    // Written is asked only after RunLong returns, so it sees the set as the write left it.
    archive::RecordEvents(audit_.Written(*set_, {}, QStringLiteral("editor")));
    Done(text);
}

void CSettDevDlg::FactoryReset() {
    const PromptAnswer answer = prompt_.Ask(
        {QStringLiteral(
             "Сброс параметров на заводские установки приведет к перезаписи всех параметров панели "
             "управления и потере несохраненных данных. При этом параметры, находящиеся в памяти "
             "прибора, остаются неизменными. Продолжить ?"),
         QStringLiteral("Внимание"), PromptIcon::Warning, PromptButtons::YesNo, 1});
    // Only the editor's values change. RestoreFactory resets values and armed states, and the
    // relay keeps its own until a write.
    if (answer == PromptAnswer::Yes) {
        set_->RestoreFactory();
    }
}

void CSettDevDlg::SaveFile() {
    // A cancelled chooser gives an empty optional, and nothing happens. The proposed name is built
    // from today's date.
    const auto file = files_.SaveFile(SettingsFileRequest(ProposedFileName(QDate::currentDate())));
    if (!file) {
        return;
    }
    bool saved = false;
    RunLong([&] { saved = SaveSettingsFile(*set_, file->toStdString(), prompt_); });
    // The success prompt appears only when SaveSettingsFile returned true; a failure is left to
    // what it reported through prompt_.
    if (saved) {
        Done(QStringLiteral("Файл настроек успешно сохранен."));
    }
}

void CSettDevDlg::LoadFile() {
    const auto file = files_.OpenFile(SettingsFileRequest({}));
    if (!file) {
        return;
    }
    LoadOutcome outcome;
    RunLong([&] { outcome = LoadSettingsFile(*set_, file->toStdString()); });
    // audit_ notes the file name whatever the load's outcome was.
    audit_.NoteFile(*set_, QFileInfo(*file).fileName());
    // Information only for a full load that also carries no file firmware. For example, status
    // Loaded with one bad row gets the warning icon.
    const bool whole = outcome.status == LoadStatus::Loaded && outcome.bad.empty() && outcome.actions.empty();
    prompt_.Ask({LoadResultText(*set_, outcome, *file), kCaption,
                 whole && !outcome.fileFirmware ? PromptIcon::Information : PromptIcon::Warning});
}

void CSettDevDlg::SyncClock() {
    const RelayTarget target = target_();
    CWaitBox wait(QStringLiteral("Синхронизация"), QStringLiteral("Выполняется синхронизация времени..."),
                  this);
    wait.ShowNow();
    // The pause keeps the wait box visible at least half a second before the sync starts.
    Pause(std::chrono::milliseconds(500));
    archive::AuditedClockSync sync;
    RunLong([&] { sync = archive::SyncRelayClockAudited(target, {}); });
    // The sync's event is recorded on the user-interface thread after the work returns. The wait
    // box is closed before any error prompt, so the prompt is not left behind it.
    archive::RecordEvent(sync.event);
    const ClockFailure failure = sync.failure;
    wait.close();
    if (failure != ClockFailure::None) {
        prompt_.Ask({ClockFailureText(failure), QStringLiteral("Ошибка"), PromptIcon::Warning,
                     PromptButtons::Ok, 0, true});
    }
}

void CSettDevDlg::Restart() {
    const PromptAnswer answer = prompt_.Ask(
        {QStringLiteral("Будет выполнен перезапуск устройства.\r\nЕсли двигатель был включен, произойдет его "
                        "отключение.\r\nС пониманием всего этого Вы хотите продолжить ?"),
         QStringLiteral("ВНИМАНИЕ"), PromptIcon::Warning, PromptButtons::YesNo, 0, true});
    // Any answer other than Yes leaves the relay untouched.
    if (answer != PromptAnswer::Yes) {
        return;
    }
    const RelayTarget target = target_();
    CWaitBox wait(QStringLiteral("Перезапуск"), QStringLiteral("Выполняется перезапуск устройства..."), this);
    wait.ShowNow();
    Pause(std::chrono::milliseconds(500));
    RunLong([&] {
        RestartRelay(target);
        archive::RecordEvent(archive::CommandEvent({}, QStringLiteral("restart")));
        // The 2000 ms sleep inside the work keeps the wait box up while the relay restarts.
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    });
    wait.close();
}

void CSettDevDlg::closeEvent(QCloseEvent* event) {
    // An empty question means there is nothing to warn about, and the window closes at once.
    const QString question = CloseQuestion(*set_);
    if (!question.isEmpty() && prompt_.Ask({question, QStringLiteral("Внимание"), PromptIcon::Warning,
                                            PromptButtons::YesNo, 1}) != PromptAnswer::Yes) {
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace qav::params
