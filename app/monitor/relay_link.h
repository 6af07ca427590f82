// Opening and closing the configured link and identifying the relay on it: the panel's Connect button and the
// command-line tool do it the same way, with the same texts.
#pragma once

#include <QString>
#include <cstdint>

#include "long_call.h"

namespace qav::monitor {

// The settings a connection is made with, taken at the moment of the press.
struct ConnectionSettings {
    QString port;  // "Modbus TCP", or a serial port name or path
    int32_t baudIndex = 0;
    int32_t dataBitsIndex = 1;
    int32_t parityIndex = 0;
    int32_t stopBitsIndex = 1;
    int32_t protocol = 0;  // 1 ASCII, else RTU
    int32_t timeoutMs = 500;
    int32_t retries = 3;
    int32_t deviceAddress = 1;
    uint32_t ipAddress = 0x7F000001;  // first octet in the most significant byte
    int32_t tcpPort = 502;

    bool IsTcp() const { return port == QLatin1String("Modbus TCP"); }
};

// Identification results besides the link library's codes (-100 and below).
constexpr int kIdentifiedRelay = 0;
constexpr int kUnsupportedDevice = -1;
constexpr int kNoUsableReply = -2;

struct RelayIdentity {
    int result = kNoUsableReply;
    uint32_t identity = 0;  // registers 0 and 1 of the reply, when there was one
    uint32_t firmware = 0;
};

// Sets the link library's time-out and framing and opens the link. Empty when it is open, otherwise the text
// the operator is shown (for a serial port the operator may not open, the group to join). A failure may leave
// a serial port open but not set up: CloseRelayLink it anyway.
QString OpenRelayLink(const ConnectionSettings& settings, const LongCall& longCall = {});
void CloseRelayLink(const ConnectionSettings& settings);

// Reads identity and firmware, up to five times; a relay of the supported identity and firmware range is
// kIdentifiedRelay.
RelayIdentity IdentifyRelay(const ConnectionSettings& settings);
// The text of a failed identification.
QString IdentifyFailureText(int result);

// "A.B.C.D" of an address whose first octet is the most significant byte.
QString DottedAddress(uint32_t ip);

}  // namespace qav::monitor
