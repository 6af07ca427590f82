#include "event_record.h"

#include <QTimeZone>
#include <array>

namespace qav::archive {

namespace {

struct KindRow {
    EventKind kind;
    const char* name;
    const char* title;
};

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

constexpr std::array<EventKind, kKinds.size()> kAllKinds = [] {
    std::array<EventKind, kKinds.size()> kinds{};
    for (std::size_t i = 0; i < kKinds.size(); ++i) {
        kinds[i] = kKinds[i].kind;
    }
    return kinds;
}();

const KindRow& Row(EventKind kind) {
    return kKinds[static_cast<std::size_t>(kind)];
}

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
    return QString::fromLatin1(Row(kind).name);
}

std::optional<EventKind> KindFromName(const QString& name) {
    for (const KindRow& row : kKinds) {
        if (name == QLatin1String(row.name)) {
            return row.kind;
        }
    }
    return std::nullopt;
}

QString KindTitle(EventKind kind) {
    return QString::fromUtf8(Row(kind).title);
}

QString SourceName(EventSource source) {
    return source == EventSource::Panel ? QStringLiteral("panel") : QStringLiteral("qav510");
}

QDateTime LocalNow() {
    return QDateTime::currentDateTime();
}

QString IsoLocalTime(const QDateTime& time) {
    const int offset = time.offsetFromUtc();
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + (offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString NumberText(double value) {
    return QString::number(value, 'g', 12);
}

EventRecord NewEvent(EventKind kind, const RelayTag& relay, const QString& text) {
    EventRecord event;
    event.time = LocalNow();
    event.kind = kind;
    event.relay = relay;
    event.text = text;
    return event;
}

EventRecord GapEvent(const RelayTag& relay, std::optional<int64_t> lost) {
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
        default:
            text = QStringLiteral("Связь с реле восстановлена");
            break;
    }
    return NewEvent(kind, relay, text);
}

EventRecord CommandEvent(const RelayTag& relay, const QString& command) {
    EventRecord event =
        NewEvent(EventKind::Command, relay, QStringLiteral("Команда: %1").arg(CommandTitle(command)));
    event.command = command;
    return event;
}

EventRecord ParamWriteEvent(const RelayTag& relay, int reg, const QString& name,
                            std::optional<double> oldValue, double newValue, const QString& origin) {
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
    return NewEvent(EventKind::Settings, {}, what);
}

EventRecord PasswordFailedEvent(const QString& where) {
    return NewEvent(EventKind::PasswordFailed, {}, QStringLiteral("Неверный пароль: %1").arg(where));
}

}  // namespace qav::archive
