/*
 * Turns the link library's trace reports into text and keeps them until the traffic window drains
 * them. TrafficTap installs TrafficCallback with a TrafficLog as its context, and each report
 * becomes a TrafficEntry that is appended under the log's mutex. Drain hands everything pending to
 * the reader in one batch. TrafficLine formats an entry's time, direction, hex bytes and result;
 * TrafficDecoded strips the framing through Binary and names the function, and TrafficRow joins
 * the two. LinkStatsText renders the counters of a QAV_LinkStats on its own.
 */
#include "traffic_log.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>

#include "QAV508DLL.h"
#include "link_texts.h"

namespace qav::panel {
namespace {

// A frame counts as ASCII only if it starts with ':' and every byte is printable ASCII, CR or LF;
// a single binary byte anywhere sends it to the RTU or TCP paths instead.
bool IsAsciiFrame(const QByteArray& bytes) {
    return bytes.startsWith(':') && std::all_of(bytes.begin(), bytes.end(), [](char c) {
               return (c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n';
           });
}

// The frame's characters, with its CR LF made visible.
QString AsciiText(const QByteArray& bytes) {
    QString text = QString::fromLatin1(bytes);
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString ResultPart(const TrafficEntry& entry) {
    // Positive results read as success; zero and negative codes go to ResultText together with the
    // device's exception code.
    const QString text =
        entry.result > 0 ? QStringLiteral("Успешно") : monitor::ResultText(entry.result, entry.deviceError);
    return QString::number(entry.result) + QLatin1Char(' ') + text;
}

// The address and PDU of a frame: the hex of an ASCII frame without its LRC, a Modbus TCP frame after its
// header, an RTU frame without its CRC.
QByteArray Binary(const QByteArray& bytes) {
    if (IsAsciiFrame(bytes)) {
        // The hex lies between the ':' and the line end, which trimmed() removes:
        // ":01030000000AF2\r\n" gives 14 hex characters and 7 bytes, and chopping the LRC leaves
        // 6.
        const QByteArray hex = bytes.mid(1).trimmed();
        const QByteArray binary = QByteArray::fromHex(hex);
        // A non-hex character or an odd length leaves fewer bytes than half the hex length, and
        // such a frame, like one of a single byte, decodes to nothing.
        return binary.size() * 2 == hex.size() && binary.size() > 1 ? binary.chopped(1) : QByteArray();
    }
    const auto u = [&](int i) { return static_cast<uint8_t>(bytes[i]); };
    // A Modbus TCP header is recognised by a zero protocol identifier in bytes 2–3 and a
    // big-endian length in bytes 4–5 equal to what follows the header, so a 12-byte frame must
    // carry length 6; what is returned starts at the unit identifier.
    if (bytes.size() >= 8 && u(2) == 0 && u(3) == 0 && (u(4) << 8 | u(5)) == bytes.size() - 6) {
        return bytes.mid(6);
    }
    // Anything else is taken as RTU and loses its two CRC bytes; a frame of two bytes or fewer
    // yields nothing.
    return bytes.size() > 2 ? bytes.chopped(2) : QByteArray();
}

}  // namespace

QString TrafficDecoded(const TrafficEntry& entry) {
    const QByteArray b = Binary(entry.bytes);
    // With fewer than two bytes there is no address and function to show, so the row stays the
    // bare TrafficLine.
    if (b.size() < 2) {
        return {};
    }
    const auto u8 = [&](int i) { return static_cast<uint8_t>(b[i]); };
    const auto u16 = [&](int i) { return u8(i) << 8 | u8(i + 1); };
    const QString address = QStringLiteral("адрес %1, ").arg(u8(0));
    const uint8_t function = u8(1);
    // A set high bit marks an exception reply, whose third byte is the code, printed with two
    // digits.
    if ((function & 0x80) != 0 && b.size() >= 3) {
        return address + QStringLiteral("исключение %1: %2")
                             .arg(u8(2), 2, 10, QLatin1Char('0'))
                             .arg(monitor::ExceptionName(u8(2)));
    }
    // The direction tells the two forms of function 03 apart: the request "01 03 00 00 00 02 C4
    // 0B" decodes to address 1, register 0, 2 registers, while a reply carries a byte count that
    // is halved into registers.
    if (function == 0x03 && !entry.received && b.size() >= 6) {
        return address + QStringLiteral("чтение (03) с регистра %1, %2 рег.").arg(u16(2)).arg(u16(4));
    }
    if (function == 0x03 && entry.received && b.size() >= 3) {
        return address + QStringLiteral("чтение (03), %1 рег.").arg(u8(2) / 2);
    }
    if (function == 0x06 && b.size() >= 6) {
        return address + QStringLiteral("запись (06) регистра %1 = %2").arg(u16(2)).arg(u16(4));
    }
    // Any other function, or a frame too short for its form, shows only its number as two
    // uppercase hex digits.
    return address + QStringLiteral("функция %1")
                         .arg(QString::number(function, 16).toUpper().rightJustified(2, QLatin1Char('0')));
}

QString TrafficRow(const TrafficEntry& entry) {
    const QString decoded = TrafficDecoded(entry);
    const QString line = TrafficLine(entry);
    return decoded.isEmpty() ? line : line + QStringLiteral("  ‖ ") + decoded;
}

QString LinkStatsText(const QAV_LinkStats& s) {
    uint64_t exceptions = 0;
    QStringList byCode;
    // All 256 exception counters are summed into one total, and only the codes that occurred are
    // listed by name.
    for (uint32_t code = 0; code < 256; ++code) {
        if (s.exceptions[code] != 0) {
            exceptions += s.exceptions[code];
            byCode << QStringLiteral("%1 %2: %3")
                          .arg(code, 2, 10, QLatin1Char('0'))
                          .arg(monitor::ExceptionName(code))
                          .arg(s.exceptions[code]);
        }
    }
    // The reply share is good replies over requests, and 0 when there were no requests: 200
    // requests with 190 good replies show 95.0%.
    const double share =
        s.requests == 0 ? 0.0 : 100.0 * static_cast<double>(s.goodReplies) / static_cast<double>(s.requests);
    QString text = QStringLiteral(
                       "Запросов: %1   Ответов: %2 (%3%)   Таймаутов: %4   Ошибок CRC/LRC: %5   "
                       "Исключений: %6   Прочих ошибок: %7")
                       .arg(s.requests)
                       .arg(s.goodReplies)
                       .arg(share, 0, 'f', 1)
                       .arg(s.timeouts)
                       .arg(s.checksumErrors)
                       .arg(exceptions)
                       .arg(s.otherFaults);
    if (!byCode.isEmpty()) {
        text += QStringLiteral("\nИсключения: ") + byCode.join(QStringLiteral("; "));
    }
    // The times arrive in microseconds and are printed in milliseconds with one decimal, so 1234
    // µs shows as 1.2.
    const auto ms = [](uint32_t us) { return QString::number(us / 1000.0, 'f', 1); };
    text +=
        QStringLiteral("\nВремя ответа за минуту, мс: мин %1   медиана %2   95% %3   макс %4   (ответов: %5)")
            .arg(ms(s.responseMinUs), ms(s.responseMedianUs), ms(s.response95Us), ms(s.responseMaxUs))
            .arg(s.responses);
    return text;
}

QString TrafficLine(const TrafficEntry& entry) {
    QStringList parts;
    parts << QDateTime::fromMSecsSinceEpoch(entry.msecsSinceEpoch).toString(QStringLiteral("HH:mm:ss.zzz"));
    parts << (entry.received ? QStringLiteral("←") : QStringLiteral("→"));
    if (entry.bytes.isEmpty()) {
        parts << QStringLiteral("(нет данных)");
    } else {
        // The bytes appear as uppercase hex pairs separated by spaces; an ASCII frame also gets
        // its quoted text after them.
        parts << QString::fromLatin1(entry.bytes.toHex(' ').toUpper());
        if (IsAsciiFrame(entry.bytes)) {
            parts << AsciiText(entry.bytes);
        }
    }
    if (entry.received) {
        parts << QStringLiteral("|") << ResultPart(entry);
    }
    return parts.join(QLatin1Char(' '));
}

// The capacity is at least 1, so when Append finds the queue full there is always an oldest entry
// to drop.
TrafficLog::TrafficLog(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

void TrafficLog::Append(TrafficEntry entry) {
    std::lock_guard lock(mutex_);
    // At capacity the oldest pending entry goes and is counted, so Append never waits for the
    // reader and the queue never grows beyond capacity.
    if (pending_.size() == capacity_) {
        pending_.pop_front();
        ++dropped_;
    }
    pending_.push_back(std::move(entry));
}

TrafficLog::Batch TrafficLog::Drain() {
    std::deque<TrafficEntry> taken;
    Batch batch;
    {
        std::lock_guard lock(mutex_);
        // The swap leaves an empty queue for Append and keeps the mutex held only briefly; the
        // entries are moved into the vector after the lock is released.
        taken.swap(pending_);
        // The dropped count is taken and reset together with the entries, so it counts exactly the
        // losses before this batch.
        batch.dropped = std::exchange(dropped_, 0);
    }
    batch.entries.assign(std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end()));
    return batch;
}

void TrafficCallback(void* context, int32_t direction, const uint8_t* bytes, int32_t size, int32_t result) {
    TrafficEntry entry;
    entry.msecsSinceEpoch = QDateTime::currentMSecsSinceEpoch();
    entry.received = direction == QAV_TRACE_RECEIVED;
    entry.bytes = QByteArray(reinterpret_cast<const char*>(bytes), size);
    entry.result = result;
    // The device error is read during the callback itself and only for a received exception
    // result; every other entry keeps 0.
    if (entry.received && result == MB_ERR_EXCEPTION) {
        entry.deviceError = MODBUS_GetDeviceError();
    }
    static_cast<TrafficLog*>(context)->Append(std::move(entry));
}

TrafficTap::TrafficTap(TrafficLog& log) {
    // Every report comes back with the log as its context, so the log must outlive the tap.
    DLL_SetTraceCallback(&TrafficCallback, &log);
}

TrafficTap::~TrafficTap() {
    // Clearing the hook stops the reports; CTrafficDlg declares its tap after its log, so the tap
    // is destroyed first.
    DLL_SetTraceCallback(nullptr, nullptr);
}

}  // namespace qav::panel
