// The main window: the relay's live state, the connect and command buttons, and the buttons that open the
// program's other windows (handled by the application shell through the signals below).
#pragma once

#include <QWidget>
#include <memory>
#include <optional>

#include "connection_state.h"
#include "journal_command.h"
#include "measure_array.h"
#include "panel_controls.h"
#include "prompt.h"
#include "shared_settings.h"

namespace qav::archive {
class PanelRecorder;
}

namespace qav::panel {

class CCPL_QAV508Dlg : public QWidget {
    Q_OBJECT

public:
    CCPL_QAV508Dlg(settings::SharedSettings& settings, platform::Prompt& prompt, QWidget* parent = nullptr);
    ~CCPL_QAV508Dlg() override;

    // Connects at once when the settings ask for it; call after the window is shown.
    void Start();
    bool IsConnected() const;
    // The connected relay's firmware version; 0 when none is connected.
    uint32_t FirmwareVersion() const;
    // Disconnects as the Connect button does while connected; nothing when idle.
    void Disconnect();
    // Takes "Поверх всех окон" and the baud-rate label from the settings again (after the settings dialog).
    void ApplySettings();
    // The connected relay and the alarm list, as the journal report takes them.
    JournalSubject JournalSubjectNow();
    // The serial port the open link runs on; empty when not connected or connected over Modbus TCP.
    QString ConnectedSerialPort() const;
    // Lets the next close request through (the shell's closing sequence has run).
    void AllowClose();
    // The event archive's recorder of the connection, the alarms and the journal (none: nothing recorded).
    // It must outlive the panel's connection.
    void SetEventRecorder(archive::PanelRecorder* recorder);

    // The panel's controls, for the shell and for tests.
    const PanelControls& Controls() const;
    // The live snapshot the poller keeps, for the recorder (its thread reads it under the array's lock).
    const monitor::MeasureArray& Measures() const;
    // The link as the connection and the display timer judge it, for the recorder.
    const monitor::ConnectionState& Connection() const;
    // Register 900 as the panel last showed it, for the plant's feed; empty before the first status read.
    std::optional<uint16_t> RelayStatus() const;
    // The publishing's state, shown after the window's caption; empty: none.
    void SetFeedState(const QString& text);

signals:
    void aboutRequested();
    void helpRequested();
    void settingsRequested();
    void parametersRequested();
    void databaseRequested();
    void journalRequested();
    // The window "Журнал событий": the panel's context menu or Ctrl+J.
    void eventsRequested();
    // "Выход" or the window's close box: the shell runs its closing sequence.
    void exitRequested();
    // Every display-timer tick (once a second), after the panel's own work.
    void displayTick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Scales the panel to the window, aspect kept, and centres it.
    void FitContent();

    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace qav::panel
