// Serial transport: Modbus RTU or ASCII over a termios port, one attempt at a time in the caller's thread.
#include <atomic>
#include <mutex>

#include "QAV508DLL.h"
#include "gate.h"
#include "link_state.h"
#include "serial_port.h"
#include "text.h"
#include "trace.h"

namespace qav::link {
namespace {

// The open port's descriptor, or -1 when none is open.
std::atomic<int> g_port{-1};

// The body collector of ASCII replies and the line's activity; used only by the attempt holding the bus.
AsciiReceiver& Ascii() {
    static AsciiReceiver receiver;
    return receiver;
}
LineActivity& Line() {
    static LineActivity line;
    return line;
}

// The exchange to -1 lets only one caller get a given descriptor, so it is closed once.
void ClosePort() {
    const int fd = g_port.exchange(-1);
    if (fd >= 0) {
        CloseSerial(fd);
    }
}

// Stores an exception reply's code in State().deviceError, where Transact hands it to
// stats::Count; traces the reply bytes on every path, the missing port included.
int32_t Attempt(const Request& request, Destination destination, bool ascii) {
    const int fd = g_port.load();
    if (fd < 0) {
        trace::Received(State().rx, 0, MB_ERR_NOT_OPEN);
        return MB_ERR_NOT_OPEN;
    }
    LinkState& state = State();
    std::size_t received = 0;
    uint32_t deviceError = 0;
    const int32_t result = SerialAttempt(fd, request, destination, ascii, state.timeoutMs.load(),
                                         {state.tx, state.rx, Ascii(), Line()}, {LinkCancelled, trace::Sent},
                                         deviceError, received);
    if (result == MB_ERR_EXCEPTION) {
        state.deviceError.store(deviceError);
    }
    trace::Received(state.rx, received, result);
    return result;
}

int32_t RtuRead(const Request& request, Destination destination) {
    return Attempt(request, destination, false);
}
int32_t RtuWrite(const Request& request) {
    return Attempt(request, {}, false);
}
int32_t AsciiRead(const Request& request, Destination destination) {
    return Attempt(request, destination, true);
}
int32_t AsciiWrite(const Request& request) {
    return Attempt(request, {}, true);
}

// Unbinding first fails new Transact callers and waits for an attempt running in another thread,
// which sees LinkCancelled within its one-millisecond polls; only then is the descriptor closed
// under it.
void CloseLocked() {
    UnbindLink();
    ClosePort();
}

}  // namespace
}  // namespace qav::link

using namespace qav::link;

extern "C" {

int32_t COM_Open(const char16_t* port) {
    if (port == nullptr) {
        return -1;
    }
    std::lock_guard lock(LinkLifecycle());
    CloseLocked();
    // The earlier link is already closed here, even when the new name is then refused.
    if (WideLength(port) + 6 > 255) {
        return MB_ERR_BUFFER;
    }
    const int fd = OpenSerial(DevicePath(ToUtf8(port)));
    if (fd < 0) {
        return -1;
    }
    g_port.store(fd);
    // Clears the last byte time, so the first RTU request on this port does not wait for silence
    // after the previous port's traffic.
    Line() = {};
    // The protocol is read only at open: protocol 1 binds ASCII, any other value RTU, and a later
    // change needs a new open.
    if (State().protocol.load() == 1) {
        BindLink({AsciiRead, AsciiWrite, nullptr});
    } else {
        BindLink({RtuRead, RtuWrite, nullptr});
    }
    return 0;
}

int32_t COM_Setup(int32_t baud, int32_t dataBits, int32_t parity, int32_t stopBits) {
    const int fd = g_port.load();
    if (fd < 0) {
        return -1;
    }
    // -1 when no port is open, -2 when the port refused the settings.
    return ConfigureSerial(fd, baud, dataBits, parity, stopBits) ? 0 : -2;
}

int32_t COM_Close(void) {
    std::lock_guard lock(LinkLifecycle());
    CloseLocked();
    return 0;
}

int32_t COM_IsOpen(void) {
    return g_port.load() >= 0 ? 1 : 0;
}

}  // extern "C"
