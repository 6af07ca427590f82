// A termios serial port as the relay's line needs it: names to device paths, the exclusive open, the line
// settings by index, and one Modbus attempt over it. Plain functions on a descriptor, so that the library's
// process-wide link and a caller with ports of its own (the device search) share them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "framing.h"

namespace qav::link {

// COMn names the n-th UART, as operators know it; an absolute path is used as is; anything else lies under
// /dev.
std::string DevicePath(const std::string& name);

// Opens the device non-blocking and exclusively (TIOCEXCL, and flock against other root processes); -1 when
// it is missing, busy, refused or not a terminal.
int OpenSerial(const std::string& path);
// Flushes, releases the exclusive use and closes.
void CloseSerial(int fd);

// Raw line by index: baud 0 = 9600, 1 = 19200; data bits 0 = 7, else 8; parity 1 = even, else none; stop bits
// 0 = 1, else 2. False when the port refused them.
bool ConfigureSerial(int fd, int32_t baud, int32_t dataBits, int32_t parity, int32_t stopBits);

// When the port last saw a byte of a frame go out or come in. An RTU frame ends with 3.5 characters of
// silence, which every device on the line needs to tell it from the next one: a request that follows a reply
// closely waits for that silence first.
struct LineActivity {
    std::chrono::steady_clock::time_point lastByte{};
};

// What one attempt works with: its frames' buffers (kBufferSize each), the ASCII body collector and the
// port's line activity, kept from one attempt to the next.
struct AttemptBuffers {
    uint8_t* tx;
    uint8_t* rx;
    AsciiReceiver& ascii;
    LineActivity& line;
};

// The 3.5 characters of silence that end an RTU frame at the port's speed and character frame (start bit,
// data bits, parity bit, stop bits); zero when the speed is not known.
std::chrono::microseconds FrameSilence(int fd);

// Hooks of an attempt; both may be null. `cancelled` ends a wait at once with -100; `sent` sees the request
// as written, before the reply's time-out starts.
struct AttemptHooks {
    bool (*cancelled)() = nullptr;
    void (*sent)(const uint8_t* bytes, std::size_t size) = nullptr;
};

// One request and its reply within `timeoutMs`: the result as MODBUS_Read03/Write06 give it. `received`
// counts the reply bytes collected in buffers.rx; `deviceError` receives an exception reply's code.
int32_t SerialAttempt(int fd, const Request& request, Destination destination, bool ascii, uint32_t timeoutMs,
                      AttemptBuffers buffers, AttemptHooks hooks, uint32_t& deviceError,
                      std::size_t& received);

}  // namespace qav::link
