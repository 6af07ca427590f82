// The database window's channel choice and chart: which quantities are charted, their maxima and colours,
// and the loaded day's alarms on the chart.
#include "c_data_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>

#include "QAV508DLL.h"
#include "c_color_rect.h"
#include "c_graph_mix.h"
#include "data_dlg_parts.h"
#include "qt_color.h"

namespace qav::database {

// Each channel's record row is its selector index minus one. "Нет" gives -1 (no quantity), and
// entry 3 gives row 2.
ChannelRows CDataDlg::Rows() const {
    ChannelRows rows{};
    for (std::size_t k = 0; k < rows.size(); ++k) {
        rows[k] = combos_[k]->currentIndex() - 1;
    }
    return rows;
}

// Shows or hides channel k from its check box and repaints. The maximum field is enabled only when
// the channel is checked and has a quantity. The choice is stored as 1 or 0.
void CDataDlg::ApplyCheckRule(int k) {
    const auto i = static_cast<std::size_t>(k);
    const bool on = checks_[i]->isChecked();
    chart_->ShowChannel(k, on);
    chart_->RefreshChart();
    maxEdits_[i]->setEnabled(on && combos_[i]->currentIndex() > 0);
    SaveSettings([k, on](settings::_tagSTRUCT_SETTINGS& s) { s.bChartChannelOn[k] = on ? 1 : 0; });
}

void CDataDlg::SetChannelShown(int k, bool shown) {
    checks_[static_cast<std::size_t>(k)]->setChecked(shown);
    ApplyCheckRule(k);
}

// Only the changed channel is rescaled. Choosing a quantity also checks its box, and the stored
// value is the selector index, not the record row.
void CDataDlg::SelectChannel(int k, int entry) {
    const auto i = static_cast<std::size_t>(k);
    combos_[i]->setCurrentIndex(entry);
    std::array<bool, kChartChannels> which{};
    which[i] = true;
    RescaleChannels(which);
    ReplotChart();
    checks_[i]->setChecked(true);
    ApplyCheckRule(k);
    SaveSettings([k, entry](settings::_tagSTRUCT_SETTINGS& s) { s.nChartChannel[k] = entry; });
}

// Rescaled channels lose any maximum the operator typed, so the scale computed from the records
// replaces it. Fields and chart are then updated from scales_.
void CDataDlg::RescaleChannels(const std::array<bool, kChartChannels>& which) {
    for (std::size_t k = 0; k < which.size(); ++k) {
        if (which[k]) {
            operatorSet_[k] = false;
        }
    }
    database::RescaleChannels(records_, Rows(), which, scales_);
    ShowMaxima();
    GiveChartScales();
}

// Maxima, minima and divisors all follow the current choice in Rows(), and the names are refreshed
// along with them.
void CDataDlg::GiveChartScales() {
    chart_->SetMaxima(scales_.maximum);
    chart_->SetMinima(scales_.minimum);
    chart_->SetDivisors(ChannelDivisors(Rows()));
    GiveChartNames();
}

void CDataDlg::GiveChartNames() {
    std::array<QString, kChartChannels> names;
    const ChannelRows rows = Rows();
    for (std::size_t k = 0; k < names.size(); ++k) {
        names[k] = rows[k] >= 0 ? ChannelLegendText(rows[k]) : QString();
        // The closed box may cut its entry; the tip shows it whole.
        combos_[k]->setToolTip(rows[k] >= 0 ? combos_[k]->currentText() : QString());
    }
    chart_->SetChannelNames(names);
}

void CDataDlg::ShowMaxima() {
    writingControls_ = true;
    for (std::size_t k = 0; k < maxEdits_.size(); ++k) {
        // Seven significant digits: a maximum of 1234.5678 shows as 1234.568.
        maxEdits_[k]->setText(QString::number(static_cast<double>(scales_.displayed[k]), 'g', 7));
        // An operator's own maximum stands out on the orange of the highlight brush.
        maxEdits_[k]->setStyleSheet(operatorSet_[k] ? QStringLiteral("background-color: rgb(255, 120, 45);")
                                                    : QString());
    }
    writingControls_ = false;
}

// An empty field is written back as "0" and read as 0. Every chosen channel's raw maximum is then
// recomputed as divisor times shown maximum: divisor 10 and 2.5 give 25. The group rule and replot
// run only if channel k has a quantity.
void CDataDlg::SetOperatorMaximum(int k, const QString& text) {
    const auto i = static_cast<std::size_t>(k);
    if (text.isEmpty()) {
        maxEdits_[i]->setText(QStringLiteral("0"));
    }
    bool ok = false;
    const float typed = maxEdits_[i]->text().toFloat(&ok);
    if (!ok) {
        return;  // not a number: the previous maximum stays
    }
    scales_.displayed[i] = typed;
    const ChannelRows rows = Rows();
    const std::array<int32_t, kChartChannels> divisors = ChannelDivisors(rows);
    for (std::size_t c = 0; c < rows.size(); ++c) {
        if (rows[c] >= 0) {
            scales_.maximum[c] = static_cast<int32_t>(static_cast<float>(divisors[c]) * scales_.displayed[c]);
        }
    }
    operatorSet_[i] = rows[i] >= 0;
    if (rows[i] >= 0) {
        EqualizeGroupMaxima(rows, scales_.maximum);
        chart_->SetMaxima(scales_.maximum);
        ReplotChart();
        chart_->RefreshChart();
    }
    maxEdits_[i]->setStyleSheet(operatorSet_[i] ? QStringLiteral("background-color: rgb(255, 120, 45);")
                                                : QString());
}

void CDataDlg::ChooseChannelColor(int k) {
    const auto i = static_cast<std::size_t>(k);
    // A cancelled colour choice returns nothing, and colour, chart and settings stay as they were.
    const std::optional<QColor> chosen = services_.chooseColor(this, swatches_[i]->Color());
    if (!chosen) {
        return;
    }
    swatches_[i]->SetColor(*chosen);
    chart_->SetChannelColor(k, *chosen, false);
    ReplotChart();
    chart_->RefreshChart();
    const controls::ColorRef ref = controls::ToColorRef(*chosen);
    SaveSettings([k, ref](settings::_tagSTRUCT_SETTINGS& s) { s.nChartColor[k] = ref; });
}

// The curves are always cleared, so with no day loaded the chart stays empty.
void CDataDlg::ReplotChart() {
    chart_->ClearChannelLayers();
    if (records_.empty()) {
        return;
    }
    const ChannelRows rows = Rows();
    std::array<QColor, kChartChannels> colors;
    for (std::size_t k = 0; k < colors.size(); ++k) {
        colors[k] = swatches_[k]->Color();
    }
    for (std::size_t r = 0; r < records_.size(); ++r) {
        const _tagSTRUCT_DATA& record = records_[r];
        const int t = SecondsOfDay(record);
        // The first record and any record with nLink 0 plot no point. They only move the pens to
        // their time, so no line joins across the gap.
        if (r == 0 || record.nLink == 0) {
            chart_->ResetPens(t);  // the link was down: the curves restart from the bottom
            continue;
        }
        for (int k = 0; k < kChartChannels; ++k) {
            const int row = rows[static_cast<std::size_t>(k)];
            if (row >= 0) {
                chart_->PlotPoint(k, ChartedValue(row, record.nValue[row]), t,
                                  colors[static_cast<std::size_t>(k)]);
            }
        }
    }
}

// The table is rebuilt from the loaded records. Each row holds the alarm's description, short name
// and time, with the alarm number as row data, and the same events are marked on the chart.
void CDataDlg::FillAlarmHistory() {
    alarmList_->setRowCount(0);
    const std::vector<AlarmEvent> events = AlarmHistory(records_);
    for (const AlarmEvent& e : events) {
        const _tagSTRUCT_ERR_INFO& info = dll_nErrInfo[e.alarm];
        AddDataRow(alarmList_, alarmList_->rowCount(),
                   {QString::fromUtf16(info.szDescription), QString::fromUtf16(info.szShortName),
                    AlarmTimeText(e.seconds)},
                   e.alarm);
    }
    chart_->SetAlarmMarks(events);
}

// The time in column 2 is parsed back into hours, minutes and seconds. The chart is replotted only
// when CenterOnTime reports that it moved.
void CDataDlg::CenterOnAlarm(int row) {
    const QTableWidgetItem* item = alarmList_->item(row, 2);
    const std::optional<std::array<int, 3>> hms =
        item != nullptr ? ParseAlarmTime(item->text()) : std::nullopt;
    if (hms && chart_->CenterOnTime((*hms)[0], (*hms)[1], (*hms)[2])) {
        ReplotChart();
        chart_->RefreshChart();
    }
}

}  // namespace qav::database
