// The device search: relays on the serial ports, found by trying four line settings and every address. Each
// port has a worker of its own, so that the ports are searched side by side; each worker takes its port's
// settings and addresses in the fixed order.
#pragma once

#include <QString>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qav::settings {

// One line setting the search tries, by the indices of the settings record and the link library.
struct SearchStep {
    int32_t baudIndex;      // 0 = 9600, 1 = 19200
    int32_t dataBitsIndex;  // 0 = 7, 1 = 8
    int32_t parityIndex;    // 0 = none
    int32_t stopBitsIndex;  // 1 = 2 stop bits
    int32_t timeoutMs;
    int32_t protocol;  // 0 = RTU, 1 = ASCII
};

inline constexpr std::array<SearchStep, 4> kSearchSteps = {{
    {0, 1, 0, 1, 150, 0},
    {1, 1, 0, 1, 150, 0},
    {0, 0, 0, 1, 150, 1},
    {1, 0, 0, 1, 150, 1},
}};

// "9600 8 Нет 2 150 RTU": baud, data bits, parity, stop bits, time-out and protocol.
QString StepSettingsText(const SearchStep& step);

// A found relay as the list shows it.
struct SearchRow {
    QString port;
    QString name;  // "КАВ-510 вер.N"
    QString id;    // the address
    QString settings;

    bool operator==(const SearchRow&) const = default;
};

// What the search dialog hands back to the settings dialog.
struct SearchResult {
    QString port;
    QString baud;
    QString dataBits;
    QString parity;
    QString stopBits;
    QString protocol;
    int32_t timeoutMs = 0;
    int32_t address = 0;

    bool operator==(const SearchResult&) const = default;
};

// The result while no row is chosen: COM1, 9600 8 Нет 2, RTU, 150 ms, address 1.
SearchResult NoRowResult();
// The result of a list row: its port and ID, and its settings text split into its six fields (fields the
// text does not give stay empty, the time-out 0).
SearchResult ResultOfRow(const SearchRow& row);

// A port opened by the search, configured for one step.
class ProbePort {
public:
    virtual ~ProbePort() = default;
    // Reads registers 0 and 1 (identity and firmware) from `address`, with `retries` more attempts after a
    // failed one: the number of data bytes (4), or a link-library code below 0.
    virtual int32_t ReadIdentity(int32_t address, int32_t retries, uint16_t& identity,
                                 uint16_t& firmware) = 0;
};

enum class OpenOutcome { Opened, Missing, NotConfigured };

// Opens `port` and sets up its line for `step`.
using PortOpener = std::function<std::unique_ptr<ProbePort>(const QString& port, const SearchStep& step,
                                                            OpenOutcome& outcome)>;

// The serial ports of this computer, each opened on its own (not the link library's one link).
std::unique_ptr<ProbePort> OpenSerialProbe(const QString& port, const SearchStep& step, OpenOutcome& outcome);

struct SearchOptions {
    std::vector<QString> ports;  // names or paths as COM_Open takes them
    std::vector<SearchStep> steps{kSearchSteps.begin(), kSearchSteps.end()};
    int32_t firstAddress = 1;
    int32_t lastAddress = 247;
    int32_t retries = 3;
    // A port the panel is connected through: skipped, so that the search never takes it from the poller.
    QString busyPort;
    PortOpener open = OpenSerialProbe;
    std::chrono::milliseconds setupFailurePause{2000};
};

// Where a port's search has come: the step (line setting) and the address being tried, and the share (0 to
// 1) of its steps and addresses done. A port done or passed over reports step = the number of steps and
// share 1.
struct SearchPosition {
    std::size_t step = 0;
    int32_t address = 0;
    double share = 0.0;
};

// Called from the workers' threads, possibly at the same time.
struct SearchEvents {
    // The status of the port at `portIndex` in the options' list.
    std::function<void(std::size_t portIndex, const QString& status)> status;
    std::function<void(const SearchRow& row)> found;
    // Where the port's search has come, before every address; may be left empty.
    std::function<void(std::size_t portIndex, const SearchPosition& position)> progress;
    // A port passed over, and why (in use by the panel, not to be opened by the operator): the operator has
    // to read it after the search too, while the statuses only tell how far the search has come. May be left
    // empty.
    std::function<void(std::size_t portIndex, const QString& notice)> notice;
    // A port that no step could open (missing, or not a serial port): passed over without a notice, as the
    // window lists only present ports; a script that named it learns of it. May be left empty.
    std::function<void(std::size_t portIndex)> unopened;
};

// What the tool says of a port no step could open.
QString PortNotOpenedText(const QString& port);

// The status texts that frame a search.
QString SearchStartText();
QString SearchEndText();

// Searches every port side by side and returns when all are done or `running` was cleared (checked before
// every port step and every address, so a stop takes effect within one address read).
void RunSearch(const SearchOptions& options, const SearchEvents& events, const std::atomic<bool>& running);

// Whether two port names or paths reach the same device (symbolic links followed).
bool SamePort(const QString& a, const QString& b);

}  // namespace qav::settings
