/*
 * Builds the JSON text of relay records and alarm events by hand: Quoted escapes strings,
 * NumberText prints doubles, and Object joins name-value pairs in the order they are added, as
 * {"a": 1, "b": 2}.
 */
#include "json_format.h"

#include <charconv>

namespace qav::feed {
namespace {

QByteArray Quoted(const QString& text) {
    QByteArray out = "\"";
    // Escapes the UTF-8 bytes one by one; bytes of multibyte characters are 0x80 or above and pass
    // through unchanged.
    for (const char c : text.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            static const char* const kShort[] = {"\\b", "\\t", "\\n", nullptr, "\\f", "\\r"};
            if (u >= 8 && u <= 13 && kShort[u - 8] != nullptr) {
                out += kShort[u - 8];
            } else {
                out += QByteArray("\\u00") + QByteArray::number(u, 16).rightJustified(2, '0');
            }
        } else {
            out += c;
        }
    }
    return out + '"';
}

// Members joined as the contract writes them.
class Object {
public:
    Object& Add(const char* name, const QByteArray& value) {
        // An empty text means no member yet, so the first member opens the brace and later ones
        // are joined with a comma.
        text_ += (text_.isEmpty() ? "{\"" : ", \"") + QByteArray(name) + "\": " + value;
        return *this;
    }
    QByteArray Text() const { return text_ + '}'; }

private:
    QByteArray text_;
};

}  // namespace

QByteArray NumberText(double value) {
    char text[32];
    // to_chars gives the shortest text that reads back to the same double, e.g. 0.1 gives 0.1;
    // text that does not fit the buffer turns into null.
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? QByteArray(text, static_cast<qsizetype>(end - text)) : QByteArray("null");
}

QString IsoLocalTime(const QDateTime& time) {
    // offsetFromUtc is in seconds: 10800 gives 180 minutes and the suffix +03:00, -16200 gives
    // -270 and -04:30.
    const int offset = time.offsetFromUtc() / 60;
    const int absolute = offset < 0 ? -offset : offset;
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char(offset < 0 ? '-' : '+') +
           QStringLiteral("%1:%2")
               .arg(absolute / 60, 2, 10, QLatin1Char('0'))
               .arg(absolute % 60, 2, 10, QLatin1Char('0'));
}

QByteArray RecordJson(const RelayRecord& record) {
    Object object;
    object.Add("time", Quoted(IsoLocalTime(record.time)))
        .Add("link", Quoted(record.link))
        .Add("address", QByteArray::number(record.address))
        .Add("online", record.online ? "true" : "false");
    // An offline record carries only time, link, address, online and error.
    if (!record.online) {
        return object.Add("error", Quoted(record.error)).Text();
    }
    object.Add("firmware", record.firmware ? QByteArray::number(*record.firmware) : QByteArray("null"));
    QByteArray values = "[";
    for (const std::optional<double>& value : record.values) {
        // A size above 1 means something follows the bracket, so a comma goes before every item
        // but the first; a missing value is null.
        values += (values.size() > 1 ? ", " : "") + (value ? NumberText(*value) : QByteArray("null"));
    }
    object.Add("values", values + ']');
    object.Add("status", record.status ? QByteArray::number(*record.status) : QByteArray("null"));
    QByteArray alarms = "null";
    if (record.alarms) {
        alarms = "[";
        // The alarms list the set bit numbers, e.g. bits 0 and 3 give [0, 3]; no bit set gives []
        // and no alarm set at all gives null.
        for (int k = 0; k < monitor::kAlarmCount; ++k) {
            if (record.alarms->test(static_cast<std::size_t>(k))) {
                alarms += (alarms.size() > 1 ? ", " : "") + QByteArray::number(k);
            }
        }
        alarms += ']';
    }
    return object.Add("alarms", alarms).Text();
}

QByteArray EventJson(const AlarmEvent& event) {
    return Object()
        .Add("time", Quoted(IsoLocalTime(event.time)))
        .Add("address", QByteArray::number(event.address))
        .Add("kind", event.kind == AlarmEvent::Kind::kRaised ? "\"alarm_raised\"" : "\"alarm_cleared\"")
        .Add("alarm", QByteArray::number(event.alarm))
        .Add("value", event.value ? NumberText(*event.value) : QByteArray("null"))
        .Text();
}

}  // namespace qav::feed
