// CDataDlg: the database window. It controls the recorder, lists the recorded days, loads one, charts up to
// five of its quantities, lists the alarms of that day, deletes days and exports one to a spreadsheet. It
// exists, hidden, for the whole run of the main window because it owns the recorder.
#pragma once

#include <QColor>
#include <QDialog>
#include <QTimer>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "damaged_days.h"
#include "db_file.h"
#include "export_save_dialog.h"
#include "history_rules.h"
#include "prompt.h"
#include "recorder.h"
#include "shared_settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QTableWidget;

namespace qav::controls {
class CIconButton;
}

namespace qav::database {

class CGraphMix;
class CColorRect;

// What the window asks of the desktop; tests put their own in place.
struct DataDlgServices {
    // The save dialog for an export, proposing `name` in the database folder: the file, with its suffix, and
    // the format; an empty path when cancelled.
    std::function<ExportTarget(QWidget* owner, const QString& name)> askSavePath;
    // The colour chooser; nothing when cancelled.
    std::function<std::optional<QColor>(QWidget* owner, QColor initial)> chooseColor;
    // Opens a file with the desktop's application for it.
    std::function<void(const QString& path)> openFile;
    // Runs `work` off the user-interface thread while the windows go on painting; returns when it is done.
    std::function<void(const std::function<void()>& work)> runAlive;
};
// The desktop's dialogs and file opening, and `runAlive`.
DataDlgServices DesktopDataDlgServices(std::function<void(const std::function<void()>&)> runAlive);

class CDataDlg : public QDialog, private RecorderView {
    Q_OBJECT
public:
    static constexpr int IDT_DBLIST_REFRESH = 554678;
    static constexpr int kListRefreshMs = 5000;

    // `folder` is the database folder; `snapshot` fills a record from the live state; `clock` is the
    // recorder's (the machine's local time in the program).
    CDataDlg(settings::SharedSettings& settings, platform::Prompt& prompt, std::filesystem::path folder,
             std::function<void(_tagSTRUCT_DATA&)> snapshot, DataDlgServices services,
             std::function<LocalMoment()> clock = SystemClock, QWidget* parent = nullptr);
    ~CDataDlg() override;

    Recorder& RecorderState() { return *recorder_; }
    // Starts the recorder's thread, asking "Повторить?" while it cannot be created; false when given up.
    bool StartRecorderThread();
    // The main window closes: the recorder ends and is waited for, the window staying live meanwhile.
    void EndRecorder();

    // The operator's commands, as the buttons and menus give them.
    void RefreshDbList();
    void LoadDbFile(int row);
    void DeleteSelected();
    void DeleteAll();
    void ExportSelected();
    void OnRecord();
    void OnPause();
    void OnStop();
    void SelectChannel(int k, int entry);
    void SetChannelShown(int k, bool shown);
    void SetOperatorMaximum(int k, const QString& text);
    void ChooseChannelColor(int k);
    void CenterOnAlarm(int row);
    // The interval and "Макс:" edits when the operator leaves them: a text that is not a number goes back to
    // the stored value, and the operator is told.
    void CheckIntervalText();
    void CheckMaximumText(int k);
    // While the recorder writes the loaded day, the list and the chart take what it added.
    void FollowRecordedDay();

    // The controls, for tests.
    CGraphMix* Chart() const { return chart_; }
    QTableWidget* FileList() const { return fileList_; }
    QTableWidget* AlarmList() const { return alarmList_; }
    QLineEdit* MaxEdit(int k) const { return maxEdits_[static_cast<std::size_t>(k)]; }
    QLineEdit* IntervalEdit() const { return interval_; }
    QPushButton* ExportButton() const { return export_; }
    QPushButton* DeleteButton() const { return delete_; }
    controls::CIconButton* RecordButton(int i) const { return recordButtons_[static_cast<std::size_t>(i)]; }
    const DbRecords& Records() const { return records_; }
    bool OperatorSet(int k) const { return operatorSet_[static_cast<std::size_t>(k)]; }
    bool ListRefreshArmed() const { return listRefresh_.isActive(); }
    QComboBox* ChannelSelector(int k) const { return combos_[static_cast<std::size_t>(k)]; }

signals:
    // Damaged files were found in the folder (each told once): for the tray, which tells without waiting.
    void damagedDaysFound(const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void UpdateRecordButtons() override;
    void ArmListRefresh() override;
    // The loaded day read again, the view and the operator's maxima kept.
    void ReloadDay();
    void ShowNotice(const platform::PromptRequest& box) override;

    void Build();
    void ApplySettings();
    void ApplyCheckRule(int k);
    void RescaleChannels(const std::array<bool, kChartChannels>& which);
    void ShowMaxima();
    void GiveChartScales();
    void ReplotChart();
    void GiveChartNames();
    void FillAlarmHistory();
    void UpdateFileButtons();
    void FileListMenu(const QPoint& at);
    void SaveSettings(const std::function<void(settings::_tagSTRUCT_SETTINGS&)>& change);
    ChannelRows Rows() const;
    QString SelectedName() const;
    // Deletes a listed day's file; false when it cannot go.
    bool RemoveDay(const QString& name);
    // One question for the damaged files not asked about yet.
    void AskAboutDamagedDays();
    void WaitRecorderIdle();

    settings::SharedSettings& settings_;
    platform::Prompt& prompt_;
    std::filesystem::path folder_;
    DataDlgServices services_;
    DbRecords records_;
    std::vector<DbListProblem> problems_;  // the damaged files of the last listing
    DamagedDays damaged_;
    ChannelScales scales_;
    std::array<bool, kChartChannels> operatorSet_{};
    bool writingControls_ = false;
    QTimer listRefresh_;
    QTimer dayRefresh_;
    QString loadedName_;  // the day shown

    CGraphMix* chart_ = nullptr;
    QTableWidget* fileList_ = nullptr;
    QTableWidget* alarmList_ = nullptr;
    QPushButton* export_ = nullptr;
    QPushButton* delete_ = nullptr;
    std::array<controls::CIconButton*, 3> recordButtons_{};
    std::array<QCheckBox*, kChartChannels> checks_{};
    std::array<QComboBox*, kChartChannels> combos_{};
    std::array<QLineEdit*, kChartChannels> maxEdits_{};
    std::array<CColorRect*, kChartChannels> swatches_{};
    QSlider* lineWidth_ = nullptr;
    QCheckBox* autoRecord_ = nullptr;
    QLineEdit* interval_ = nullptr;
    QLineEdit* refresh_ = nullptr;

    // Last: ended and joined first when the window goes, while everything it calls still exists.
    std::unique_ptr<Recorder> recorder_;
};

}  // namespace qav::database
