// The start-up sequence and the main panel's run.
#include "cpl_qav508_app.h"

#include <QApplication>
#include <QPushButton>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "autostart.h"
#include "c_data_dlg.h"
#include "c_event_log_dlg.h"
#include "closing_sequence.h"
#include "command_line.h"
#include "cx_list_ctrl.h"
#include "initial_dlg.h"
#include "live_wait.h"
#include "main_panel_dlg.h"
#include "panel_publishing.h"
#include "panel_recorder.h"
#include "param_editor_host.h"
#include "password_ask.h"
#include "program_archive.h"
#include "program_folders.h"
#include "program_root.h"
#include "qt_file_chooser.h"
#include "settings_start.h"
#include "settings_use.h"
#include "shared_settings.h"
#include "shell_commands.h"
#include "single_instance.h"
#include "traffic_dlg.h"
#include "tray_icon.h"

namespace qav::panel {

CCPL_QAV508App::CCPL_QAV508App(platform::Prompt& prompt) : prompt_(prompt) {}

int CCPL_QAV508App::Run(const QStringList& arguments) {
    const CommandLine commandLine = ParseCommandLine(arguments);
    if (commandLine.showUsage) {
        prompt_.Ask(UsageBox());
        return kExitUsage;
    }
    debug_ = commandLine.debug;

    const std::filesystem::path root = platform::ProgramRoot();
    CreateProgramFolders(root);  // a failure is reported by the splash, which tries again

    // Held until Run returns. A lock file that cannot be opened at all does not stop the program: it says
    // nothing about another copy.
    const InstanceLocks locks(UserInstanceLockPath(std::getenv("XDG_RUNTIME_DIR"), "/tmp"), root,
                              !commandLine.copiesAllowed);
    if (!commandLine.copiesAllowed && locks.State() == SingleInstanceLock::Result::HeldByOther) {
        prompt_.Ask(SecondCopyBox());
        return kExitRefused;
    }

    settings::SharedSettings settings(root / platform::kProfileFileName);
    settings::LoadSettingsAtStart(settings, prompt_, std::chrono::system_clock::now());
    ApplyAutostart(settings.Snapshot().bAutoStart != 0, prompt_);

    CInitialDlg splash(prompt_, root);
    if (!splash.Run()) {
        return kExitRefused;
    }
    if (!settings::CheckPassword(settings.Snapshot(), settings::PASSWORD_ON_START,
                                 PasswordAsker(prompt_, nullptr))) {
        return kExitRefused;
    }
    return RunPanel(settings, root);
}

int CCPL_QAV508App::RunPanel(settings::SharedSettings& settings, const std::filesystem::path& root) {
    // The event archive outlives the panel, whose disconnect at the end it records.
    archive::PanelRecorder events(
        archive::OpenProgramArchive(archive::EventSource::Panel, [this](const QString& text) {
            // Told on the archive's thread; shown on the window's.
            QMetaObject::invokeMethod(
                qApp,
                [this, text] {
                    prompt_.Ask({text, QStringLiteral("КАВ-510"), platform::PromptIcon::Warning});
                },
                Qt::QueuedConnection);
        }));
    CCPL_QAV508Dlg panel(settings, prompt_);
    panel.SetEventRecorder(&events);
    ShellHooks hooks;
    hooks.journalSubject = [&panel, &root] {
        JournalSubject subject = panel.JournalSubjectNow();
        subject.archiveFile = archive::ArchivePath(root);
        return subject;
    };
    hooks.connectedPort = [&panel] { return panel.ConnectedSerialPort(); };
    ShellCommands commands(settings, prompt_, PasswordAsker(prompt_, &panel), &panel, std::move(hooks));
    CTrayIcon tray(ProgramTrayImages(), &panel);
    // The database window lives, hidden, as long as the panel: it owns the recorder, which copies the panel's
    // live state.
    database::CDataDlg data(
        settings, prompt_, DatabaseFolder(root),
        database::MonitorSnapshot(panel.Measures(), panel.Controls().alarmList->Marks(), panel.Connection()),
        database::DesktopDataDlgServices([](const std::function<void()>& work) {
            RunKeepingWindowAlive([&work] {
                work();
                return 0;
            });
        }));
    // From the button the window is shown whether or not the recorder could be started; given up there, the
    // button is disabled.
    commands.SetDatabaseOpener([&panel, &data] {
        if (!data.RecorderState().ThreadRunning() && !data.StartRecorderThread()) {
            panel.Controls().database->setEnabled(false);
        }
        data.showNormal();
        data.raise();
        data.activateWindow();
    });
    params::ParamEditorHost parameters(
        [&panel] { return panel.FirmwareVersion(); },
        [&settings] {
            const auto s = settings.Snapshot();
            return params::RelayTarget{settings::DevAddress(s), settings::Retries(s)};
        },
        prompt_, &panel);
    commands.SetParametersOpener([&parameters] { parameters.Open(); });
    params::QtFileChooser eventFiles(&panel);
    archive::CEventLogDlg eventLog(archive::ArchivePath(root), prompt_, eventFiles, &panel);
    const auto showEventLog = [&eventLog] {
        eventLog.showNormal();
        eventLog.raise();
        eventLog.activateWindow();
    };
    QObject::connect(&panel, &CCPL_QAV508Dlg::eventsRequested, &eventLog, showEventLog);
    QObject::connect(&tray, &CTrayIcon::eventsRequested, &eventLog, showEventLog);

    // "-debug": the Modbus traffic window beside the panel. It traces the link from its creation until its
    // destruction, which comes before the panel's and the tray's.
    std::unique_ptr<CTrafficDlg> traffic;
    if (debug_) {
        traffic = std::make_unique<CTrafficDlg>(TrafficLog::kDefaultCapacity, nullptr, &prompt_);
    }

    QObject::connect(&panel, &CCPL_QAV508Dlg::aboutRequested, &commands, &ShellCommands::About);
    QObject::connect(&panel, &CCPL_QAV508Dlg::helpRequested, &commands, &ShellCommands::Help);
    QObject::connect(&panel, &CCPL_QAV508Dlg::settingsRequested, &commands, &ShellCommands::Settings);
    QObject::connect(&panel, &CCPL_QAV508Dlg::parametersRequested, &commands, &ShellCommands::Parameters);
    QObject::connect(&panel, &CCPL_QAV508Dlg::databaseRequested, &commands, &ShellCommands::Database);
    QObject::connect(&panel, &CCPL_QAV508Dlg::journalRequested, &commands, &ShellCommands::Journal);
    QObject::connect(&tray, &CTrayIcon::helpRequested, &commands, &ShellCommands::Help);
    QObject::connect(&tray, &CTrayIcon::databaseRequested, &commands, &ShellCommands::Database);
    QObject::connect(&tray, &CTrayIcon::parametersRequested, &commands, &ShellCommands::Parameters);
    QObject::connect(&tray, &CTrayIcon::settingsRequested, &commands, &ShellCommands::Settings);
    QObject::connect(&tray, &CTrayIcon::aboutRequested, &commands, &ShellCommands::About);
    QObject::connect(&commands, &ShellCommands::settingsClosed, &panel, &CCPL_QAV508Dlg::ApplySettings);

    QObject::connect(&data, &database::CDataDlg::damagedDaysFound, &tray, &CTrayIcon::Tell);
    const std::unique_ptr<QObject> publishing = StartPanelPublishing(panel, settings, &events.Archive());
    QObject::connect(&panel, &CCPL_QAV508Dlg::displayTick, &tray, [&tray, &data] {
        const database::Recorder& recorder = data.RecorderState();
        tray.Update(
            RecorderActivity{recorder.ThreadRunning(), (recorder.State() & database::RECORD_PAUSE) != 0,
                             (recorder.State() & database::RECORD_ON) != 0, recorder.WriteFailureReported()});
    });

    // Queued: the request may come from inside the panel's close event, which must return first.
    QObject::connect(
        &panel, &CCPL_QAV508Dlg::exitRequested, &panel,
        [this, &panel, &tray, &data] {
            const ClosingSteps steps{[&data] { data.EndRecorder(); },
                                     [&panel] { return panel.IsConnected(); },
                                     [&panel] { panel.Disconnect(); }};
            if (RunClosingSequence(steps, prompt_) == ClosingDecision::KeepRunning) {
                return;
            }
            tray.Remove();
            panel.AllowClose();
            panel.close();
            QCoreApplication::exit(kExitNormal);
        },
        Qt::QueuedConnection);

    panel.show();
    if (traffic != nullptr) {
        // Shown after the panel, so that it opens in front of it.
        traffic->show();
        traffic->raise();
        traffic->activateWindow();
    }
    panel.Start();
    data.StartRecorderThread();  // given up at start-up, the button stays enabled and tries again
    return QApplication::exec();
}

}  // namespace qav::panel
