// One event of the archive: what happened, when (the computer's local time), at which relay, by whom, and the
// members that only some kinds carry.
#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>

namespace qav::archive {

enum class EventKind {
    Journal,
    Gap,
    AlarmRaised,
    AlarmCleared,
    Connect,
    Disconnect,
    LinkLost,
    LinkRecovered,
    Command,
    ParamWrite,
    ClockSync,
    Settings,
    PasswordFailed,
};

// Every kind, in the order above.
std::span<const EventKind> AllKinds();
// "journal", "alarm_raised", ... as the command line and the JSON Lines records name them.
QString KindName(EventKind kind);
// The kind of a name; nothing for an unknown one.
std::optional<EventKind> KindFromName(const QString& name);
// The kind as the window's filter list shows it ("Журнал реле", "Авария", ...).
QString KindTitle(EventKind kind);

enum class EventSource { Panel, Tool };
QString SourceName(EventSource source);  // "panel" or "qav510"

// The relay an event concerns. An event with no relay (settings saved) leaves it empty.
struct RelayTag {
    QString link;  // "127.0.0.1:5020", or the serial port's path or name
    std::optional<int> address;
    std::optional<int> firmware;

    friend bool operator==(const RelayTag&, const RelayTag&) = default;
};

struct EventRecord {
    QDateTime time;  // local time, milliseconds kept
    EventKind kind = EventKind::Settings;
    RelayTag relay;
    QString user;  // filled by the archive when empty
    QString host;  // filled by the archive when empty
    EventSource source = EventSource::Panel;
    QString text;  // the event in Russian, as the window shows it

    // journal, alarm_raised, alarm_cleared
    std::optional<int> alarm;     // row of the alarm table (0-39)
    std::optional<double> value;  // in the row's unit; none when not known
    // journal: the relay's own stamp ("2026-12-13T15:04:05") and the entry's place in the relay's ring, which
    // together with the row and value tell one entry from another when the journal is read again.
    QString relayTime;
    std::optional<int> position;
    // gap: entries overwritten unread; none when that cannot be known
    std::optional<int64_t> lost;
    // command: start, stop, reset, restart
    QString command;
    // param_write
    std::optional<int> reg;
    QString name;
    std::optional<double> oldValue;
    std::optional<double> newValue;
    QString origin;  // editor, file:NAME, qav510
    // clock_sync: the relay's clock before and after ("2026-12-13T15:04:05")
    QString before;
    QString after;

    friend bool operator==(const EventRecord&, const EventRecord&) = default;
};

// The computer's local time now, to the millisecond, with the offset from UTC it has now.
QDateTime LocalNow();
// The moment `msecs` (since 1970 UTC) as a local time `offsetSeconds` east of UTC.
QDateTime AtOffset(qint64 msecs, int offsetSeconds);

// A moment's local time as the archive's texts write it.
enum class StampStyle {
    Iso,       // "2026-12-13T15:04:05.123+03:00": milliseconds and a numeric offset, never "Z"
    Text,      // "2026-12-13 15:04:05.123"
    DayFirst,  // "13.12.2026 15:04:05"
};
QString StampText(const QDateTime& time, StampStyle style);
QString IsoLocalTime(const QDateTime& time);  // StampText(time, StampStyle::Iso)

// The events of each kind, stamped now, with the Russian text the window shows; the source, user and host are
// the archive's.
// (Journal entries and alarms are made by relay_events.h, which knows the alarm table.)
EventRecord NewEvent(EventKind kind, const RelayTag& relay, const QString& text);
EventRecord GapEvent(const RelayTag& relay, std::optional<int64_t> lost);
EventRecord LinkEvent(const RelayTag& relay,
                      EventKind kind);  // connect, disconnect, link_lost, link_recovered
EventRecord CommandEvent(const RelayTag& relay, const QString& command);  // start, stop, reset, restart
EventRecord ParamWriteEvent(const RelayTag& relay, int reg, const QString& name,
                            std::optional<double> oldValue, double newValue, const QString& origin);
EventRecord ClockSyncEvent(const RelayTag& relay, const QString& before, const QString& after, bool verified);
EventRecord SettingsEvent(const QString& what);
EventRecord PasswordFailedEvent(const QString& where);

// A number as the texts show it: integers without a point, others with up to three decimals.
QString NumberText(double value);

}  // namespace qav::archive
