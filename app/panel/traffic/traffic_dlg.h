// CTrafficDlg: the Modbus traffic window of the debug mode. One line per trace report of the link, with the
// frame decoded beside its bytes, drained from the log every 100 ms; the oldest lines go beyond the log's
// capacity. Above the lines the link's quality figures; below them pause, "errors only", save and clear.
#pragma once

#include <QTimer>
#include <functional>
#include <optional>

#include "prompt.h"
#include "quiet_dialog.h"
#include "traffic_log.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qav::panel {

class CTrafficDlg : public CQuietDialog {
    Q_OBJECT
public:
    // Asks where to save the lines; an empty path cancels.
    using SavePathAsk = std::function<QString(QWidget* parent)>;

    // Traces the link from construction to destruction; only one such window may exist at a time. A failed
    // save is reported through `prompt` when one is given.
    explicit CTrafficDlg(std::size_t capacity = TrafficLog::kDefaultCapacity, QWidget* parent = nullptr,
                         platform::Prompt* prompt = nullptr, SavePathAsk askSavePath = {});
    ~CTrafficDlg() override;

    TrafficLog& Log() { return log_; }
    QPlainTextEdit* View() const { return view_; }
    QLabel* Figures() const { return figures_; }
    QPushButton* PauseButton() const { return pause_; }
    QCheckBox* ErrorsOnly() const { return errorsOnly_; }
    QPushButton* SaveButton() const { return save_; }
    QPushButton* ClearButton() const { return clear_; }

    // Shows what the log holds and the link's figures; the timer calls it. While paused the reports wait in
    // the log (the oldest go when it is full).
    void Refresh();
    // "Очистить".
    void Clear();
    // "Сохранить...": the lines shown, as a UTF-8 text file.
    void Save();

private:
    void Append(const std::vector<TrafficEntry>& entries, std::size_t dropped);

    TrafficLog log_;
    TrafficTap tap_;  // after the log: switched off before the log goes
    platform::Prompt* prompt_;
    SavePathAsk askSavePath_;
    QLabel* figures_;
    QPlainTextEdit* view_;
    QPushButton* pause_;
    QCheckBox* errorsOnly_;
    QPushButton* save_;
    QPushButton* clear_;
    QTimer timer_;
    bool following_ = true;                 // the view is at its last line
    std::optional<TrafficEntry> lastSent_;  // shown before a failure when only errors are shown
};

}  // namespace qav::panel
