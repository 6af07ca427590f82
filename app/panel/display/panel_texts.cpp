/*
 * Turns the relay's scaled register values, clocks and link statistics into the strings the panel
 * shows. Each function stands alone and keeps no state. Integers kept in tenths, hundredths or
 * thousandths are divided and printed with a fixed number of decimals, and timer values past their
 * thresholds become "Нет". PowerEntryText and EnergyEntryText read the order of
 * PowerSelectorEntries as their index, so the three must change together.
 */
#include "panel_texts.h"

#include <algorithm>
#include <cmath>

namespace qav::panel {

namespace {

QString Fixed(double value, int decimals) {
    // Always fixed-point with exactly `decimals` digits, never in exponent form.
    return QString::number(value, 'f', decimals);
}

}  // namespace

QString AmpsText(int32_t tenths) {
    return TenthsText(tenths, QStringLiteral("А"));
}

QString VoltsText(int32_t volts) {
    return QString::number(volts) + QStringLiteral(" В");
}

QString SecondsText(int32_t seconds) {
    return QString::number(seconds) + QStringLiteral(" сек");
}

QString TenthsText(int32_t tenths, const QString& unit) {
    // Example: 123 with "А" gives "12.3 А", and -5 gives "-0.5 А".
    return Fixed(tenths / 10.0, 1) + QLatin1Char(' ') + unit;
}

QString UntilRecloseText(int32_t seconds) {
    // 899 shows "899 сек", while 900 and above show "Нет". The bar position below drops to 0 at
    // the same point, within the bar's range of 0 to 900.
    return seconds < 900 ? SecondsText(seconds) : QStringLiteral("Нет");
}

int32_t UntilReclosePosition(int32_t seconds) {
    return seconds < 900 ? seconds : 0;
}

QString BeforeOverloadTripText(int32_t seconds) {
    // Here the limit itself still shows: 600 reads "600 сек" and 601 reads "Нет". After a trip,
    // 900 still shows and 901 reads "Нет".
    return seconds > 600 ? QStringLiteral("Нет") : SecondsText(seconds);
}

QString AfterOverloadTripText(int32_t seconds) {
    return seconds > 900 ? QStringLiteral("Нет") : SecondsText(seconds);
}

QString SensorText(uint16_t raw) {
    const monitor::SensorReading reading = monitor::DecodeSensor(raw);
    // Only the temperature state, or a state this switch does not name, reaches the number below.
    switch (reading.state) {
        case monitor::SensorState::ShortCircuit:
            return QStringLiteral("К.З.");
        case monitor::SensorState::Break:
            return QStringLiteral("Обрыв");
        case monitor::SensorState::Off:
            return QStringLiteral("Откл.");
        case monitor::SensorState::Temperature:
            break;
    }
    return QString::number(reading.celsius) + QStringLiteral(" *C");
}

QStringList PowerSelectorEntries() {
    // Positions matter: 0 to 2 are the energies, 3 to 5 the totals, 6 to 14 the phase powers
    // grouped by kind, and 15 to 17 the cosines.
    return {
        QStringLiteral("Энергия полная"),
        QStringLiteral("Энергия активная"),
        QStringLiteral("Энергия реактивная"),
        QStringLiteral("Полная мощность"),
        QStringLiteral("Активная мощность"),
        QStringLiteral("Реактивная мощность"),
        QStringLiteral("Фаза 1 Полная мощность"),
        QStringLiteral("Фаза 2 Полная мощность"),
        QStringLiteral("Фаза 3 Полная мощность"),
        QStringLiteral("Фаза 1 Активная мощность"),
        QStringLiteral("Фаза 2 Активная мощность"),
        QStringLiteral("Фаза 3 Активная мощность"),
        QStringLiteral("Фаза 1 Реактивная мощность"),
        QStringLiteral("Фаза 2 Реактивная мощность"),
        QStringLiteral("Фаза 3 Реактивная мощность"),
        QStringLiteral("Фаза 1 Косинус Фи"),
        QStringLiteral("Фаза 2 Косинус Фи"),
        QStringLiteral("Фаза 3 Косинус Фи"),
    };
}

std::optional<QString> PowerEntryText(int entry, const monitor::PowerValues& p) {
    const auto hundredths = [](int32_t value, const char* unit) {
        return Fixed(value / 100.0, 2) + QLatin1Char(' ') + QString::fromUtf8(unit);
    };
    if (entry >= 3 && entry <= 5) {
        const int32_t totals[] = {p.apparent, p.active, p.reactive};
        const char* units[] = {"кВА", "кВт", "кВАр"};
        return hundredths(totals[entry - 3], units[entry - 3]);
    }
    if (entry >= 6 && entry <= 14) {
        // Example: entry 10 gives phase (10 - 6) % 3 = 1, the second phase, and group (10 - 6) / 3
        // = 1, the active power, matching "Фаза 2 Активная мощность". A value of 12345 then shows
        // as "123.45 кВт".
        const auto phase = static_cast<std::size_t>((entry - 6) % 3);
        switch ((entry - 6) / 3) {
            case 0:
                return hundredths(p.phaseApparent[phase], "кВА");
            case 1:
                return hundredths(p.phaseActive[phase], "кВт");
            default:
                return hundredths(p.phaseReactive[phase], "кВАр");
        }
    }
    if (entry >= 15 && entry <= 17) {
        // Kept in thousandths but shown with two decimals: 987 gives "0.99".
        return Fixed(p.cosPhi[static_cast<std::size_t>(entry - 15)] / 1000.0, 2);
    }
    // Entries 0 to 2, and any number outside 0 to 17, give nothing here.
    return std::nullopt;
}

std::optional<QString> EnergyEntryText(int entry, const monitor::EnergyValues& e) {
    switch (entry) {
        case 0:
            return TenthsText(e.apparent, QStringLiteral("кВА/ч"));
        case 1:
            return TenthsText(e.active, QStringLiteral("кВт/ч"));
        case 2:
            return TenthsText(e.reactive, QStringLiteral("кВАр/ч"));
        default:
            return std::nullopt;
    }
}

QString RelayClockText(const monitor::RelayClock& c) {
    // %.2d pads to two digits, so 7 seconds show as "07". The line break puts the date under the
    // time.
    return QString::asprintf("%.2d : %.2d : %.2d\r\n%.2d.%.2d.%.4d", c.hours, c.minutes, c.seconds, c.day,
                             c.month, c.year);
}

QString PcClockText(const QDateTime& now) {
    return now.toString(QStringLiteral("HH : mm : ss\r\ndd.MM.yyyy"));
}

QString ConnectionClockText(int64_t seconds) {
    // Folds negative and multi-day counts into one day: 90061 gives 3661, shown as "01 : 01 : 01",
    // and -1 gives 86399, shown as "23 : 59 : 59".
    const int64_t ofDay = (seconds % 86400 + 86400) % 86400;
    return QString::asprintf("%.2d : %.2d : %.2d", static_cast<int>(ofDay / 3600),
                             static_cast<int>(ofDay / 60 % 60), static_cast<int>(ofDay % 60));
}

QString RateText(float registersPerSecond) {
    return Fixed(registersPerSecond, 2) + QStringLiteral(" пар./сек");
}

QString ReplyShareText(std::optional<double> goodShare) {
    // 79.6 rounds to "80%". With no value, a dash shows instead of a number.
    const QString share =
        goodShare ? QStringLiteral("%1%").arg(std::lround(*goodShare)) : QStringLiteral("—");
    return QStringLiteral("Ответов: ") + share;
}

QString LostLinkText(bool recovering, bool attempting, int64_t msToNextAttempt) {
    const QString lost = QStringLiteral("Нет связи");
    if (!recovering) {
        return lost;
    }
    if (attempting) {
        return lost + QStringLiteral(", подключение...");
    }
    // Rounds up to whole seconds and never shows less than 1: 1001 ms gives 2, and 0 or a negative
    // time gives 1.
    const int64_t seconds = std::max<int64_t>(1, (msToNextAttempt + 999) / 1000);
    return lost + QStringLiteral(", повтор через %1 с").arg(seconds);
}

QString LinkSpeedText(bool tcp, int32_t baudIndex) {
    if (tcp) {
        return QStringLiteral("Modbus TCP");
    }
    return baudIndex == 1 ? QStringLiteral("19200 бит/сек") : QStringLiteral("9600 бит/сек");
}

QString UnknownText() {
    return QStringLiteral("—");
}

QString PanelCaption(bool connected, int versionMajor, int versionMinor, int deviceAddress, int firmware,
                     const QString& site) {
    // Example: version 1 and 4 put "(1.4)" after the title. Being connected adds the address and
    // firmware, and a non-empty site follows after " - ".
    QString caption = QStringLiteral("Панель Управления КАВ-510 (%1.%2)").arg(versionMajor).arg(versionMinor);
    if (connected) {
        caption +=
            QStringLiteral(" - Адрес [%1] - Версия микропрограммы [%2]").arg(deviceAddress).arg(firmware);
    }
    return site.isEmpty() ? caption : caption + QStringLiteral(" - ") + site;
}

QString AlarmTimeText(const QDateTime& listed) {
    return listed.toString(QStringLiteral("HH:mm:ss"));
}

QString AlarmDateText(const QDateTime& listed) {
    return listed.toString(QStringLiteral("dd.MM.yyyy"));
}

}  // namespace qav::panel
