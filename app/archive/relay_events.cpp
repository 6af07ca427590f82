/*
 * Turns alarm numbers and raw values into event records, using dll_nErrInfo as the alarm table.
 * Row bounds-checks the alarm number. AlarmValue scales a raw value, and AlarmDescription and
 * AlarmValueText format it. JournalEvent and AlarmEvent combine these into the event text and also
 * fill the record's structured fields.
 */
#include "relay_events.h"

#include "QAV508DLL.h"

namespace qav::archive {

namespace {

const _tagSTRUCT_ERR_INFO* Row(int alarm) {
    // An alarm outside 0..kAlarmRows-1 gives null. Every helper then falls back: the raw value, an
    // empty description, or "—".
    return alarm >= 0 && alarm < kAlarmRows ? &dll_nErrInfo[alarm] : nullptr;
}

QString StampShown(const QString& relayTime) {
    // A stamp that does not parse as ISO gives an invalid date and so an empty string, which
    // JournalEvent replaces with the raw stamp.
    return QDateTime::fromString(relayTime, Qt::ISODate).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

}  // namespace

double AlarmValue(int alarm, uint16_t raw) {
    const _tagSTRUCT_ERR_INFO* row = Row(alarm);
    // With divisor 10, raw 57 gives 5.7. A divisor of 0 or 1 leaves the raw value.
    return row && row->nDivisor > 1 ? static_cast<double>(raw) / row->nDivisor : raw;
}

QString AlarmDescription(int alarm) {
    const _tagSTRUCT_ERR_INFO* row = Row(alarm);
    return row ? QString::fromUtf16(row->szDescription) : QString();
}

QString AlarmValueText(int alarm, std::optional<double> value) {
    const _tagSTRUCT_ERR_INFO* row = Row(alarm);
    if (!value || !row) {
        return QStringLiteral("—");
    }
    const QString unit = QString::fromUtf16(row->szUnit);
    // Rows with a divisor always show one decimal (5.7); the others use NumberText.
    const QString number = row->nDivisor > 1 ? QString::number(*value, 'f', 1) : NumberText(*value);
    return unit.isEmpty() ? number : number + QLatin1Char(' ') + unit;
}

EventRecord JournalEvent(const RelayTag& relay, int alarm, uint16_t rawValue, const QString& relayTime,
                         int position) {
    const double value = AlarmValue(alarm, rawValue);
    const QString shown = StampShown(relayTime);
    EventRecord event = NewEvent(
        EventKind::Journal, relay,
        QStringLiteral("Журнал реле: %1, %2, время реле %3")
            .arg(AlarmDescription(alarm), AlarmValueText(alarm, value), shown.isEmpty() ? relayTime : shown));
    event.alarm = alarm;
    event.value = value;
    event.relayTime = relayTime;
    event.position = position;
    return event;
}

EventRecord AlarmEvent(const RelayTag& relay, bool raised, int alarm, std::optional<double> value) {
    EventRecord event = NewEvent(raised ? EventKind::AlarmRaised : EventKind::AlarmCleared, relay,
                                 QStringLiteral("%1: %2, %3")
                                     .arg(raised ? QStringLiteral("Авария") : QStringLiteral("Авария снята"),
                                          AlarmDescription(alarm), AlarmValueText(alarm, value)));
    event.alarm = alarm;
    // The value may be empty, and the text then shows "—".
    event.value = value;
    return event;
}

}  // namespace qav::archive
