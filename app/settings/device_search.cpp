/*
 * Searches serial ports for devices. RunSearch starts one worker thread per port, skipping the
 * port the panel is using. Each worker walks the options' steps of serial settings, opens the port
 * for each step through options.open, and asks every address in range for its identity through
 * ProbePort. Results, status, progress and notices go out through the SearchEvents callbacks from
 * the worker threads, concurrently, and status and found are called without a check, so they must
 * be set. StepSettingsText and ResultOfRow write and read back the same settings text.
 */
#include "device_search.h"

#include <QStringList>
#include <filesystem>
#include <thread>

#include "QAV508DLL.h"
#include "port_permission.h"
#include "serial_port.h"

namespace qav::settings {
namespace {

// A stop is seen within one slice of a pause.
constexpr std::chrono::milliseconds kPauseSlice{50};

// 1 is ASCII; any other value is RTU.
QString ProtocolText(int32_t protocol) {
    return protocol == 1 ? QStringLiteral("ASCII") : QStringLiteral("RTU");
}

// Owns the descriptor and closes it once, when destroyed; copying is deleted so no second close
// can happen. Each probe has its own buffers, so concurrent workers share none.
class SerialProbe final : public ProbePort {
public:
    SerialProbe(int fd, const SearchStep& step) : fd_(fd), step_(step) {}
    ~SerialProbe() override { link::CloseSerial(fd_); }
    SerialProbe(const SerialProbe&) = delete;
    SerialProbe& operator=(const SerialProbe&) = delete;

    // Asks for two holding registers from register 0, making up to retries + 1 attempts and
    // stopping at the first result above 0. When the result is at least 4, data[0..1] and
    // data[2..3] are read big-endian: bytes 1 and 2 give 258.
    int32_t ReadIdentity(int32_t address, int32_t retries, uint16_t& identity, uint16_t& firmware) override {
        const link::Request request{static_cast<uint8_t>(address), link::kReadHolding, 0, 2};
        uint8_t data[10] = {};
        int32_t result = MB_ERR_TIMEOUT;
        for (int32_t attempt = 0; attempt <= std::max(retries, 0) && result <= 0; ++attempt) {
            std::size_t received = 0;
            uint32_t deviceError = 0;
            result = link::SerialAttempt(fd_, request, {data, sizeof data}, step_.protocol == 1,
                                         static_cast<uint32_t>(step_.timeoutMs), {tx_, rx_, ascii_, line_},
                                         {}, deviceError, received);
        }
        if (result >= 4) {
            identity = static_cast<uint16_t>(data[0] << 8 | data[1]);
            firmware = static_cast<uint16_t>(data[2] << 8 | data[3]);
        }
        return result;
    }

private:
    int fd_;
    SearchStep step_;
    uint8_t tx_[link::kBufferSize] = {};
    uint8_t rx_[link::kBufferSize] = {};
    link::AsciiReceiver ascii_;
    link::LineActivity line_;
};

void Notice(const SearchEvents& events, std::size_t index, const QString& text) {
    if (events.notice) {
        events.notice(index, text);
    }
}

// Waits `pause` unless the search is stopped meanwhile.
void PauseWhileRunning(std::chrono::milliseconds pause, const std::atomic<bool>& running) {
    const auto end = std::chrono::steady_clock::now() + pause;
    while (running.load() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(kPauseSlice);
    }
}

// The full step count and a fraction of 1.0 mark the port as finished.
void Done(const SearchOptions& options, std::size_t index, const SearchEvents& events) {
    if (events.progress) {
        events.progress(index, {options.steps.size(), 0, 1.0});
    }
}

void SearchPort(const SearchOptions& options, std::size_t index, const SearchEvents& events,
                const std::atomic<bool>& running) {
    const QString& port = options.ports[index];
    // Clamped to at least 1, so `total` is not zero when lastAddress < firstAddress. With no
    // steps, the loop never calls `progress`.
    const int32_t addresses = std::max(options.lastAddress - options.firstAddress + 1, 1);
    const double total = static_cast<double>(addresses) * static_cast<double>(options.steps.size());
    // How far the port has come: addresses tried over all its steps.
    const auto progress = [&](std::size_t stepIndex, int32_t tried) {
        if (events.progress) {
            events.progress(index, {stepIndex, options.firstAddress + tried,
                                    (static_cast<double>(stepIndex) * addresses + tried) / total});
        }
    };
    bool opened = false;
    for (std::size_t stepIndex = 0; stepIndex < options.steps.size(); ++stepIndex) {
        const SearchStep& step = options.steps[stepIndex];
        progress(stepIndex, 0);
        if (!running.load()) {
            return;
        }
        QString status = QStringLiteral("Открываем %1...").arg(port);
        // Preset to Missing, so an open function that leaves it untouched counts as Missing.
        OpenOutcome outcome = OpenOutcome::Missing;
        const std::unique_ptr<ProbePort> probe = options.open(port, step, outcome);
        if (outcome == OpenOutcome::Missing) {
            // A group the operator lacks is the usual reason nothing is found; every step is refused alike.
            if (const std::optional<QString> problem = PortPermissionProblem(port)) {
                Notice(events, index, *problem);
                return;
            }
            continue;
        }
        // Set for a port that opened but could not be configured too, so `unopened` is reported
        // only when no step opened the port at all.
        opened = true;
        status += QStringLiteral(" OK\r\nНастраиваем...");
        if (outcome == OpenOutcome::NotConfigured || probe == nullptr) {
            events.status(index, status + QStringLiteral(" ошибка!"));
            // The pause before the next step ends early on a stop.
            PauseWhileRunning(options.setupFailurePause, running);
            continue;
        }
        status += QStringLiteral(" OK\r\nПоиск КАВ-510...");
        events.status(index, status);
        for (int32_t address = options.firstAddress; address <= options.lastAddress; ++address) {
            uint16_t identity = 0;
            uint16_t firmware = 0;
            int32_t result = 0;
            // One spare attempt per address.
            for (int attempt = 0; attempt < 2 && result <= 0; ++attempt) {
                if (!running.load()) {
                    return;
                }
                events.status(index, status + QStringLiteral(" id:%1").arg(address));
                progress(stepIndex, address - options.firstAddress);
                result = probe->ReadIdentity(address, options.retries, identity, firmware);
            }
            // Only a reply whose identity equals dll_nID is reported.
            if (result > 0 && identity == dll_nID) {
                events.found({port, QStringLiteral("КАВ-510 вер.%1").arg(firmware), QString::number(address),
                              StepSettingsText(step)});
            }
        }
    }
    // After every step, and only while the search still runs.
    if (!opened && running.load() && events.unopened) {
        events.unopened(index);
    }
}

}  // namespace

QString PortNotOpenedText(const QString& port) {
    return QStringLiteral("%1: порт не открывается, пропущен.").arg(port);
}

// Index 1 gives 19200 baud and parity "Да", index 0 gives 7 data bits and 1 stop bit, and any
// other index gives the other choice. For example, {1,1,0,1} with 150 ms and RTU gives "19200 8
// Нет 2 150 RTU", which ResultOfRow reads back.
QString StepSettingsText(const SearchStep& step) {
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(step.baudIndex == 1 ? QStringLiteral("19200") : QStringLiteral("9600"),
             step.dataBitsIndex == 0 ? QStringLiteral("7") : QStringLiteral("8"),
             step.parityIndex == 1 ? QStringLiteral("Да") : QStringLiteral("Нет"),
             step.stopBitsIndex == 0 ? QStringLiteral("1") : QStringLiteral("2"))
        .arg(step.timeoutMs)
        .arg(ProtocolText(step.protocol));
}

SearchResult NoRowResult() {
    return {QStringLiteral("COM1"),
            QStringLiteral("9600"),
            QStringLiteral("8"),
            QStringLiteral("Нет"),
            QStringLiteral("2"),
            QStringLiteral("RTU"),
            150,
            1};
}

SearchResult ResultOfRow(const SearchRow& row) {
    SearchResult result;
    result.port = row.port;
    // A non-numeric id gives 0.
    result.address = row.id.toInt();
    const QStringList fields = row.settings.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString* texts[] = {&result.baud, &result.dataBits, &result.parity, &result.stopBits};
    for (qsizetype k = 0; k < 4 && k < fields.size(); ++k) {
        *texts[k] = fields[k];
    }
    // As a scan of "%s %s %s %s %d %s": a time-out that is not a number ends the fields there.
    bool number = false;
    if (fields.size() > 4) {
        // On failure QString::toInt gives 0, so timeoutMs becomes 0 and the protocol field after
        // it is not taken.
        result.timeoutMs = fields[4].toInt(&number);
    }
    if (number && fields.size() > 5) {
        result.protocol = fields[5];
    }
    return result;
}

std::unique_ptr<ProbePort> OpenSerialProbe(const QString& port, const SearchStep& step,
                                           OpenOutcome& outcome) {
    const int fd = link::OpenSerial(link::DevicePath(port.toStdString()));
    if (fd < 0) {
        outcome = OpenOutcome::Missing;
        return nullptr;
    }
    // The descriptor is closed here on failure. On success its ownership passes to SerialProbe.
    if (!link::ConfigureSerial(fd, step.baudIndex, step.dataBitsIndex, step.parityIndex,
                               step.stopBitsIndex)) {
        link::CloseSerial(fd);
        outcome = OpenOutcome::NotConfigured;
        return nullptr;
    }
    outcome = OpenOutcome::Opened;
    return std::make_unique<SerialProbe>(fd, step);
}

QString SearchStartText() {
    return QStringLiteral("Начало поиска устройства КАВ-510 на\r\nдоступных COM портах...");
}

QString SearchEndText() {
    return QStringLiteral("Поиск завершен. Доступные устройства\r\nперечислены в списке ниже.");
}

// An empty name matches nothing, so an unset busyPort skips no port. canonical resolves links, so
// two names of one device compare equal; when it fails, the unresolved path is compared instead.
bool SamePort(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) {
        return false;
    }
    std::error_code error;
    const auto resolve = [&error](const QString& name) {
        const std::filesystem::path path = link::DevicePath(name.toStdString());
        const std::filesystem::path real = std::filesystem::canonical(path, error);
        return error ? path : real;
    };
    return resolve(a) == resolve(b);
}

void RunSearch(const SearchOptions& options, const SearchEvents& events, const std::atomic<bool>& running) {
    // The threads hold references to options, events and running. The vector's jthreads join when
    // it is destroyed at the end of this function, so RunSearch returns only after every worker
    // has finished.
    std::vector<std::jthread> workers;
    for (std::size_t index = 0; index < options.ports.size(); ++index) {
        if (SamePort(options.ports[index], options.busyPort)) {
            Notice(events, index,
                   QStringLiteral("%1: порт занят подключением панели, пропущен.").arg(options.ports[index]));
            Done(options, index, events);
            continue;
        }
        workers.emplace_back([&options, index, &events, &running] {
            SearchPort(options, index, events, running);
            // A stopped search skips the final progress report.
            if (running.load()) {
                Done(options, index, events);
            }
        });
    }
}

}  // namespace qav::settings
