/*
 * Turns EventRecord values into three text forms: a line a person can read, CSV rows and JSON
 * Lines objects. CSV and JSON are built as UTF-8 byte arrays. The column order of CsvHeader
 * matches the cell order of EventCsvLine, and an empty optional becomes an empty cell. JsonObject
 * gathers members in call order; EventJsonLine adds only the members that suit the event's kind
 * and writes null for absent values. RelayText keeps its last result per thread, so consecutive
 * rows naming the same relay reuse one string.
 */
#include "event_format.h"

namespace qav::archive {

namespace {

// The cast to unsigned char keeps the bytes of non-ASCII UTF-8 letters, which are negative as
// signed char, out of the control range, so they pass unescaped.
bool NeedsJsonEscape(const QByteArray& utf8) {
    for (const char c : utf8) {
        if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) {
            return true;
        }
    }
    return false;
}

QByteArray JsonString(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out += '"';
    // Fast path: a text with nothing to escape is copied in a single append.
    if (!NeedsJsonEscape(utf8)) {
        return out.append(utf8).append('"');
    }
    for (const char c : utf8) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            out += QByteArray("\\u00") +
                   QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

// An absent value gives an empty string, which becomes an empty CSV cell.
QString Number(std::optional<double> value) {
    return value ? NumberText(*value) : QString();
}

QString Integer(std::optional<int64_t> value) {
    return value ? QString::number(*value) : QString();
}

// A cell after the separator of the one before; quoted when it holds a separator, a quote or a line break.
void AppendCsvCell(QByteArray& line, const QString& text, bool first = false) {
    // The separator comes before every cell except the first, so an empty cell still keeps its
    // place: cells "a", "" and "b" give a;;b.
    if (!first) {
        line += ';';
    }
    if (text.isEmpty()) {
        return;
    }
    QByteArray cell = text.toUtf8();
    if (cell.contains(';') || cell.contains('"') || cell.contains('\n') || cell.contains('\r')) {
        // Inner quotes are doubled before the cell is wrapped in quotes, so ab"c becomes "ab""c".
        cell.replace("\"", "\"\"");
        line.append('"').append(cell).append('"');
    } else {
        line += cell;
    }
}

// JSON Lines members in the contract's order.
class JsonObject {
public:
    void Text(const char* name, const QString& text) { Member(name, JsonString(text)); }
    void NullableText(const char* name, const QString& text) {
        // An empty text is written as JSON null instead of "".
        text.isEmpty() ? Member(name, "null") : Text(name, text);
    }
    void Number(const char* name, std::optional<double> value) {
        // The number's text is written unquoted, as a JSON number; an absent value gives null.
        Member(name, value ? NumberText(*value).toLatin1() : QByteArray("null"));
    }
    void Integer(const char* name, std::optional<int64_t> value) {
        Member(name, value ? QByteArray::number(*value) : QByteArray("null"));
    }
    // Wraps the members in braces; an object with no members gives {}.
    QByteArray Done() const {
        QByteArray done;
        done.reserve(body_.size() + 2);
        return done.append('{').append(body_).append('}');
    }

private:
    void Member(const char* name, const QByteArray& json) {
        // A comma and a space go before every member except the first, so the output follows the
        // order of the calls.
        if (!body_.isEmpty()) {
            body_ += ", ";
        }
        body_.append('"').append(name).append("\": ").append(json);
    }
    QByteArray body_;
};

// Widens an optional int to the int64_t that the integer writers take, and keeps an absent value
// absent.
std::optional<int64_t> Wide(std::optional<int> value) {
    return value ? std::optional<int64_t>(*value) : std::nullopt;
}

}  // namespace

QString RelayText(const RelayTag& relay) {
    // The rows of a query name one relay or a few, one after another: the last text is given again.
    thread_local RelayTag lastRelay;
    thread_local QString lastText;
    // A null lastText marks the cache as unset, so a default RelayTag asked for first is still
    // formatted and not answered with an empty cached string.
    if (relay == lastRelay && !lastText.isNull()) {
        return lastText;
    }
    QString text = relay.link;
    if (relay.address) {
        text += QStringLiteral(" адрес %1").arg(*relay.address);
    }
    if (relay.firmware) {
        text += QStringLiteral(" (прошивка %1)").arg(*relay.firmware);
    }
    lastRelay = relay;
    // Trimming stops a relay with an empty link from starting with a space: " адрес 1" becomes
    // "адрес 1".
    lastText = text.trimmed();
    return lastText;
}

QString EventTextLine(const EventRecord& event) {
    const QString stamp = StampText(event.time, StampStyle::Text);
    const QString kind = KindTitle(event.kind);
    const QString relay = RelayText(event.relay);
    const QString source = SourceName(event.source);
    const QLatin1String gap("  ");
    QString line;
    // Made in one piece: each '+' of QString would make a string of its own.
    line.reserve(stamp.size() + kind.size() + relay.size() + event.text.size() + event.user.size() +
                 event.host.size() + source.size() + 16);
    // When the relay text is empty, both the relay and its gap are left out.
    line.append(stamp).append(gap).append(kind);
    if (!relay.isEmpty()) {
        line.append(gap).append(relay);
    }
    line.append(gap).append(event.text).append(gap).append(u'(').append(event.user).append(u'@');
    line.append(event.host).append(QLatin1String(", ")).append(source).append(u')');
    return line;
}

QByteArray CsvHeader() {
    return "time;kind;link;address;firmware;user;host;source;text;alarm;value;relay_time;lost;command;"
           "register;"
           "name;old;new;origin;before;after\n";
}

QByteArray EventCsvLine(const EventRecord& e) {
    QByteArray line;
    line.reserve(256);
    // The time is the first cell and gets no leading separator.
    AppendCsvCell(line, IsoLocalTime(e.time), true);
    // The cells follow CsvHeader's order from kind onward; changing one list requires the same
    // change in the other.
    for (const QString& cell : {KindName(e.kind),
                                e.relay.link,
                                Integer(Wide(e.relay.address)),
                                Integer(Wide(e.relay.firmware)),
                                e.user,
                                e.host,
                                SourceName(e.source),
                                e.text,
                                Integer(Wide(e.alarm)),
                                Number(e.value),
                                e.relayTime,
                                Integer(e.lost),
                                e.command,
                                Integer(Wide(e.reg)),
                                e.name,
                                Number(e.oldValue),
                                Number(e.newValue),
                                e.origin,
                                e.before,
                                e.after}) {
        AppendCsvCell(line, cell);
    }
    return line.append('\n');
}

QByteArray EventJsonLine(const EventRecord& e) {
    JsonObject json;
    json.Text("time", IsoLocalTime(e.time));
    json.Text("kind", KindName(e.kind));
    // link, address and firmware are written only when set, while user, host, source and text are
    // always written.
    if (!e.relay.link.isEmpty()) {
        json.Text("link", e.relay.link);
    }
    if (e.relay.address) {
        json.Integer("address", *e.relay.address);
    }
    if (e.relay.firmware) {
        json.Integer("firmware", *e.relay.firmware);
    }
    json.Text("user", e.user);
    json.Text("host", e.host);
    json.Text("source", SourceName(e.source));
    json.Text("text", e.text);
    // Members beyond the common ones depend on the kind; any kind not listed here gets none.
    switch (e.kind) {
        case EventKind::Journal:
        case EventKind::AlarmRaised:
        case EventKind::AlarmCleared:
            json.Integer("alarm", Wide(e.alarm));
            json.Number("value", e.value);
            // Of the three alarm-like kinds, only Journal carries relay_time.
            if (e.kind == EventKind::Journal) {
                json.Text("relay_time", e.relayTime);
            }
            break;
        case EventKind::Gap:
            json.Integer("lost", e.lost);
            break;
        case EventKind::Command:
            json.Text("command", e.command);
            break;
        case EventKind::ParamWrite:
            json.Integer("register", Wide(e.reg));
            json.Text("name", e.name);
            json.Number("old", e.oldValue);
            json.Number("new", e.newValue);
            json.Text("origin", e.origin);
            break;
        case EventKind::ClockSync:
            // An empty before or after text is written as null.
            json.NullableText("before", e.before);
            json.NullableText("after", e.after);
            break;
        default:
            break;
    }
    return json.Done();
}

}  // namespace qav::archive
