/*
 * Implements the main panel window. A private Impl owns the layout, measurements, connection
 * state, poller, connection manager and device commands, and is also the view that those objects
 * call back into. The constructor wires the buttons, the shortcut and the power selectors, scales
 * the designed layout to the screen, and starts a one-second display timer. Its Tick updates the
 * clocks, rate and good-reply share, and runs the link watchdog, reacting when the link is lost or
 * restored. A close is refused unless allowed and turned into exitRequested.
 */
#include "main_panel_dlg.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QTimer>

#include "QAV508DLL.h"
#include "c_icon_button.h"
#include "connection_manager.h"
#include "connection_settings.h"
#include "cx_label.h"
#include "cx_led.h"
#include "cx_list_ctrl.h"
#include "device_commands.h"
#include "good_reply_share.h"
#include "heating_chart.h"
#include "link_watchdog.h"
#include "live_wait.h"
#include "maker.h"
#include "panel_display.h"
#include "panel_fit.h"
#include "panel_images.h"
#include "panel_layout.h"
#include "panel_recorder.h"
#include "panel_setup.h"
#include "panel_texts.h"
#include "password.h"
#include "password_ask.h"
#include "settings_use.h"
#include "window_fit.h"

namespace qav::panel {

namespace {

constexpr int kDisplayPeriodMs = 1000;

// Idle breaks out of the switch to the idle image, which is also the result for any value not
// listed.
ImageRole ActivityRole(ActivityImage image) {
    switch (image) {
        case ActivityImage::Exchange:
            return ImageRole::ActivityExchange;
        case ActivityImage::NoAnswer:
            return ImageRole::ActivityNoAnswer;
        case ActivityImage::Idle:
            break;
    }
    return ImageRole::ActivityIdle;
}

}  // namespace

// Impl is the ConnectionView and CommandView that the manager and commands are given, so they
// change the panel only through these overrides.
struct CCPL_QAV508Dlg::Impl final : monitor::ConnectionView, monitor::CommandView {
    Impl(CCPL_QAV508Dlg* window, settings::SharedSettings& sharedSettings, platform::Prompt& messages);
    // The manager is shut down in the body, while every member it was given still exists; the
    // members are destroyed only afterwards, in reverse order of declaration.
    ~Impl() override { manager.Shutdown(); }

    // ConnectionView
    void SetConnectCaption(const QString& caption) override { c.connect->setText(caption); }
    void SetLinkStatus(const QString& text) override { c.linkStatus->SetText(text); }
    void HideCommandButtons() override {
        HideMotorButtons();
        HideAlarmResetButton();
    }
    void SetSettingsEnabled(bool enabled) override { c.settings->setEnabled(enabled); }
    void SetJournalEnabled(bool enabled) override { c.journal->setEnabled(enabled); }
    void ResetHeatingChart() override { c.heatingChart->ResetValue(); }
    void EnableHeatingScroll(bool enabled) override { c.heatingChart->EnableScroll(enabled); }
    void ResetPanel() override;
    void UpdateCaption(bool connected) override;
    void ShowIdleActivity() override { ShowActivity(ActivityImage::Idle); }
    void CloseProgram() override;

    // CommandView
    void HideMotorButtons() override {
        c.start->hide();
        c.stop->hide();
        c.motorPicture->show();
    }
    void HideAlarmResetButton() override { c.alarmReset->hide(); }

    void ShowActivity(ActivityImage image) {
        c.activity->SetIcons(PanelImage(ActivityRole(image)));
        c.activity->SetState(1);
    }
    void Tick();
    void SelectPower(int k, int entry);
    void Connect();

    CCPL_QAV508Dlg* q;
    settings::SharedSettings& settings;
    platform::Prompt& prompt;
    QWidget* content;
    PanelLayout layout;
    // Initialised from layout, so it must stay declared after layout: members are built in
    // declaration order.
    const PanelControls& c;
    monitor::MeasureArray measures;
    monitor::ConnectionState state;
    monitor::LinkRegisterSource source;
    PanelDisplay display;
    archive::ArchivingDisplay archiving{
        display};  // the poller's alarms and journal pointer, also to the archive
    // Null until SetEventRecorder is called; every use checks it.
    archive::PanelRecorder* recorder = nullptr;
    // Declaration order matters here: poller, manager and commands are each constructed from
    // members declared above them.
    monitor::Poller poller;
    monitor::ConnectionManager manager;
    monitor::DeviceCommands commands;
    QTimer displayTimer;
    GoodReplyShare goodShare;
    // Set by CloseProgram and AllowClose; closeEvent accepts a close only when it is true.
    bool closeAllowed = false;
    bool fitted = false;  // the panel was scaled once
    QString feedState;
};

CCPL_QAV508Dlg::Impl::Impl(CCPL_QAV508Dlg* window, settings::SharedSettings& sharedSettings,
                           platform::Prompt& messages)
    : q(window),
      settings(sharedSettings),
      prompt(messages),
      content(new QWidget(window)),
      layout(*content),
      c(layout.Controls()),
      display(c, window, [this](int mode) { SetRelayModeImage(*c.relayMode, mode); }),
      poller({source, measures, c.alarmList->Marks(), archiving, state.link,
              [this] { return settings::Retries(settings.Snapshot()); }}),
      manager(
          *this, prompt, poller, measures, state,
          [this] { return monitor::ConnectionSettingsFrom(settings.Snapshot()); },
          [this] {
              return settings::CheckPassword(settings.Snapshot(), settings::PASSWORD_ON_CONNECT,
                                             PasswordAsker(prompt, q));
          },
          RunKeepingWindowAlive),
      commands(
          *this, prompt, state, poller,
          [this] {
              // Address and retries are read anew for each command, so a command goes to the
              // address set at that moment.
              const settings::_tagSTRUCT_SETTINGS s = settings.Snapshot();
              return monitor::DeviceCommands::Target{settings::DevAddress(s), settings::Retries(s)};
          },
          RunKeepingWindowAlive) {}

void CCPL_QAV508Dlg::Impl::UpdateCaption(bool connected) {
    const QString caption = PanelCaption(connected, CPL_VERSION_MAJOR, CPL_VERSION_MINOR,
                                         settings::DevAddress(settings.Snapshot()),
                                         static_cast<int>(state.firmwareVersion.load()), BuiltMaker().site);
    // A non-empty feed state follows the caption after " — "; SetFeedState calls this again
    // whenever that text changes.
    q->setWindowTitle(feedState.isEmpty() ? caption : caption + QStringLiteral(" — ") + feedState);
}

void CCPL_QAV508Dlg::Impl::ResetPanel() {
    display.ResetPanel(measures);
    // The rate is measured anew by every connection; the connection clock starts at connecting.
    c.rate->SetText(UnknownText());
    c.connectionTime->SetText(state.connected.load() ? ConnectionClockText(0) : UnknownText());
}

void CCPL_QAV508Dlg::Impl::CloseProgram() {
    // The flag is set first so that closeEvent accepts; the close is queued with a zero delay, so
    // it runs after the current call has returned.
    closeAllowed = true;
    QTimer::singleShot(0, q, [this] { q->close(); });
}

void CCPL_QAV508Dlg::Impl::Tick() {
    c.pcClock->SetText(PcClockText(QDateTime::currentDateTime()));
    if (state.connected.load()) {
        // connectedSeconds counts only ticks on which the link is not lost, so the connection
        // clock stands still during a loss.
        if (!state.lost.load()) {
            c.connectionTime->SetText(ConnectionClockText(++state.connectedSeconds));
        }
        QAV_LinkStats stats{};
        // The library's request and good-reply counters are fetched on each tick, and the share is
        // taken over the last ten seconds of them.
        DLL_GetLinkStats(&stats, sizeof stats);
        c.rate->SetText(RateText(state.link.rate.load()));
        c.replyShare->SetText(ReplyShareText(goodShare.Add(stats.requests, stats.goodReplies)));
        // At most one of linkLost and linkRestored is set on a tick, since restored needs a good
        // read and lost needs none.
        const WatchdogVerdict verdict = LinkWatchdogTick(state);
        if (verdict.linkLost) {
            // On a loss the recorder, if any, logs it first; then the display shows the loss and
            // the manager is told.
            if (recorder) {
                recorder->LinkLost();
            }
            display.ShowLinkLost(measures);
            manager.LinkLost();
        }
        if (verdict.linkRestored) {
            if (recorder) {
                recorder->LinkRecovered();
            }
            display.ShowLinkRestored();
            SetLinkStatus(QStringLiteral("Подключен"));
        }
        // Checked after the verdict, so the recovery text appears on the very tick the loss is
        // declared and is rewritten every second while it lasts.
        if (state.lost.load()) {
            const monitor::RecoveryStatus& r = state.recovery;
            SetLinkStatus(LostLinkText(r.running.load(), r.attempting.load(),
                                       r.nextAttemptMs.load() - monitor::SteadyNowMs()));
        }
        if (verdict.activity) {
            ShowActivity(*verdict.activity);
        }
    }
    // Emitted on every tick, connected or not.
    emit q->displayTick();
}

void CCPL_QAV508Dlg::Impl::SelectPower(int k, int entry) {
    display.SetPowerSelection(k, entry);
    // The display follows every selection, but the setting is written only for a real entry that
    // differs from the saved one; -1, an empty combo box, is never saved.
    if (entry < 0 || entry == settings::PowerView(settings.Snapshot(), k)) {
        return;
    }
    settings.Update([k, entry](settings::_tagSTRUCT_SETTINGS& s) { s.nPowerView[k] = entry; });
    settings.Save();  // a failed save of a selection is not worth a message
}

void CCPL_QAV508Dlg::Impl::Connect() {
    c.connect->setEnabled(false);
    // Cleared here as well as on falling counters, so that a connection whose counters did not go
    // back still starts an empty window.
    goodShare.Clear();
    c.replyShare->SetText(ReplyShareText(std::nullopt));
    manager.Press();
    c.connect->setEnabled(true);
    c.connect->setFocus();
}

CCPL_QAV508Dlg::CCPL_QAV508Dlg(settings::SharedSettings& settings, platform::Prompt& prompt, QWidget* parent)
    : QWidget(parent), d_(std::make_unique<Impl>(this, settings, prompt)) {
    const PanelControls& c = d_->c;
    setWindowIcon(ImageIcon(ImageRole::WindowIcon));

    // One snapshot serves the whole construction.
    const settings::_tagSTRUCT_SETTINGS s = settings.Snapshot();
    d_->UpdateCaption(false);
    setWindowFlag(Qt::WindowStaysOnTopHint, s.bTopMost != 0);
    InitialiseControls(*d_->content, c, s);
    // The panel's colour also around the scaled panel, where the window's shape differs from the panel's.
    setPalette(d_->content->palette());
    setAutoFillBackground(true);
    const QSize design = d_->layout.DesignSize();
    // The window cannot shrink below the design size scaled by kMinPanelScale.
    setMinimumSize(ScaledRect(QRect(QPoint(0, 0), design), kMinPanelScale).size());
    // Opens fitted to the screen's free area, less room for the window's frame and title.
    const QSize available = screen() != nullptr ? screen()->availableGeometry().size() : design;
    resize(FittedWindowSize(design, available, kWindowFrameAllowance));
    // Scales the layout to the new size and centres it; the fitted flag makes this first call
    // apply the scale even when it equals the layout's current one.
    FitContent();
    // state.connected is still false here, so the connection clock shows the unknown text.
    d_->ResetPanel();
    d_->ShowIdleActivity();
    c.pcClock->SetText(PcClockText(QDateTime::currentDateTime()));

    connect(c.connect, &QPushButton::clicked, this, [this] { d_->Connect(); });
    connect(c.start, &CIconButton::clicked, this, [this] { d_->commands.Start(); });
    connect(c.stop, &CIconButton::clicked, this, [this] { d_->commands.Stop(); });
    connect(c.alarmReset, &CIconButton::clicked, this, [this] { d_->commands.ResetAlarms(); });
    // These buttons only emit the window's signals; the code connected to those signals does the
    // work.
    connect(c.database, &QPushButton::clicked, this, &CCPL_QAV508Dlg::databaseRequested);
    connect(c.settings, &QPushButton::clicked, this, &CCPL_QAV508Dlg::settingsRequested);
    connect(c.parameters, &QPushButton::clicked, this, &CCPL_QAV508Dlg::parametersRequested);
    connect(c.journal, &QPushButton::clicked, this, &CCPL_QAV508Dlg::journalRequested);
    connect(c.about, &QPushButton::clicked, this, &CCPL_QAV508Dlg::aboutRequested);
    connect(c.exit, &QPushButton::clicked, this, &CCPL_QAV508Dlg::exitRequested);
    // The same Ctrl+J that the context menu shows, emitting eventsRequested.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_J), this), &QShortcut::activated, this,
            &CCPL_QAV508Dlg::eventsRequested);

    // The database dialog exists for the whole run, so its button is usable once the panel is up.
    c.database->setEnabled(true);
    // Each selector is set from the settings and applied before its signal is connected, so the
    // saved choice reaches the display without being written back.
    for (int k = 0; k < 3; ++k) {
        QComboBox* selector = c.powerSelector[static_cast<std::size_t>(k)];
        selector->setCurrentIndex(settings::PowerView(s, k));
        d_->SelectPower(k, selector->currentIndex());
        connect(selector, &QComboBox::currentIndexChanged, this,
                [this, k](int entry) { d_->SelectPower(k, entry); });
    }
    connect(&d_->displayTimer, &QTimer::timeout, this, [this] { d_->Tick(); });
    // The first tick comes a second later; the PC clock was already set above.
    d_->displayTimer.start(kDisplayPeriodMs);
}

CCPL_QAV508Dlg::~CCPL_QAV508Dlg() = default;

void CCPL_QAV508Dlg::Start() {
    // Only a value of exactly 1 connects at start.
    if (d_->settings.Snapshot().bAutoConnect == 1) {
        d_->Connect();
    }
}

const monitor::MeasureArray& CCPL_QAV508Dlg::Measures() const {
    return d_->measures;
}

const monitor::ConnectionState& CCPL_QAV508Dlg::Connection() const {
    return d_->state;
}

std::optional<uint16_t> CCPL_QAV508Dlg::RelayStatus() const {
    return d_->display.LastStatus();
}

void CCPL_QAV508Dlg::SetFeedState(const QString& text) {
    if (text != d_->feedState) {
        d_->feedState = text;
        d_->UpdateCaption(d_->state.connected.load());
    }
}

bool CCPL_QAV508Dlg::IsConnected() const {
    return d_->state.connected.load();
}

uint32_t CCPL_QAV508Dlg::FirmwareVersion() const {
    // 0 while disconnected, whatever firmware was read last.
    return IsConnected() ? d_->state.firmwareVersion.load() : 0;
}

void CCPL_QAV508Dlg::Disconnect() {
    // Reuses the Connect button's action, and only while connected.
    if (IsConnected()) {
        d_->Connect();
    }
}

void CCPL_QAV508Dlg::ApplySettings() {
    const settings::_tagSTRUCT_SETTINGS s = d_->settings.Snapshot();
    const bool topMost = s.bTopMost != 0;
    // Changing a window flag hides the window, so show() follows; the flag is changed only when it
    // differs from the setting.
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != topMost) {
        setWindowFlag(Qt::WindowStaysOnTopHint, topMost);
        show();
    }
    ShowBaud(*d_->c.baud, s);
}

JournalSubject CCPL_QAV508Dlg::JournalSubjectNow() {
    const settings::_tagSTRUCT_SETTINGS s = d_->settings.Snapshot();
    JournalSubject subject;
    subject.identity = d_->state.deviceIdentity.load();
    subject.firmware = d_->state.firmwareVersion.load();
    subject.address = settings::DevAddress(s);
    subject.retries = settings::Retries(s);
    // The list is held through QPointer, so the returned function yields no rows once the list
    // widget is gone. It takes columns 0, 2, 3 and 4 and the row data.
    subject.alarmRows = [list = QPointer<controls::CXListCtrl>(d_->c.alarmList)] {
        std::vector<PanelAlarmRow> rows;
        for (int row = 0; list != nullptr && row < list->rowCount(); ++row) {
            rows.push_back({list->ItemText(row, 0), list->ItemText(row, 2), list->ItemText(row, 3),
                            list->ItemText(row, 4), list->ItemData(row)});
        }
        return rows;
    };
    return subject;
}

QString CCPL_QAV508Dlg::ConnectedSerialPort() const {
    const monitor::ConnectionSettings& link = d_->manager.LinkSettings();
    // Empty when disconnected or on Modbus TCP.
    return IsConnected() && !link.IsTcp() ? link.port : QString();
}

void CCPL_QAV508Dlg::AllowClose() {
    d_->closeAllowed = true;
}

void CCPL_QAV508Dlg::SetEventRecorder(archive::PanelRecorder* recorder) {
    d_->recorder = recorder;
    d_->archiving.SetRecorder(recorder);
    monitor::ConnectionManager::Observer observer;
    // With a null recorder the observer handed to the manager has no callbacks.
    if (recorder) {
        observer.connected = [recorder](const monitor::ConnectionSettings& settings, uint32_t firmware) {
            recorder->Connected(settings, static_cast<int>(firmware));
        };
        observer.disconnected = [recorder] { recorder->Disconnected(); };
    }
    d_->manager.SetObserver(std::move(observer));
}

const PanelControls& CCPL_QAV508Dlg::Controls() const {
    return d_->c;
}

void CCPL_QAV508Dlg::closeEvent(QCloseEvent* event) {
    // An allowed close stops the display timer first; any other close is ignored and becomes
    // exitRequested.
    if (d_->closeAllowed) {
        d_->displayTimer.stop();
        event->accept();
        return;
    }
    event->ignore();
    emit exitRequested();
}

void CCPL_QAV508Dlg::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("Журнал событий"), QKeySequence(Qt::CTRL | Qt::Key_J), this,
                   &CCPL_QAV508Dlg::eventsRequested);
    menu.exec(event->globalPos());
}

void CCPL_QAV508Dlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitContent();
}

void CCPL_QAV508Dlg::FitContent() {
    PanelLayout& layout = d_->layout;
    const double scale = FitScale(layout.DesignSize(), size());
    // Rescaled only when the scale changes, except on the first call.
    if (scale != layout.Scale() || !d_->fitted) {
        layout.SetScale(scale);
        d_->fitted = true;
    }
    QWidget* content = d_->content;
    // Centred in the window, and never at negative coordinates when the content is larger than the
    // window.
    content->move(std::max(0, (width() - content->width()) / 2),
                  std::max(0, (height() - content->height()) / 2));
}

void CCPL_QAV508Dlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_F1:
            emit aboutRequested();
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            break;  // the panel is not closed or triggered by them
        default:
            QWidget::keyPressEvent(event);
    }
}

}  // namespace qav::panel
