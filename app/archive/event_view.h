// What the window "Журнал событий" shows: the filter as a query, the rows' cells, and the exports of what is
// shown (HTML and CSV, UTF-8).
#pragma once

#include <QByteArray>
#include <QDate>
#include <QStringList>
#include <optional>
#include <vector>

#include "event_store.h"

namespace qav::archive {

// Rows the window shows at most; the newest are kept.
inline constexpr int kShownEventsLimit = 5000;

struct EventFilter {
    std::optional<EventKind> kind;  // all kinds when none
    QDate from;                     // inclusive, local days
    QDate to;
    QString text;
};

// Newest first, at most kShownEventsLimit.
EventQuery QueryOf(const EventFilter& filter);

// The window's columns and a row's cells.
QStringList EventColumns();
QStringList EventCells(const EventRecord& event);

// A UTF-8 HTML page with the filter's description and a table of the rows as shown.
QByteArray EventsHtml(const std::vector<EventRecord>& events, const EventFilter& filter,
                      const QDateTime& made);
// UTF-8 CSV with ';' and a header row, as `qav510 events --format csv` writes it.
QByteArray EventsCsv(const std::vector<EventRecord>& events);

}  // namespace qav::archive
