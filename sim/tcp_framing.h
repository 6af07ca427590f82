// Modbus TCP requests as the relay's gateway finds them in the bytes a client sent: the MBAP header
// (transaction, protocol, length, unit) and the PDU, no checksum; and the header of the reply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "modbus_pdu.h"

namespace qav::sim {

constexpr std::size_t kTcpHeaderSize = 7;
// The length field counts the unit and the PDU.
constexpr std::size_t kMaxTcpFrame = kTcpHeaderSize + kMaxPdu;

struct TcpRequest {
    const uint8_t* header = nullptr;  // the request's first byte, in the caller's bytes
    uint16_t protocol = 0;
    uint8_t unit = 0;
    std::span<const uint8_t> pdu;
    std::size_t frameSize = 0;  // header and PDU: the bytes the request takes up
};

enum class TcpScan {
    kRequest,     // a whole frame at the start of the bytes
    kIncomplete,  // more bytes are needed
    kNotModbus,   // a length no request can have: nothing to resynchronise on
};

// Looks for the frame at the start of `bytes`; on kRequest `request` points into them.
TcpScan NextTcpRequest(std::span<const uint8_t> bytes, TcpRequest& request);

// Frames the reply to `request` into `out` (kMaxTcpFrame bytes): its identifiers and unit, the reply's
// length and PDU. Returns the frame's size.
std::size_t EncodeTcpReply(const TcpRequest& request, const Pdu& pdu, uint8_t* out);

}  // namespace qav::sim
