/*
 * Keeps the most recently listed alarm and what became of it, for the status line. Listed always
 * makes the alarm Active with new details. The clearing and disconnect calls change only an Active
 * alarm, so a later event never revives or relabels one already cleared or unknown.
 */
#include "last_alarm.h"

namespace qav::panel {

void LastAlarm::Listed(int alarm, const QString& description, const QString& value, const QDateTime& listed) {
    state_ = State::Active;
    alarm_ = alarm;
    description_ = description;
    value_ = value;
    listed_ = listed;
}

void LastAlarm::Cleared(int alarm) {
    // A clear for a different alarm number leaves the last alarm active.
    if (state_ == State::Active && alarm == alarm_) {
        state_ = State::Cleared;
    }
}

void LastAlarm::ClearedAll() {
    if (state_ == State::Active) {
        state_ = State::Cleared;
    }
}

void LastAlarm::Unknown() {
    if (state_ == State::Active) {
        state_ = State::Unknown;
    }
}

QString LastAlarm::Text() const {
    if (state_ == State::None) {
        return QStringLiteral("Последняя авария: нет");
    }
    QString text = QStringLiteral("Последняя авария: %1, %2, %3")
                       .arg(description_, value_, listed_.toString(QStringLiteral("HH:mm:ss dd.MM.yyyy")));
    switch (state_) {
        case State::Cleared:
            return text + QStringLiteral(" (снята)");
        case State::Unknown:
            return text + QStringLiteral(" (связь отключена)");
        default:
            return text;
    }
}

}  // namespace qav::panel
