#include "archive_section.h"

#include <algorithm>
#include <system_error>

#include "event_store.h"

namespace qav::panel {
namespace {

QString DayText(const QDate& day) {
    return day.toString(QStringLiteral("dd.MM.yyyy"));
}

// A text from the archive as a cell's content: markup escaped, and the control characters a file name may
// carry (which no HTML page may hold) shown as spaces.
QString CellText(const QString& text) {
    QString shown = text;
    for (QChar& c : shown) {
        if (c.unicode() < 0x20) {
            c = QLatin1Char(' ');
        }
    }
    return shown.toHtmlEscaped();
}

// A table row in the report's style: every tag on a line of its own, the cells apart by empty cells.
QString Row(const QString& style, const QStringList& cells) {
    QString row = QStringLiteral("\r\n<tr style=\"%1\">").arg(style);
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0) {
            row += QStringLiteral("\r\n<td></td>");
        }
        row += QStringLiteral("\r\n") + cells[i];
    }
    return row + QStringLiteral("\r\n</tr>");
}

QString Paragraph(const QString& text) {
    return QStringLiteral("\r\n<p>%1</p>").arg(text);
}

QString Table(const std::vector<archive::EventRecord>& events) {
    QStringList header{QStringLiteral("<td align=\"center\">№</td>")};
    const QStringList columns = archive::EventColumns();
    for (qsizetype i = 0; i < columns.size(); ++i) {
        // The event's text is the wide column, as the alarm name is in the tables above.
        header << (i == 3 ? QStringLiteral("<td width=\"40%\">%1</td>") : QStringLiteral("<td>%1</td>"))
                      .arg(columns[i].toHtmlEscaped());
    }
    QString table = QStringLiteral("\r\n<table width=\"100%\" border=\"0\">") +
                    Row(QStringLiteral("background-color: #0040D5; font-weight: bold"), header);
    int number = 1;
    for (const archive::EventRecord& event : events) {
        QStringList cells{QStringLiteral("<td align=\"center\">%1</td>").arg(number++)};
        for (const QString& cell : archive::EventCells(event)) {
            cells << QStringLiteral("<td>%1</td>").arg(CellText(cell));
        }
        table += Row(QStringLiteral("background-color: #8080FF"), cells);
    }
    return table + QStringLiteral("\r\n</table>");
}

}  // namespace

ArchiveExtract ReadArchivePeriod(const std::filesystem::path& file, const ArchivePeriod& period, int limit) {
    ArchiveExtract extract;
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        extract.failure = QStringLiteral("файл %1 не найден").arg(QString::fromStdString(file.string()));
        return extract;
    }
    archive::EventStore store;
    archive::StoreStatus status = store.Open(file, false);
    if (status == archive::StoreStatus::Ok) {
        // The last day to its last millisecond, as the event window and `qav510 events --until` take it.
        archive::EventQuery query = archive::QueryOf({std::nullopt, period.from, period.to, QString()});
        // One more than is kept tells a longer period; newest first, so that what is kept is the latest.
        query.limit = limit + 1;
        status = store.Query(query, extract.events);
    }
    if (status != archive::StoreStatus::Ok) {
        extract.events.clear();
        extract.failure =
            QStringLiteral("%1 (%2)").arg(QString::fromStdString(file.string()), store.LastError());
        return extract;
    }
    extract.readable = true;
    if (extract.events.size() > static_cast<std::size_t>(limit)) {
        extract.truncated = true;
        extract.events.resize(static_cast<std::size_t>(limit));
    }
    std::reverse(extract.events.begin(), extract.events.end());
    return extract;
}

QString ArchiveSectionHtml(const ArchiveExtract& extract, const ArchivePeriod& period) {
    QString html =
        QStringLiteral("\r\n<p style=\"font-weight: bold; color: #FFFF00\">События архива с %1 по %2.</p>")
            .arg(DayText(period.from), DayText(period.to));
    if (!extract.readable) {
        return html + Paragraph(QStringLiteral("Архив событий прочитать не удалось: %1. Отчет составлен "
                                               "без событий архива.")
                                    .arg(CellText(extract.failure)));
    }
    if (extract.events.empty()) {
        return html + Paragraph(QStringLiteral("За выбранный период событий нет."));
    }
    if (extract.truncated) {
        html += Paragraph(QStringLiteral("За период событий больше %1; показаны последние %1. Все события "
                                         "периода показывают окно \"Журнал событий\" и qav510 events.")
                              .arg(extract.events.size()));
    }
    return html + Table(extract.events) +
           Paragraph(QStringLiteral("Время события - местное время компьютера. События расположены по "
                                    "времени (последнее событие находится снизу)."));
}

}  // namespace qav::panel
