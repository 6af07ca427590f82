/*
 * Gives each event kind its stored name and its shown title from one table, stamps events with the
 * computer's local time and offset, writes moments as text in three fixed layouts, and builds each
 * kind of EventRecord with its Russian text. Names and titles are looked up by the kind's numeric
 * value, and AllKinds is built from the same rows. LocalNow and StampText skip Qt's per-call zone
 * and pattern work by using the C library's zone rules and writing digits by hand. Every builder
 * goes through NewEvent, which takes the time once.
 */
#include "event_record.h"

#include <array>
#include <atomic>
#include <ctime>

namespace qav::archive {

namespace {

struct KindRow {
    EventKind kind;
    const char* name;
    const char* title;
};

// Must list the kinds in EventKind's order: KindName and KindTitle index the texts by the kind's
// numeric value, so a row out of place gives another kind's name. The size must equal the number
// of rows, or the trailing rows are value-initialised with null names.
constexpr std::array<KindRow, 13> kKinds = {{
    {EventKind::Journal, "journal", "Журнал реле"},
    {EventKind::Gap, "gap", "Пропуск журнала"},
    {EventKind::AlarmRaised, "alarm_raised", "Авария"},
    {EventKind::AlarmCleared, "alarm_cleared", "Авария снята"},
    {EventKind::Connect, "connect", "Подключение"},
    {EventKind::Disconnect, "disconnect", "Отключение"},
    {EventKind::LinkLost, "link_lost", "Связь потеряна"},
    {EventKind::LinkRecovered, "link_recovered", "Связь восстановлена"},
    {EventKind::Command, "command", "Команда"},
    {EventKind::ParamWrite, "param_write", "Запись параметра"},
    {EventKind::ClockSync, "clock_sync", "Синхронизация времени"},
    {EventKind::Settings, "settings", "Настройки"},
    {EventKind::PasswordFailed, "password_failed", "Неверный пароль"},
}};

// Computed at compile time from the table, so AllKinds follows the table's order.
constexpr std::array<EventKind, kKinds.size()> kAllKinds = [] {
    std::array<EventKind, kKinds.size()> kinds{};
    for (std::size_t i = 0; i < kKinds.size(); ++i) {
        kinds[i] = kKinds[i].kind;
    }
    return kinds;
}();

// The names and titles made once: a month's rows would otherwise make one of each for every row.
const std::array<QString, kKinds.size()>& Texts(bool titles) {
    // Names are ASCII and read as Latin-1; titles are Cyrillic and must be read as UTF-8.
    static const auto made = [](bool title) {
        std::array<QString, kKinds.size()> texts;
        for (std::size_t i = 0; i < kKinds.size(); ++i) {
            texts[i] = title ? QString::fromUtf8(kKinds[i].title) : QString::fromLatin1(kKinds[i].name);
        }
        return texts;
    };
    // Function-local statics: each array is built on the first call, once, with thread-safe
    // initialisation by the language's rules.
    static const std::array<QString, kKinds.size()> names = made(false);
    static const std::array<QString, kKinds.size()> titleTexts = made(true);
    return titles ? titleTexts : names;
}

// Any command other than start, stop or reset, including an unknown or empty one, gets the fourth
// title.
QString CommandTitle(const QString& command) {
    if (command == QLatin1String("start")) {
        return QStringLiteral("пуск");
    }
    if (command == QLatin1String("stop")) {
        return QStringLiteral("стоп");
    }
    if (command == QLatin1String("reset")) {
        return QStringLiteral("сброс");
    }
    return QStringLiteral("перезапуск");
}

}  // namespace

std::span<const EventKind> AllKinds() {
    return kAllKinds;
}

QString KindName(EventKind kind) {
    return Texts(false)[static_cast<std::size_t>(kind)];
}

// A linear, case-sensitive search of the table's rows: "Journal" or " journal" gives nothing.
std::optional<EventKind> KindFromName(const QString& name) {
    for (const KindRow& row : kKinds) {
        if (name == QLatin1String(row.name)) {
            return row.kind;
        }
    }
    return std::nullopt;
}

QString KindTitle(EventKind kind) {
    return Texts(true)[static_cast<std::size_t>(kind)];
}

QString SourceName(EventSource source) {
    // Built once; each call returns a copy that shares the same string data.
    static const QString panel = QStringLiteral("panel");
    static const QString tool = QStringLiteral("qav510");
    return source == EventSource::Panel ? panel : tool;
}

QDateTime LocalNow() {
    const qint64 msecs = QDateTime::currentMSecsSinceEpoch();
    // Qt's local time looks at the system's zone file again at every conversion (a stat() each), which at
    // 1,000 events a second costs more than the rest of an event; the C library's rules, loaded once, are
    // looked at again once a second, so that a zone changed by the operator is taken within a second.
    static std::atomic<qint64> rulesSecond{-1};
    // Whole seconds of the moment. The exchange lets only the first caller in each new second, on
    // any thread, reload the rules; relaxed order suffices because the value guards no other data.
    const std::time_t seconds = static_cast<std::time_t>(msecs / 1000);
    if (rulesSecond.exchange(seconds, std::memory_order_relaxed) != seconds) {
        // Rereads the zone settings, so a zone changed by the operator is taken within a second.
        tzset();
    }
    std::tm local{};
    // If the conversion fails the offset is unknown, so Qt's own local time is used instead.
    if (localtime_r(&seconds, &local) == nullptr) {
        return QDateTime::currentDateTime();
    }
    // tm_gmtoff is seconds east of UTC: a zone three hours ahead gives 10800, so the moment is
    // returned at a fixed +03:00.
    return AtOffset(msecs, static_cast<int>(local.tm_gmtoff));
}

QDateTime AtOffset(qint64 msecs, int offsetSeconds) {
    // A fixed offset rather than a zone: the offset is all an event keeps, and a zone's every conversion
    // asks the zone again.
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::OffsetFromUTC, offsetSeconds);
}

namespace {

// The civil date of a day counted from 1970-01-01 (the proleptic Gregorian calendar).
void CivilDate(qint64 days, int& year, int& month, int& day) {
    // Moves the count to start on a March 1, so February, with its leap day, ends each year. Day
    // 0: 719468, era 4, dayOfEra 135080, yearOfEra 369, dayOfYear 306, shifted 10, giving day 1,
    // month 1, year 369 + 1600 + 1 = 1970.
    days += 719468;
    // Floor division by the 146097 days of 400 Gregorian years; subtracting 146096 first rounds a
    // negative count down instead of toward zero.
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    // Removes the era's leap days (one each 4 years, less one each 100, and the last day of the
    // era) before dividing by 365, giving the year 0-399 within the era.
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months counted from March, 0-11, from 153-day runs of five months; 10 and 11 are January and
    // February, which belong to the next civil year, hence the +1 for month <= 2.
    const qint64 shifted = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
    month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// Writes exactly `digits` digits right to left, padding with zeros and dropping any higher ones:
// Put(at, 7, 2) gives "07", Put(at, 123, 2) gives "23". The value must not be negative.
void Put(char16_t*& at, int value, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
        at[i] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    }
    at += digits;
}

// "+03:00", "-05:30": hours and minutes east of UTC.
void PutOffset(char16_t*& at, int offsetSeconds) {
    // Sign and magnitude apart: -19800 gives '-', 330 minutes and "-05:30"; the % 100 keeps the
    // hours to two digits.
    const int minutes = (offsetSeconds < 0 ? -offsetSeconds : offsetSeconds) / 60;
    *at++ = offsetSeconds < 0 ? u'-' : u'+';
    Put(at, minutes / 60 % 100, 2);
    *at++ = u':';
    Put(at, minutes % 60, 2);
}

}  // namespace

QString StampText(const QDateTime& time, StampStyle style) {
    // An invalid time gives an empty string in every style.
    if (!time.isValid()) {
        return {};
    }
    const int offset = time.offsetFromUtc();
    // UTC milliseconds plus the offset: the fields below are the wall clock at that offset.
    const qint64 local = time.toMSecsSinceEpoch() + qint64(offset) * 1000;
    // Floor division, so moments before 1970 fall on the right day: local -1 gives day -1 and
    // msOfDay 86399999, that is 23:59:59.999.
    const qint64 days = (local >= 0 ? local : local - 86399999) / 86400000;
    const auto msOfDay = static_cast<int>(local - days * 86400000);
    int year = 0;
    int month = 0;
    int day = 0;
    CivilDate(days, year, month, day);
    // Put writes four digits, so only years 0-9999 are written by hand.
    if (year < 0 || year > 9999) {
        // Years of other than four digits, which no event has, as Qt writes them.
        const QString pattern = style == StampStyle::DayFirst ? QStringLiteral("dd.MM.yyyy HH:mm:ss")
                                : style == StampStyle::Text   ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                                              : QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");
        // Six characters, as "+03:00", fill this buffer.
        char16_t zone[8];
        char16_t* end = zone;
        PutOffset(end, offset);
        return time.toString(pattern) + (style == StampStyle::Iso
                                             ? QString(reinterpret_cast<const QChar*>(zone), end - zone)
                                             : QString());
    }
    // Written by hand: QDateTime::toString reads its pattern and the locale at every call, the greater part
    // of the cost of a month's rows.
    char16_t buffer[32];
    // The longest layout, Iso, is 29 characters: 10 for the date, 1 separator, 12 for the time
    // with milliseconds and 6 for the offset.
    char16_t* at = buffer;
    const auto put = [&at](char16_t c) { *at++ = c; };
    if (style == StampStyle::DayFirst) {
        Put(at, day, 2);
        put(u'.');
        Put(at, month, 2);
        put(u'.');
        Put(at, year, 4);
    } else {
        Put(at, year, 4);
        put(u'-');
        Put(at, month, 2);
        put(u'-');
        Put(at, day, 2);
    }
    put(style == StampStyle::Iso ? u'T' : u' ');
    Put(at, msOfDay / 3600000, 2);
    put(u':');
    Put(at, msOfDay / 60000 % 60, 2);
    put(u':');
    Put(at, msOfDay / 1000 % 60, 2);
    // DayFirst shows whole seconds only.
    if (style != StampStyle::DayFirst) {
        put(u'.');
        Put(at, msOfDay % 1000, 3);
    }
    if (style == StampStyle::Iso) {
        PutOffset(at, offset);
    }
    return QString(reinterpret_cast<const QChar*>(buffer), at - buffer);
}

QString IsoLocalTime(const QDateTime& time) {
    return StampText(time, StampStyle::Iso);
}

QString NumberText(double value) {
    // Up to 12 significant digits, no trailing zeros or point: 3.0 gives "3", 2.5 gives "2.5",
    // 1e15 gives "1e+15".
    return QString::number(value, 'g', 12);
}

EventRecord NewEvent(EventKind kind, const RelayTag& relay, const QString& text) {
    EventRecord event;
    // Every builder below gets its time here, when the event is made.
    event.time = LocalNow();
    event.kind = kind;
    event.relay = relay;
    event.text = text;
    return event;
}

EventRecord GapEvent(const RelayTag& relay, std::optional<int64_t> lost) {
    // With a known count the text gives it; without one, a general text, and lost stays empty.
    EventRecord event =
        NewEvent(EventKind::Gap, relay,
                 lost ? QStringLiteral("Пропуск в журнале реле: %1 записей перезаписаны до чтения").arg(*lost)
                      : QStringLiteral("Пропуск в журнале реле: журнал переполнился с прошлого чтения, "
                                       "часть записей может быть утрачена"));
    event.lost = lost;
    return event;
}

EventRecord LinkEvent(const RelayTag& relay, EventKind kind) {
    QString text;
    switch (kind) {
        case EventKind::Connect:
            text = QStringLiteral("Подключение к реле");
            break;
        case EventKind::Disconnect:
            text = QStringLiteral("Отключение от реле");
            break;
        case EventKind::LinkLost:
            text = QStringLiteral("Связь с реле потеряна");
            break;
        // LinkRecovered, and any other kind passed, gets the recovered text.
        default:
            text = QStringLiteral("Связь с реле восстановлена");
            break;
    }
    return NewEvent(kind, relay, text);
}

EventRecord CommandEvent(const RelayTag& relay, const QString& command) {
    EventRecord event =
        NewEvent(EventKind::Command, relay, QStringLiteral("Команда: %1").arg(CommandTitle(command)));
    // The raw command is kept as given; only the text uses the title.
    event.command = command;
    return event;
}

EventRecord ParamWriteEvent(const RelayTag& relay, int reg, const QString& name,
                            std::optional<double> oldValue, double newValue, const QString& origin) {
    // The multi-argument arg fills %2 to %5 in one pass, so a name containing "%3" is not expanded
    // again; an unknown old value shows as a dash.
    EventRecord event = NewEvent(
        EventKind::ParamWrite, relay,
        QStringLiteral("Параметр %1 (%2): %3 → %4, %5")
            .arg(reg)
            .arg(name, oldValue ? NumberText(*oldValue) : QStringLiteral("—"), NumberText(newValue), origin));
    event.reg = reg;
    event.name = name;
    event.oldValue = oldValue;
    event.newValue = newValue;
    event.origin = origin;
    return event;
}

EventRecord ClockSyncEvent(const RelayTag& relay, const QString& before, const QString& after,
                           bool verified) {
    const auto shown = [](const QString& stamp) {
        // Empty stamps show as a dash; the 'T' between date and time becomes a space for the shown
        // text only, while before and after keep the stamps as given.
        return stamp.isEmpty() ? QStringLiteral("—") : QString(stamp).replace(u'T', u' ');
    };
    EventRecord event = NewEvent(
        EventKind::ClockSync, relay,
        QStringLiteral("Синхронизация времени%1: часы реле %2 → %3")
            .arg(verified ? QString() : QStringLiteral(" не подтверждена"), shown(before), shown(after)));
    event.before = before;
    event.after = after;
    return event;
}

EventRecord SettingsEvent(const QString& what) {
    // Settings events concern no relay, so the tag stays empty.
    return NewEvent(EventKind::Settings, {}, what);
}

EventRecord PasswordFailedEvent(const QString& where) {
    return NewEvent(EventKind::PasswordFailed, {}, QStringLiteral("Неверный пароль: %1").arg(where));
}

}  // namespace qav::archive
