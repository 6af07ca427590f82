/*
 * Archives the panel's events: link changes, the alarm rows the poller shows, and the relay's
 * journal, which is read on a thread of its own. Calls from the poller and the window update state
 * shared under mutex_ and set due_. RunJournal waits on wake_, copies the current connection's
 * settings and collector, reads without the lock, and keeps the result only if generation_ is
 * unchanged. Alarms the panel lost sight of wait in unseen_ until the first AlarmsShown after a
 * reconnect or recovery. There, alarms listed again are dropped silently and the rest are recorded
 * as cleared.
 */
#include "panel_recorder.h"

#include "event_hook.h"
#include "program_archive.h"
#include "relay_events.h"

namespace qav::archive {

namespace {

// Events of these kinds concern the relay: one that comes without it gets the connected one.
bool OfRelay(EventKind kind) {
    // Every other kind is a relay's event. A Settings or PasswordFailed event that comes without a
    // relay keeps an empty one.
    return kind != EventKind::Settings && kind != EventKind::PasswordFailed;
}

}  // namespace

std::optional<double> AlarmRowValue(const QString& text) {
    bool ok = false;
    const double value =
        text.section(QLatin1Char(' '), 0, 0).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

PanelRecorder::PanelRecorder(std::unique_ptr<EventArchive> archive, ReadFactory reads)
    : archive_(std::move(archive)), reads_(reads ? std::move(reads) : ReadFactory(LinkRegisterRead)) {
    journal_ = std::thread([this] { RunJournal(); });
    SetEventSink([this](EventRecord event) { Record(std::move(event)); });
}

PanelRecorder::~PanelRecorder() {
    // The sink is cleared first. The join then waits for any read under way, since that read may
    // still append to archive_.
    SetEventSink({});
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    journal_.join();
}

void PanelRecorder::Record(EventRecord event) {
    if (event.relay.link.isEmpty() && OfRelay(event.kind)) {
        const std::lock_guard lock(mutex_);
        event.relay = relay_;
    }
    archive_->Append(std::move(event));
}

void PanelRecorder::Connected(const monitor::ConnectionSettings& settings, int firmware) {
    const RelayTag relay = RelayTagOf(settings, firmware);
    {
        const std::lock_guard lock(mutex_);
        connected_ = true;
        address_ = settings.deviceAddress;
        retries_ = settings.retries;
        // The new generation makes a read started for the previous connection drop its result. The
        // reset collector is rebuilt from the archive by the next read.
        ++generation_;
        collector_.reset();
        pointerSeen_ = -1;
        LoseSightOfAlarms();
        // Alarms left over from before are kept only when the same relay comes back. settle_ then
        // lets the first full pass decide them.
        if (relay != relay_) {
            unseen_.clear();  // another relay's alarms are not this one's to clear
        }
        relay_ = relay;
        settle_ = !unseen_.empty();
    }
    archive_->Append(LinkEvent(relay, EventKind::Connect));
    Due();
}

void PanelRecorder::Disconnected() {
    RelayTag relay;
    {
        const std::lock_guard lock(mutex_);
        if (!connected_) {
            return;
        }
        connected_ = false;
        relay = relay_;
        ++generation_;
        // Clearing due_ keeps a pending read from starting for a link that is gone.
        due_ = false;
        pointerSeen_ = -1;
        LoseSightOfAlarms();
    }
    archive_->Append(LinkEvent(relay, EventKind::Disconnect));
}

void PanelRecorder::LinkLost() {
    {
        const std::lock_guard lock(mutex_);
        LoseSightOfAlarms();
    }
    Record(LinkEvent({}, EventKind::LinkLost));
}

void PanelRecorder::LinkRecovered() {
    {
        const std::lock_guard lock(mutex_);
        settle_ = !unseen_.empty();
    }
    Record(LinkEvent({}, EventKind::LinkRecovered));
    Due();
}

void PanelRecorder::LoseSightOfAlarms() {
    // merge moves only the alarms not already in unseen_, so a duplicate keeps its older value,
    // and clear then drops what merge left behind.
    unseen_.merge(listed_);
    listed_.clear();
    settle_ = false;
}

void PanelRecorder::Due() {
    {
        const std::lock_guard lock(mutex_);
        if (!connected_) {
            return;
        }
        due_ = true;
    }
    wake_.notify_one();
}

void PanelRecorder::JournalPointer(uint16_t newest) {
    // This is the lock-free path for an unchanged register. The -1 stored after a connect or a
    // failed read never equals a uint16_t, so those cases always reach the locked check.
    if (pointerSeen_.load(std::memory_order_relaxed) == newest) {
        return;
    }
    bool moved = false;
    {
        const std::lock_guard lock(mutex_);
        // Before the first read the connect's read is due already.
        moved = connected_ && collector_ && !reading_ && collector_->PointerMoved(newest);
    }
    if (moved) {
        Due();
    }
}

void PanelRecorder::AlarmListed(int alarm, std::optional<double> value) {
    {
        const std::lock_guard lock(mutex_);
        listed_[alarm] = value;
        if (unseen_.erase(alarm) != 0) {
            return;  // still active: it was raised before the panel lost sight of it
        }
    }
    Record(AlarmEvent({}, true, alarm, value));
    Due();  // the relay may have journaled it without moving its pointer
}

void PanelRecorder::AlarmRemoved(int alarm) {
    std::optional<double> value;
    {
        const std::lock_guard lock(mutex_);
        const auto found = listed_.find(alarm);
        // An alarm not on the list, such as one still waiting in unseen_, records nothing here.
        if (found == listed_.end()) {
            return;
        }
        value = found->second;
        listed_.erase(found);
    }
    Record(AlarmEvent({}, false, alarm, value));
}

void PanelRecorder::AllAlarmsRemoved() {
    std::map<int, std::optional<double>> listed;
    {
        const std::lock_guard lock(mutex_);
        // The list is taken whole under the lock, and the events are recorded outside it.
        listed.swap(listed_);
    }
    for (const auto& [alarm, value] : listed) {
        Record(AlarmEvent({}, false, alarm, value));
    }
}

void PanelRecorder::AlarmsShown() {
    // The atomic check spares the poller the lock on every pass when nothing waits to be settled.
    if (!settle_.load()) {
        return;
    }
    std::map<int, std::optional<double>> cleared;
    {
        const std::lock_guard lock(mutex_);
        // Whatever is still in unseen_ was not listed again by this pass, so each such alarm is
        // recorded as cleared with its earlier value.
        cleared.swap(unseen_);
        settle_ = false;
    }
    for (const auto& [alarm, value] : cleared) {
        Record(AlarmEvent({}, false, alarm, value));
    }
}

bool PanelRecorder::JournalIdle() const {
    const std::lock_guard lock(mutex_);
    return !due_ && !reading_;
}

void PanelRecorder::RunJournal() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || due_; });
        if (stop_) {
            break;
        }
        due_ = false;
        reading_ = true;
        const uint64_t generation = generation_;
        const RelayTag relay = relay_;
        const RegisterRead read = reads_(address_, retries_);
        // Collect runs on this copy without the lock, so collector_ stays as it was if the result
        // turns out stale.
        std::optional<JournalCollector> collector = collector_;
        lock.unlock();

        if (!collector) {
            collector = CollectorFor(relay, archive_->File());
        }
        std::vector<EventRecord> events = collector->Collect(read);

        lock.lock();
        reading_ = false;
        // A Connected or Disconnected call during the read changes generation_, which drops both
        // the events and the collector. A Connected call has already queued a read of its own.
        if (generation == generation_) {
            collector_ = std::move(collector);
            // After a failed read this is -1. The next pointer report then takes the locked path,
            // where PointerMoved returns true.
            pointerSeen_ = collector_->SeenPointer();
            archive_->Append(std::move(events));
        }
    }
}

void ArchivingDisplay::ShowJournalPointer(uint16_t newest) {
    display_.ShowJournalPointer(newest);
    // recorder_ is null until SetRecorder. The display always gets the call first either way.
    if (PanelRecorder* recorder = recorder_.load()) {
        recorder->JournalPointer(newest);
    }
}

void ArchivingDisplay::InsertAlarmRow(const monitor::AlarmRow& row) {
    display_.InsertAlarmRow(row);
    if (PanelRecorder* recorder = recorder_.load()) {
        recorder->AlarmListed(row.alarm, AlarmRowValue(row.value));
    }
}

void ArchivingDisplay::RemoveAlarmRows(int alarm) {
    display_.RemoveAlarmRows(alarm);
    if (PanelRecorder* recorder = recorder_.load()) {
        recorder->AlarmRemoved(alarm);
    }
}

void ArchivingDisplay::ShowAlarmBanner(int state) {
    display_.ShowAlarmBanner(state);
    if (PanelRecorder* recorder = recorder_.load()) {
        // Each banner update is passed on as AlarmsShown, the sign that a pass has listed the
        // active alarms.
        recorder->AlarmsShown();
    }
}

void ArchivingDisplay::RemoveAllAlarmRows() {
    display_.RemoveAllAlarmRows();
    if (PanelRecorder* recorder = recorder_.load()) {
        recorder->AllAlarmsRemoved();
    }
}

}  // namespace qav::archive
