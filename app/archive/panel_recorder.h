// The panel's recorder of events: the connection's events, the alarms as the panel saw them, the relay's
// journal read at connect and whenever its pointer moves (on a thread of its own, through the link
// library's request gate, so that the poll pass is never held up), and every event the program's other
// parts hand to RecordEvent. While it lives it is the program's event sink.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "event_archive.h"
#include "journal_collector.h"
#include "monitor_display.h"
#include "relay_link.h"

namespace qav::archive {

class PanelRecorder {
public:
    // `read` stands for the link library's reads (tests give their own); by default MODBUS_Read03.
    using ReadFactory = std::function<RegisterRead(int32_t address, int32_t retries)>;
    explicit PanelRecorder(std::unique_ptr<EventArchive> archive, ReadFactory reads = {});
    ~PanelRecorder();
    PanelRecorder(const PanelRecorder&) = delete;
    PanelRecorder& operator=(const PanelRecorder&) = delete;

    // The relay was identified on a link just opened: a connect event, and the journal read.
    void Connected(const monitor::ConnectionSettings& settings, int firmware);
    void Disconnected();
    void LinkLost();
    // The relay answers again: the journal is read for what came meanwhile.
    void LinkRecovered();
    // From the poller's thread: register 75 as read; a journal read when it moved.
    void JournalPointer(uint16_t newest);
    void AlarmListed(int alarm, std::optional<double> value);
    void AlarmRemoved(int alarm);
    void AllAlarmsRemoved();
    // From the poller's thread: a pass has listed every active alarm.
    void AlarmsShown();

    // An event of the program; the connected relay is filled in for those of the relay that come without.
    void Record(EventRecord event);
    EventArchive& Archive() { return *archive_; }
    // True when no journal read is due or under way (for tests).
    bool JournalIdle() const;

private:
    void RunJournal();
    void Due();
    void LoseSightOfAlarms();  // with the mutex held

    std::unique_ptr<EventArchive> archive_;
    ReadFactory reads_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool connected_ = false;
    RelayTag relay_;
    int32_t address_ = 1;
    int32_t retries_ = 0;
    uint64_t generation_ = 0;  // a new connection makes an older read's result stale
    std::optional<JournalCollector> collector_;
    // The collector's SeenPointer, for the poller to pass by without the lock when register 75 stands still.
    std::atomic<int> pointerSeen_{-1};
    std::map<int, std::optional<double>> listed_;  // alarms on the panel's list, with their values
    // Alarms the panel's list held when it lost sight of the relay: one listed again is the same alarm,
    // one not listed by the first pass after the relay answers again has cleared meanwhile.
    std::map<int, std::optional<double>> unseen_;
    std::atomic<bool> settle_{false};  // the next AlarmsShown decides the unseen alarms
    bool due_ = false;
    bool reading_ = false;
    bool stop_ = false;
    std::thread journal_;
};

// Hands the poller's alarm rows and journal pointer to the recorder, everything to the panel's display.
class ArchivingDisplay final : public monitor::MonitorDisplay {
public:
    explicit ArchivingDisplay(monitor::MonitorDisplay& display) : display_(display) {}
    void SetRecorder(PanelRecorder* recorder) { recorder_ = recorder; }

    void ShowCurrents(const monitor::CurrentValues& v) override { display_.ShowCurrents(v); }
    void ShowVoltages(const monitor::VoltageValues& v) override { display_.ShowVoltages(v); }
    void ShowPowers(const monitor::PowerValues& v) override { display_.ShowPowers(v); }
    void ShowEnergies(const monitor::EnergyValues& v) override { display_.ShowEnergies(v); }
    void ShowBalance(int32_t unbalance, int32_t cycles) override { display_.ShowBalance(unbalance, cycles); }
    void ShowRelayClock(const monitor::RelayClock& clock) override { display_.ShowRelayClock(clock); }
    void ShowAverages(const monitor::AverageValues& v) override { display_.ShowAverages(v); }
    void ShowTimes(const monitor::TimeValues& v) override { display_.ShowTimes(v); }
    void ShowSensors(const monitor::SensorValues& v) override { display_.ShowSensors(v); }
    void ShowHeating(uint32_t accumulator, int32_t percent) override {
        display_.ShowHeating(accumulator, percent);
    }
    void ShowStatus(uint16_t status) override { display_.ShowStatus(status); }
    void ShowJournalPointer(uint16_t newest) override;
    void InsertAlarmRow(const monitor::AlarmRow& row) override;
    void RemoveAlarmRows(int alarm) override;
    void RemoveAllAlarmRows() override;
    void ShowAlarmBanner(int state) override;
    void ShowAlarmReset(bool visible) override { display_.ShowAlarmReset(visible); }
    void SetRecloseRange(int32_t range) override { display_.SetRecloseRange(range); }
    void ShowRatedCurrent(int32_t amps) override { display_.ShowRatedCurrent(amps); }
    void ShowVoltageLimits(int32_t lower, int32_t upper) override {
        display_.ShowVoltageLimits(lower, upper);
    }
    void ShowRemoteControl(bool allowed) override { display_.ShowRemoteControl(allowed); }

private:
    monitor::MonitorDisplay& display_;
    std::atomic<PanelRecorder*> recorder_{nullptr};
};

// The number at the start of an alarm row's value text ("5.7 А"); none for "Нет", "err" or nothing.
std::optional<double> AlarmRowValue(const QString& text);

}  // namespace qav::archive
