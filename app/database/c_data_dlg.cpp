// The database window: its making, its settings and its closing; its parts are in c_data_dlg_*.cpp.
#include "c_data_dlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSlider>
#include <QUrl>
#include <algorithm>
#include <cstring>

#include "c_color_rect.h"
#include "c_graph_mix.h"
#include "data_dlg_parts.h"
#include "export_save_dialog.h"
#include "history_icons.h"
#include "qt_color.h"
#include "settings_use.h"

namespace qav::database {

// The desktop versions use Qt's dialogs. The colour chooser returns an invalid colour on cancel,
// which becomes nothing.
DataDlgServices DesktopDataDlgServices(std::function<void(const std::function<void()>&)> runAlive) {
    DataDlgServices s;
    s.runAlive = std::move(runAlive);
    s.askSavePath = AskExportTarget;
    s.chooseColor = [](QWidget* owner, QColor initial) -> std::optional<QColor> {
        const QColor chosen = QColorDialog::getColor(initial, owner);
        return chosen.isValid() ? std::optional<QColor>(chosen) : std::nullopt;
    };
    s.openFile = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    return s;
}

// Order matters: the timers and the recorder come first, then the theme. Build creates the
// controls that ApplySettings, UpdateRecordButtons and RefreshDbList then use.
CDataDlg::CDataDlg(settings::SharedSettings& settings, platform::Prompt& prompt, std::filesystem::path folder,
                   std::function<void(_tagSTRUCT_DATA&)> snapshot, DataDlgServices services,
                   std::function<LocalMoment()> clock, QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      prompt_(prompt),
      folder_(std::move(folder)),
      services_(std::move(services)) {
    setWindowTitle(DataDlgCaption());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // The list refresh is single-shot, so each refresh has to be armed again.
    listRefresh_.setSingleShot(true);
    listRefresh_.setInterval(kListRefreshMs);
    connect(&listRefresh_, &QTimer::timeout, this, &CDataDlg::RefreshDbList);
    // The recorded day grows at the refresh interval of the settings.
    dayRefresh_.setInterval(settings::RefreshIntervalSeconds(settings_.Snapshot()) * 1000);
    connect(&dayRefresh_, &QTimer::timeout, this, &CDataDlg::FollowRecordedDay);
    dayRefresh_.start();
    // The lambdas read the settings at each call, so later changes to the record interval or
    // auto-record reach the recorder without recreating it. The window itself is passed as its
    // RecorderView.
    recorder_ = std::make_unique<Recorder>(RecorderDeps{
        folder_, std::move(clock), [this] { return settings_.Snapshot().nRecordInterval; },
        [this] { return settings_.Snapshot().bAutoRecord != 0; }, std::move(snapshot), prompt_, *this});
    const settings::_tagSTRUCT_SETTINGS s = settings_.Snapshot();
    // Only theme 1 replaces the palette with the stored background and text colours.
    if (s.nTheme == 1) {
        QPalette theme = palette();
        const QColor back = controls::FromColorRef(s.nColorBack);
        theme.setColor(QPalette::Window, back);
        controls::SetThemedText(theme, QPalette::WindowText, controls::FromColorRef(s.nColorText), back);
        setPalette(theme);
    }
    setWindowIcon(HistoryIconImage(HistoryIcon::WholeDay).icon);
    Build();
    ApplySettings();
    UpdateRecordButtons();
    RefreshDbList();
}

CDataDlg::~CDataDlg() = default;

void CDataDlg::ApplySettings() {
    const settings::_tagSTRUCT_SETTINGS s = settings_.Snapshot();
    // While the flag is set, any SaveSettings call returns at once, so filling the controls writes
    // nothing back.
    writingControls_ = true;
    // The stored width is kept within 1 to 5: a stored 9 shows as 5.
    lineWidth_->setValue(std::clamp(s.nLineWidth, 1, 5));
    chart_->SetLineWidth(lineWidth_->value());
    interval_->setText(QString::number(s.nRecordInterval));
    refresh_->setText(QString::number(s.nRefreshInterval));
    autoRecord_->setChecked(s.bAutoRecord != 0);
    for (int k = 0; k < kChartChannels; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const QColor color = controls::FromColorRef(s.nChartColor[i]);
        swatches_[i]->SetColor(color);
        chart_->SetChannelColor(k, color, false);
        // The stored channel index is kept within 0 to kValueCount.
        combos_[i]->setCurrentIndex(std::clamp(s.nChartChannel[i], 0, kValueCount));
        checks_[i]->setChecked(s.bChartChannelOn[i] != 0);
    }
    writingControls_ = false;
    // Runs after the flag is cleared, so these steps may save.
    GiveChartScales();
    for (int k = 0; k < kChartChannels; ++k) {
        ApplyCheckRule(k);
    }
    ShowMaxima();
}

void CDataDlg::SaveSettings(const std::function<void(settings::_tagSTRUCT_SETTINGS&)>& change) {
    if (writingControls_) {
        return;
    }
    const settings::_tagSTRUCT_SETTINGS before = settings_.Snapshot();
    settings_.Update(change);
    const settings::_tagSTRUCT_SETTINGS after = settings_.Snapshot();
    // The file is written only when the snapshot's bytes changed: choosing the same colour again
    // writes nothing.
    if (std::memcmp(&before, &after, sizeof before) != 0) {
        settings_.Save();
    }
}

void CDataDlg::closeEvent(QCloseEvent* event) {
    // Closing only hides the window; it must live on because it owns the recorder.
    event->ignore();
    hide();
}

void CDataDlg::keyPressEvent(QKeyEvent* event) {
    // Return, Enter and Escape are swallowed, so QDialog's default buttons and Escape handling
    // never close the window.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace qav::database
