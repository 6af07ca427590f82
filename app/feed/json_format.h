// The feed's JSON: one record or one alarm event a line, members in a fixed order, written as
// {"time": "...", "address": 1, ...} (a space after each colon and comma), UTF-8.
#pragma once

#include <QByteArray>

#include "relay_record.h"

namespace qav::feed {

// The record without its line end.
QByteArray RecordJson(const RelayRecord& record);
QByteArray EventJson(const AlarmEvent& event);

// The shortest text that reads back as `value` ("45.5", "230", "-80").
QByteArray NumberText(double value);

}  // namespace qav::feed
