// The last alarm the panel listed, kept for the line under the alarm list: the list forgets an alarm as soon
// as the relay clears it (an auto-reclose empties it within seconds), and the operator must still be able to
// read what happened, until the next alarm takes its place.
#pragma once

#include <QDateTime>
#include <QString>

namespace qav::panel {

class LastAlarm {
public:
    // A row was listed for `alarm`: it becomes the last alarm, active.
    void Listed(int alarm, const QString& description, const QString& value, const QDateTime& listed);
    // The rows of `alarm` were removed because the relay no longer reports it.
    void Cleared(int alarm);
    // Every row was removed because the relay reports no alarm.
    void ClearedAll();
    // The rows were removed because the panel no longer knows the relay's state (disconnected).
    void Unknown();

    // "Последняя авария: нет", or two lines: whether the alarm cleared and when it came, then the alarm and
    // its value.
    QString Text() const;

private:
    enum class State { None, Active, Cleared, Unknown };

    State state_ = State::None;
    int alarm_ = -1;
    QString description_;
    QString value_;
    QDateTime listed_;
};

}  // namespace qav::panel
