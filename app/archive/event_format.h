// The archive's events as text: one line for a person, CSV (UTF-8, ';', a header row) and JSON Lines with the
// members of the command line's contract.
#pragma once

#include <QByteArray>
#include <QString>

#include "event_record.h"

namespace qav::archive {

// "2026-12-13 15:04:05.123  Журнал реле  127.0.0.1:5020 адрес 1  <text>  (user@host, panel)"
QString EventTextLine(const EventRecord& event);

QByteArray CsvHeader();  // with its line end
QByteArray EventCsvLine(const EventRecord& event);

// One JSON object, without its line end; a member that does not apply to the kind is absent.
QByteArray EventJsonLine(const EventRecord& event);

// "127.0.0.1:5020 адрес 1 (прошивка 15)", as the window's relay column shows it.
QString RelayText(const RelayTag& relay);

}  // namespace qav::archive
