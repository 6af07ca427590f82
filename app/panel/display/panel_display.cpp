/*
 * Writes the monitor's decoded values into the panel's controls, and resets those controls to
 * their unknown texts. Values and indicator states go straight to the controls from the poller's
 * thread. Visibility and relay-mode changes are queued to the user-interface thread through
 * BeforeNextReset, which drops a change once ResetPanel has raised the reset counter. Both threads
 * change the last-alarm line, always under its mutex. The last status word sits in an atomic, with
 * -1 meaning none. ResetPanel runs on the user-interface thread and also clears the measure
 * snapshot it is given.
 */
#include "panel_display.h"

#include <QComboBox>
#include <QDateTime>
#include <vector>

#include "QAV508DLL.h"
#include "c_icon_button.h"
#include "cx_label.h"
#include "cx_led.h"
#include "cx_list_ctrl.h"
#include "cx_progress_ctrl.h"
#include "heating_chart.h"
#include "panel_texts.h"
#include "ui_thread.h"

namespace qav::panel {

namespace {

// High colours of the phase-current bars: yellow once a rated current is known, red without one.
constexpr controls::ColorRef kRed = 0x0000FF;
constexpr controls::ColorRef kYellow = 0x00FFFF;
// Passed to setRelayMode_ at reset. A mode read from the status word is two bits, 0 to 3, so it
// can never equal this value.
constexpr int kModeUnavailable = 4;
// The number of the lost-link alarm row. The row carries this number as its data, so
// ShowLinkRestored can delete it by the number.
constexpr int kLinkLostAlarm = 38;

// Status word bits that light the indicators.
constexpr uint16_t kMotorRelayBit = 0x02;
constexpr uint16_t kFunctionalRelayBit = 0x04;
constexpr uint16_t kAutoRecloseBit = 0x08;
constexpr uint16_t kRmkupBit = 0x40;
constexpr uint16_t kExternalInputBit = 0x100;

// Gives 1 or 0 for an indicator's state; any set bit of `bit` in `status` counts as on.
int On(uint16_t status, uint16_t bit) {
    return (status & bit) != 0 ? 1 : 0;
}

QString Number(int32_t value) {
    return QString::number(value);
}

}  // namespace

PanelDisplay::PanelDisplay(const PanelControls& controls, QObject* context,
                           std::function<void(int)> setRelayMode)
    : c_(controls), context_(context), setRelayMode_(std::move(setRelayMode)) {
    // Every selector starts at -1 until the user-interface thread reports a selection. The atomics
    // let the poller's thread read a selection while that thread writes it.
    for (std::size_t k = 0; k < selection_.size(); ++k) {
        selection_[k].store(-1);
    }
}

void PanelDisplay::SetPowerSelection(int k, int entry) {
    // Selector numbers outside 0 to 2 are ignored, so nothing is written past the array.
    if (k >= 0 && k < 3) {
        selection_[static_cast<std::size_t>(k)].store(entry);
    }
}

template <class F>
void PanelDisplay::BeforeNextReset(F&& f) {
    // The reset count is captured when the task is queued. ResetPanel increments it, so a task
    // queued before a reset but run after it sees a different count and does nothing.
    controls::OnUiThread(context_, [this, reset = resets_.load(), f = std::forward<F>(f)] {
        if (reset == resets_.load()) {
            f();
        }
    });
}

void PanelDisplay::SetVisible(QWidget* widget, bool visible) {
    BeforeNextReset([widget, visible] {
        // isVisibleTo(parent) reads the widget's own shown or hidden state even while the window
        // is hidden. A call that asks for the current state therefore changes nothing.
        if (widget->isVisibleTo(widget->parentWidget()) != visible) {
            widget->setVisible(visible);
        }
    });
}

void PanelDisplay::ShowCurrents(const monitor::CurrentValues& v) {
    // Each phase's label and bar get the same stored value; the bar's range and marks come from
    // ShowRatedCurrent.
    for (std::size_t i = 0; i < 3; ++i) {
        c_.phaseCurrent[i]->SetText(AmpsText(v.phase[i]));
        c_.phaseCurrentBar[i]->SetPos(v.phase[i]);
    }
    c_.positiveCurrent->SetText(AmpsText(v.positive));
    c_.positiveCurrentBar->SetPos(v.positive);
    c_.zeroCurrent->SetText(AmpsText(v.zero));
    c_.zeroCurrentBar->SetPos(v.zero);
    c_.negativeCurrent->SetText(AmpsText(v.negative));
    c_.negativeCurrentBar->SetPos(v.negative);
}

void PanelDisplay::ShowVoltages(const monitor::VoltageValues& v) {
    for (std::size_t i = 0; i < 3; ++i) {
        c_.phaseVoltage[i]->SetText(VoltsText(v.phase[i]));
        c_.phaseVoltageBar[i]->SetPos(v.phase[i]);
        c_.lineVoltage[i]->SetText(VoltsText(v.line[i]));
        c_.lineVoltageBar[i]->SetPos(v.line[i]);
    }
    c_.positiveVoltage->SetText(VoltsText(v.positive));
    c_.negativeVoltage->SetText(VoltsText(v.negative));
    c_.negativeVoltageBar->SetPos(v.negative);
    c_.zeroVoltage->SetText(VoltsText(v.zero));
}

void PanelDisplay::ShowPowers(const monitor::PowerValues& v) {
    for (std::size_t k = 0; k < 3; ++k) {
        // ShowPowers and ShowEnergies write the same three value labels. Each one leaves a label
        // as it is when its text function returns nothing for that selector's entry, so the entry
        // decides which of the two calls fills the label.
        if (const auto text = PowerEntryText(selection_[k].load(), v)) {
            c_.powerValue[k]->SetText(*text);
        }
    }
}

void PanelDisplay::ShowEnergies(const monitor::EnergyValues& v) {
    for (std::size_t k = 0; k < 3; ++k) {
        if (const auto text = EnergyEntryText(selection_[k].load(), v)) {
            c_.powerValue[k]->SetText(*text);
        }
    }
}

void PanelDisplay::ShowBalance(int32_t unbalance, int32_t cyclesPerMinute) {
    c_.unbalance->SetText(Number(unbalance));
    c_.cycles->SetText(Number(cyclesPerMinute));
}

void PanelDisplay::ShowRelayClock(const monitor::RelayClock& clock) {
    c_.relayClock->SetText(RelayClockText(clock));
}

void PanelDisplay::ShowAverages(const monitor::AverageValues& v) {
    c_.startingCurrent->SetText(AmpsText(v.startingCurrent));
    c_.overloadCurrent->SetText(AmpsText(v.overloadCurrent));
    c_.startTime->SetText(SecondsText(v.startTime));
}

void PanelDisplay::ShowTimes(const monitor::TimeValues& v) {
    c_.insulation->SetText(TenthsText(v.insulation, QStringLiteral("МОм")));
    c_.frequency->SetText(TenthsText(v.frequency, QStringLiteral("Гц")));
    c_.untilReclose->SetText(UntilRecloseText(v.untilReclose));
    c_.untilRecloseBar->SetPos(UntilReclosePosition(v.untilReclose));
    c_.beforeOverloadTrip->SetText(BeforeOverloadTripText(v.beforeOverloadTrip));
    c_.afterOverloadTrip->SetText(AfterOverloadTripText(v.afterOverloadTrip));
}

void PanelDisplay::ShowSensors(const monitor::SensorValues& v) {
    c_.sensor1->SetText(SensorText(v.raw1));
    c_.sensor2->SetText(SensorText(v.raw2));
    c_.currentInput->SetText(TenthsText(v.currentInput, QStringLiteral("мА")));
    c_.voltageInput->SetText(TenthsText(v.voltageInput, QStringLiteral("В")));
}

// The second argument is unused: the percent shown is the one the chart returns as it takes the
// accumulator.
void PanelDisplay::ShowHeating(uint32_t accumulator, int32_t) {
    const int percent = c_.heatingChart->AddValue(accumulator);
    c_.heating->SetText(Number(percent) + QLatin1Char('%'));
}

std::optional<uint16_t> PanelDisplay::LastStatus() const {
    const int status = status_.load();
    // -1 marks "none". A stored status is a uint16_t, 0 to 65535, so a real status never collides
    // with the marker.
    return status < 0 ? std::nullopt : std::optional<uint16_t>(static_cast<uint16_t>(status));
}

void PanelDisplay::ShowStatus(uint16_t status) {
    // Stored before the indicators are set, so RelayStatus reports the word the panel is showing.
    status_.store(status);
    c_.rmkup->SetState(On(status, kRmkupBit));
    c_.motorRelay->SetState(On(status, kMotorRelayBit));
    c_.functionalRelay->SetState(On(status, kFunctionalRelayBit));
    c_.autoReclose->SetState(On(status, kAutoRecloseBit));
    c_.externalInput->SetState(On(status, kExternalInputBit));
    // >> binds tighter than &, so this takes bits 4 and 5. For example, status 0x26 gives 0x26 >>
    // 4 = 2, then 2 & 3 = 2.
    const int mode = status >> 4 & 3;
    // The mode image changes on the user-interface thread and is skipped if a reset came in
    // between. A status read just before a disconnect therefore cannot replace the unavailable
    // image that ResetPanel set.
    BeforeNextReset([this, mode] { setRelayMode_(mode); });
}

template <class F>
void PanelDisplay::UpdateLastAlarm(F&& change) {
    // The poller's alarm calls and the user-interface thread's reset both change the last alarm.
    // The lock keeps each change and the text shown from it together.
    const std::lock_guard lock(lastAlarmMutex_);
    change(lastAlarm_);
    c_.lastAlarm->SetText(lastAlarm_.Text());
}

void PanelDisplay::InsertAlarmRow(const monitor::AlarmRow& row) {
    // The alarm number indexes the library's error table, which supplies the description and the
    // short name.
    const _tagSTRUCT_ERR_INFO& info = dll_nErrInfo[row.alarm];
    const QString description = QString::fromUtf16(info.szDescription);
    // The row's data is the alarm number, and RemoveAlarmRows deletes by that number, so every row
    // of one alarm goes at once.
    c_.alarmList->InsertRowAtTop({description, QString::fromUtf16(info.szShortName), row.value,
                                  AlarmTimeText(row.listed), AlarmDateText(row.listed)},
                                 row.alarm);
    // The last-alarm line takes the same description, value and time as the new row.
    UpdateLastAlarm([&](LastAlarm& last) { last.Listed(row.alarm, description, row.value, row.listed); });
}

void PanelDisplay::RemoveAlarmRows(int alarm) {
    c_.alarmList->DeleteRowsByData(alarm);
    UpdateLastAlarm([alarm](LastAlarm& last) { last.Cleared(alarm); });
}

void PanelDisplay::RemoveAllAlarmRows() {
    c_.alarmList->DeleteAllItems();
    UpdateLastAlarm([](LastAlarm& last) { last.ClearedAll(); });
}

void PanelDisplay::ShowAlarmBanner(int state) {
    c_.alarmBanner->SetState(state);
}

void PanelDisplay::ShowAlarmReset(bool visible) {
    SetVisible(c_.alarmReset, visible);
}

void PanelDisplay::SetRecloseRange(int32_t range) {
    c_.untilRecloseBar->SetRange(0, range);
}

void PanelDisplay::ShowRatedCurrent(int32_t amps) {
    // The stored currents count tenths of an ampere: the phase bars span 0 to 150 % of the rated current
    // with the mark at 100 %. Without a rated current any current fills them red. The range comes first:
    // the marks are scaled by it.
    const bool rated = amps != 0;
    // Worked numbers: a rated current of 20 gives a range of 0 to 300 tenths (30 A, 150 %) and a
    // mark at 200 (100 %). With 0, the range is 0 to 1, so any current fills the bar.
    const int maximum = rated ? amps * 15 : 1;
    for (CXProgressCtrl* bar : c_.phaseCurrentBar) {
        bar->SetRange(0, maximum);
        bar->SetHighColor(rated ? kYellow : kRed);
        // Without a rating, this leaves the same range, colour and marks that ResetPanel sets.
        bar->SetMarks(rated ? amps * 10 : 1, rated ? 0 : 1);
    }
    // The sequence-current bars share the range but get no marks or colour here.
    for (CXProgressCtrl* bar : {c_.negativeCurrentBar, c_.positiveCurrentBar, c_.zeroCurrentBar}) {
        bar->SetRange(0, maximum);
    }
}

void PanelDisplay::ShowVoltageLimits(int32_t lower, int32_t upper) {
    for (CXProgressCtrl* bar : c_.lineVoltageBar) {
        bar->SetMarks(upper, lower);
    }
}

void PanelDisplay::ShowRemoteControl(bool allowed) {
    // The motor picture and the start and stop buttons take turns: when one side is shown the
    // other is hidden, and each change is queued to the user-interface thread.
    SetVisible(c_.motorPicture, !allowed);
    SetVisible(c_.start, allowed);
    SetVisible(c_.stop, allowed);
    c_.remoteControl->SetState(allowed ? 1 : 0);
}

void PanelDisplay::ShowLinkLost(monitor::MeasureArray& measures) {
    // The panel is reset first and the lost-link row listed after, so the reset's DeleteAllItems
    // cannot remove that row.
    ResetPanel(measures);
    InsertAlarmRow({kLinkLostAlarm, QStringLiteral("Нет"), QDateTime::currentDateTime()});
}

void PanelDisplay::ShowLinkRestored() {
    RemoveAlarmRows(kLinkLostAlarm);
}

void PanelDisplay::ResetPanel(monitor::MeasureArray& measures) {
    // Incremented first, so any mode or visibility change the poller queued before this point is
    // dropped when it runs later.
    resets_.fetch_add(1);
    // LastStatus reports none again until the next status read.
    status_.store(-1);
    measures.ClearMeasures();
    // Nothing is known of the relay until this connection reads it: a zero would read as a true measurement.
    const std::vector<CXLabel*> values = {c_.phaseCurrent[0], c_.phaseCurrent[1],    c_.phaseCurrent[2],
                                          c_.positiveCurrent, c_.zeroCurrent,        c_.startingCurrent,
                                          c_.overloadCurrent, c_.negativeCurrent,    c_.unbalance,
                                          c_.cycles,          c_.startTime,          c_.phaseVoltage[0],
                                          c_.phaseVoltage[1], c_.phaseVoltage[2],    c_.lineVoltage[0],
                                          c_.lineVoltage[1],  c_.lineVoltage[2],     c_.positiveVoltage,
                                          c_.negativeVoltage, c_.zeroVoltage,        c_.sensor1,
                                          c_.sensor2,         c_.currentInput,       c_.voltageInput,
                                          c_.frequency,       c_.beforeOverloadTrip, c_.afterOverloadTrip,
                                          c_.untilReclose,    c_.insulation,         c_.heating,
                                          c_.powerValue[0],   c_.powerValue[1],      c_.powerValue[2],
                                          c_.relayClock};
    for (CXLabel* label : values) {
        label->SetText(UnknownText());
    }
    for (CXProgressCtrl* bar :
         {c_.phaseCurrentBar[0], c_.phaseCurrentBar[1], c_.phaseCurrentBar[2], c_.positiveCurrentBar,
          c_.zeroCurrentBar, c_.negativeCurrentBar, c_.phaseVoltageBar[0], c_.phaseVoltageBar[1],
          c_.phaseVoltageBar[2], c_.lineVoltageBar[0], c_.lineVoltageBar[1], c_.lineVoltageBar[2],
          c_.negativeVoltageBar, c_.untilRecloseBar}) {
        bar->SetPos(0);
    }
    // The reclose bar keeps this fixed range until SetRecloseRange supplies the relay's own range.
    c_.untilRecloseBar->SetRange(0, 900);
    for (CXLed* led : {c_.rmkup, c_.motorRelay, c_.functionalRelay, c_.alarmBanner, c_.autoReclose,
                       c_.remoteControl, c_.externalInput}) {
        led->SetState(0);
    }
    // Called directly rather than queued, because the reset already runs on the user-interface
    // thread.
    setRelayMode_(kModeUnavailable);
    c_.alarmList->DeleteAllItems();
    c_.alarmList->ClearMarks();
    UpdateLastAlarm([](LastAlarm& last) { last.Unknown(); });
    // The phase-current bars return to the unrated look that ShowRatedCurrent gives for 0: range 0
    // to 1, marks at 1, red.
    for (CXProgressCtrl* bar : c_.phaseCurrentBar) {
        bar->SetRange(0, 1);
        bar->SetMarks(1, 1);
        bar->SetHighColor(kRed);
    }
    c_.negativeCurrentBar->SetRange(0, 1);
    for (CXProgressCtrl* bar : c_.lineVoltageBar) {
        // The line-voltage marks stay at these fixed values until ShowVoltageLimits supplies the
        // relay's own limits.
        bar->SetMarks(380, 100);
    }
}

}  // namespace qav::panel
