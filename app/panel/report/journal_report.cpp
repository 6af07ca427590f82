/*
 * Turns the relay's alarm journal and the panel's alarm list into the report file. JournalRows
 * walks the relay's ring of 50 five-register entries through a RegisterRead, and PanelRows formats
 * the list. Both use TableRow, so the two tables share one row layout. BuildReport expands the
 * template's "%%NAME%%" markers through ExpandTemplate and MatchMarker, encoding each replacement
 * with HtmlCp1251, while bytes outside markers are copied unchanged. WriteReport loads the
 * template resource for each report, builds it and hands the bytes to the atomic file write.
 */
#include "journal_report.h"

#include <QFile>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <array>
#include <string_view>

#include "QAV508DLL.h"
#include "atomic_file.h"

namespace qav::panel {
namespace {

constexpr int32_t kNewestEntryRegister = 75;
// Entry i starts at register 1000 + 5 * i, so the 50 entries cover registers 1000 to 1249.
constexpr int32_t kJournalRegister = 1000;
constexpr int32_t kEntryRegisters = 5;
constexpr int kEntries = 50;
// Alarm codes 0 to 39 index dll_nErrInfo; JournalRows stops at any higher code.
constexpr uint16_t kAlarmKinds = 40;

struct MarkerName {
    std::string_view name;
    ReportMarker marker;
};

// In the order names are tried: a name that begins with an earlier one is taken for it.
constexpr std::array kMarkers = {
    MarkerName{"CURRENT_DATE", ReportMarker::CurrentDate},
    MarkerName{"CURRENT_TIME", ReportMarker::CurrentTime},
    MarkerName{"DEVICE_NAME", ReportMarker::DeviceName},
    MarkerName{"DEVICE_FIRMWARE", ReportMarker::DeviceFirmware},
    MarkerName{"DEVICE_LAN", ReportMarker::DeviceLan},
    MarkerName{"EVENT_TABLE_DEVICE", ReportMarker::EventTableDevice},
    MarkerName{"EVENT_TABLE_DATA", ReportMarker::EventTableData},
    MarkerName{"EVENT_ARCHIVE", ReportMarker::EventArchive},
};

// Both row formats: every tag on a line of its own, each line after CR LF.
QString TableRow(int number, const QString& name, const QString& when, const QString& value, int code) {
    // number fills %1 first; then the three texts are substituted in a single multi-argument arg
    // call, so a name that itself contains "%3" or "%4" is inserted literally rather than taken as
    // a placeholder; code fills the remaining %5.
    return QStringLiteral(
               "\r\n<tr style=\"background-color: #8080FF\">"
               "\r\n<td align=\"center\">%1</td>\r\n<td></td>\r\n<td>%2</td>\r\n<td></td>"
               "\r\n<td align=\"center\">%3</td>\r\n<td></td>\r\n<td align=\"center\">%4</td>\r\n<td></td>"
               "\r\n<td align=\"center\">%5</td>\r\n</tr>")
        .arg(number)
        .arg(name, when, value)
        .arg(code);
}

// The two decimal digits of a BCD byte.
int Bcd(unsigned byte) {
    // High nibble is tens, low nibble units: 0x59 gives 5 * 10 + 9 = 59.
    return static_cast<int>((byte >> 4 & 0xF) * 10 + (byte & 0xF));
}

uint16_t Word(const uint8_t* bytes) {
    // Big-endian, as register bytes arrive: {0x01, 0x2C} gives 256 + 44 = 300.
    return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

QString TwoDigits(int value) {
    // Pads to at least two digits with zeros: 7 gives "07", while 123 stays "123".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// The characters windows-1251 has beyond ASCII.
const QSet<char32_t>& Cp1251Letters() {
    // Built once, on first use: the 128 upper bytes are decoded as windows-1251 and every
    // character that comes out is collected.
    static const QSet<char32_t> letters = [] {
        QByteArray upper;
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            upper += static_cast<char>(byte);
        }
        QSet<char32_t> set;
        const QString decoded = QStringDecoder("windows-1251").decode(upper);
        for (const char32_t c : decoded.toUcs4()) {
            set.insert(c);
        }
        set.remove(QChar::ReplacementCharacter);  // the one byte the code page leaves undefined
        return set;
    }();
    return letters;
}

// Characters below 0x80 and those the code page has are kept; any other becomes a decimal
// reference, so 'ü' (U+00FC, absent from windows-1251) becomes "&#252;". '<' and '&' pass
// unchanged, because the row texts are markup.
QByteArray HtmlCp1251(const QString& text) {
    QString mapped;
    mapped.reserve(text.size());
    // toUcs4 joins surrogate pairs, so a character beyond U+FFFF becomes one reference, not two.
    for (const char32_t c : text.toUcs4()) {
        if (c < 0x80 || Cp1251Letters().contains(c)) {
            mapped += QString::fromUcs4(&c, 1);
        } else {
            mapped += QStringLiteral("&#%1;").arg(static_cast<uint32_t>(c));
        }
    }
    // After the mapping every character is one windows-1251 has, so the encoder has nothing it
    // cannot write.
    return QStringEncoder("windows-1251").encode(mapped);
}

}  // namespace

// Each "%%" toggles between copying text and collecting a name, and a closing "%%" emits
// replace(name): "a%%X%%b" becomes "a" + replace("X") + "b". An adjacent "%%%%" asks for the empty
// name, and a marker still open at the end of the template is dropped along with its opening "%%".
QByteArray ExpandTemplate(QByteArrayView templateBytes,
                          const std::function<QByteArray(QByteArrayView name)>& replace) {
    QByteArray out;
    out.reserve(templateBytes.size());
    QByteArray name;
    bool inMarker = false;
    const qsizetype size = templateBytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = templateBytes[i];
        if (c == '%' && i + 1 < size && templateBytes[i + 1] == '%') {
            if (inMarker) {
                out += replace(name);
            }
            inMarker = !inMarker;
            name.clear();
            ++i;
        } else if (!inMarker) {
            out += c;
        } else if (name.size() < kMaxMarkerName) {
            name += c;
        } else {
            // After an overlong name, the next "%%" opens a new marker instead of closing this
            // one.
            inMarker = false;
            name.clear();
            out += c;
        }
    }
    return out;
}

// Compares bytes case-sensitively, in kMarkers order, and takes the first name the given one
// starts with.
std::optional<ReportMarker> MatchMarker(QByteArrayView name) {
    for (const MarkerName& known : kMarkers) {
        if (name.startsWith(QByteArrayView(known.name.data(), static_cast<qsizetype>(known.name.size())))) {
            return known.marker;
        }
    }
    return std::nullopt;
}

RegisterRead LinkRegisterRead(int32_t address, int32_t retries) {
    // address and retries are captured by value, so the reader stays usable after the subject it
    // was made from is gone.
    return [address, retries](int32_t first, int32_t count, uint8_t* buffer, int32_t size) {
        return MODBUS_Read03(address, first, count, buffer, size, retries);
    };
}

// The high byte of dayHours is the day and its low byte the hour. In yearMonth the high byte is
// the year past 2000, padded to four digits, and the low byte is the month. In minutesSeconds the
// high byte is minutes and the low byte seconds, each in BCD. For example, dayHours 0x0914 gives
// day "09" and hour "14".
QString JournalStampText(uint16_t minutesSeconds, uint16_t dayHours, uint16_t yearMonth) {
    return QStringLiteral("%1.%2.%3  %4:%5:%6")
        .arg(TwoDigits(Bcd(dayHours >> 8u)), TwoDigits(Bcd(yearMonth & 0xFFu)))
        .arg(Bcd(yearMonth >> 8u) + 2000, 4, 10, QLatin1Char('0'))
        .arg(TwoDigits(Bcd(dayHours & 0xFFu)), TwoDigits(Bcd(minutesSeconds >> 8u)),
             TwoDigits(Bcd(minutesSeconds & 0xFFu)));
}

QString JournalValueText(uint16_t code, uint16_t value) {
    // The modulo keeps any code inside the 40-entry table; JournalRows only passes codes below 40.
    const _tagSTRUCT_ERR_INFO& info = dll_nErrInfo[code % kAlarmKinds];
    const QString unit = QString::fromUtf16(info.szUnit);
    // A divisor above 1 scales the value with one decimal: 123 with divisor 10 gives "12.3" and
    // the unit; otherwise the raw integer is shown.
    if (info.nDivisor > 1) {
        return QStringLiteral("%1 %2").arg(static_cast<double>(value) / info.nDivisor, 0, 'f', 1).arg(unit);
    }
    return QStringLiteral("%1 %2").arg(value).arg(unit);
}

QString JournalRows(const RegisterRead& read) {
    // 20 bytes hold one entry's 5 registers of 2 bytes; the one-register read of register 75 uses
    // the same buffer.
    std::array<uint8_t, 20> buffer{};
    int index = 0;
    if (read(kNewestEntryRegister, 1, buffer.data(), static_cast<int32_t>(buffer.size())) > 0) {
        // A value outside the ring would send the walk into registers that are not the journal.
        const int newest = Word(buffer.data());
        // With newest 7 the walk reads entries 7, 6, …, 0, 49, …, 8; a failed read of register 75
        // starts the walk at entry 0.
        index = newest < kEntries ? newest : 0;
    }
    QString rows;
    int number = 1;
    // The index steps down by one and wraps from 0 to 49, so exactly 50 reads are tried unless a
    // high code stops the walk early.
    for (int k = 0; k < kEntries; ++k, index = index == 0 ? kEntries - 1 : index - 1) {
        const int32_t result = read(kJournalRegister + kEntryRegisters * index, kEntryRegisters,
                                    buffer.data(), static_cast<int32_t>(buffer.size()));
        // Anything but a full 10 bytes, including an error result, skips the entry without using
        // up a row number.
        if (result != 2 * kEntryRegisters) {
            continue;
        }
        const uint16_t code = Word(&buffer[0]);
        if (code >= kAlarmKinds) {
            // The walk ends here, so no older entry past this one is read, even a readable one.
            break;
        }
        const uint16_t value = Word(&buffer[2]);
        rows += TableRow(number++, QString::fromUtf16(dll_nErrInfo[code].szDescription),
                         JournalStampText(Word(&buffer[4]), Word(&buffer[6]), Word(&buffer[8])),
                         JournalValueText(code, value), code);
    }
    return rows;
}

QString PanelRows(const std::vector<PanelAlarmRow>& rows) {
    QString out;
    int number = 1;
    for (const PanelAlarmRow& row : rows) {
        // The time comes before the date here, joined by a space, while the journal's stamp puts
        // the date first.
        out += TableRow(number++, row.description, row.time + QLatin1Char(' ') + row.date, row.value,
                        row.alarmIndex);
    }
    return out;
}

QByteArray BuildReport(QByteArrayView templateBytes, const ReportInputs& inputs) {
    const auto text = [&inputs](ReportMarker marker) -> QString {
        const QDate date = inputs.now.date();
        const QTime time = inputs.now.time();
        switch (marker) {
            case ReportMarker::CurrentDate:
                // The date is not zero-padded, so day 5 of month 3 comes out as "5.3." followed by
                // the year; the time below is padded.
                return QStringLiteral("%1.%2.%3").arg(date.day()).arg(date.month()).arg(date.year());
            case ReportMarker::CurrentTime:
                return QStringLiteral("%1:%2:%3")
                    .arg(TwoDigits(time.hour()), TwoDigits(time.minute()), TwoDigits(time.second()));
            case ReportMarker::DeviceName:
                return QStringLiteral("\"КАВ-510\" : ID_%1").arg(inputs.identity);
            case ReportMarker::DeviceFirmware:
                return QString::number(inputs.firmware);
            case ReportMarker::DeviceLan:
                return QString::number(inputs.address);
            case ReportMarker::EventTableDevice:
                return inputs.journalRows;
            case ReportMarker::EventTableData:
                return inputs.panelRows;
            case ReportMarker::EventArchive:
                return inputs.archiveSection;
        }
        // Reached only for a value outside the enum's listed markers; it gives an empty text.
        return {};
    };
    return ExpandTemplate(templateBytes, [&](QByteArrayView name) -> QByteArray {
        const std::optional<ReportMarker> marker = MatchMarker(name);
        // An unknown name yields no bytes, so its marker disappears from the report.
        return marker ? HtmlCp1251(text(*marker)) : QByteArray();
    });
}

std::optional<QByteArray> ReportTemplate() {
    // The template is a Qt resource built into the program; it is read afresh for each report.
    QFile resource(QStringLiteral(":/report/journal_report.html"));
    if (!resource.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return resource.readAll();
}

platform::PromptRequest ReportFailureBox(ReportFailure failure) {
    // Every failure other than TemplateMissing gets the disk message.
    const QString text =
        failure == ReportFailure::TemplateMissing
            ? QStringLiteral("Невозможно найти шаблон HTML отчета. Ресурс недоступен.")
            : QStringLiteral(
                  "Невозможно создать файл отчета. Нет доступа к диску или недостаточно свободного места.");
    return {text, QStringLiteral("Ошибка"), platform::PromptIcon::Error};
}

std::optional<ReportFailure> WriteReport(const std::filesystem::path& file, const ReportInputs& inputs) {
    const std::optional<QByteArray> templateBytes = ReportTemplate();
    if (!templateBytes) {
        return ReportFailure::TemplateMissing;
    }
    const QByteArray report = BuildReport(*templateBytes, inputs);
    if (!platform::WriteFileAtomically(
            file, std::string_view(report.constData(), static_cast<std::size_t>(report.size())))) {
        return ReportFailure::FileNotWritten;
    }
    return std::nullopt;
}

}  // namespace qav::panel
