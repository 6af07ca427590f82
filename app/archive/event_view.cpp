/*
 * Turns the event window's filter into a store query and renders event records as the window's row
 * cells and as exported documents. QueryOf builds the EventQuery that EventStore::Query takes.
 * EventCells gives one row's cells in the order EventColumns names them, and EventsHtml reuses
 * both so that the exported table matches the window column for column. EventsCsv uses the shared
 * CSV header and line format instead.
 */
#include "event_view.h"

#include "event_format.h"

namespace qav::archive {

EventQuery QueryOf(const EventFilter& filter) {
    EventQuery query;
    if (filter.kind) {
        query.kinds = {*filter.kind};
    }
    if (filter.from.isValid()) {
        query.since = filter.from.startOfDay();
    }
    if (filter.to.isValid()) {
        // The until bound is inclusive, so the end of the `to` day is its last millisecond: a `to`
        // of 12.03 becomes the start of 13.03 minus 1 ms, which is 12.03 23:59:59.999.
        query.until = filter.to.addDays(1).startOfDay().addMSecs(-1);
    }
    // Trimming makes a search of only spaces act like an empty text, which matches every event.
    query.text = filter.text.trimmed();
    query.newestFirst = true;
    query.limit = kShownEventsLimit;
    return query;
}

QStringList EventColumns() {
    return {QStringLiteral("Время"),   QStringLiteral("Вид"),          QStringLiteral("Реле"),
            QStringLiteral("Событие"), QStringLiteral("Пользователь"), QStringLiteral("Источник")};
}

QStringList EventCells(const EventRecord& event) {
    return {StampText(event.time, StampStyle::DayFirst),
            KindTitle(event.kind),
            RelayText({event.relay.link, event.relay.address, std::nullopt}),
            event.text,
            event.host.isEmpty() ? event.user : event.user + QLatin1Char('@') + event.host,
            event.source == EventSource::Panel ? QStringLiteral("панель") : QStringLiteral("qav510")};
}

QByteArray EventsHtml(const std::vector<EventRecord>& events, const EventFilter& filter,
                      const QDateTime& made) {
    QString html = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n<title>Журнал событий "
        "КАВ-510</title>\n<style>body{font-family:Arial,sans-serif;font-size:10pt} "
        "table{border-collapse:collapse} th,td{border:1px solid #808080;padding:2px 6px;text-align:left} "
        "th{background:#0040D5;color:#ffffff}</style>\n</head>\n<body>\n<h2>Журнал событий КАВ-510</h2>\n");
    QString period = QStringLiteral("Период: %1 — %2")
                         .arg(filter.from.toString(QStringLiteral("dd.MM.yyyy")),
                              filter.to.toString(QStringLiteral("dd.MM.yyyy")));
    if (filter.kind) {
        period += QStringLiteral("; вид: ") + KindTitle(*filter.kind);
    }
    if (!filter.text.trimmed().isEmpty()) {
        period += QStringLiteral("; поиск: ") + filter.text.trimmed();
    }
    // The count is a number, so it fills %3 in its own arg call after the two strings fill %1 and
    // %2. The period is escaped because it carries the typed search text.
    html += QStringLiteral("<p>%1<br>Сформирован %2; событий: %3</p>\n<table>\n<tr>")
                .arg(period.toHtmlEscaped(), made.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")))
                .arg(events.size());
    for (const QString& column : EventColumns()) {
        html += QStringLiteral("<th>%1</th>").arg(column.toHtmlEscaped());
    }
    html += QStringLiteral("</tr>\n");
    for (const EventRecord& event : events) {
        html += QStringLiteral("<tr>");
        for (const QString& cell : EventCells(event)) {
            // Each cell is escaped, so text containing < or & shows as typed and does not become
            // markup.
            html += QStringLiteral("<td>%1</td>").arg(cell.toHtmlEscaped());
        }
        html += QStringLiteral("</tr>\n");
    }
    html += QStringLiteral("</table>\n</body>\n</html>\n");
    // The bytes are UTF-8, matching the charset that the page declares in its head.
    return html.toUtf8();
}

QByteArray EventsCsv(const std::vector<EventRecord>& events) {
    // An empty list gives the header row alone.
    QByteArray csv = CsvHeader();
    for (const EventRecord& event : events) {
        csv += EventCsvLine(event);
    }
    return csv;
}

}  // namespace qav::archive
