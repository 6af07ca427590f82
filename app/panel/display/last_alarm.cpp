/*
 * Tracks the last listed alarm through None, Active, Cleared and Unknown. A new listing always
 * replaces it, but only an active alarm can become Cleared or Unknown, so Text keeps describing
 * the latest alarm until another is listed.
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
    // A clear of some other alarm number leaves the last alarm active.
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
    QString heading = QStringLiteral("Последняя авария");
    if (state_ == State::Cleared) {
        heading += QStringLiteral(" (снята)");
    } else if (state_ == State::Unknown) {
        heading += QStringLiteral(" (связь отключена)");
    }
    return QStringLiteral("%1: %2\n%3, %4")
        .arg(heading, listed_.toString(QStringLiteral("HH:mm:ss dd.MM.yyyy")), description_, value_);
}

}  // namespace qav::panel
