/*
 * Cuts Modbus TCP frames from a byte stream using the MBAP length field, and builds reply frames
 * that echo the request's identifiers and unit. The request that is found points into the caller's
 * buffer, so those bytes must outlive it until the reply is encoded.
 */
#include "tcp_framing.h"

#include <cstring>

namespace qav::sim {
namespace {

uint16_t Word(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

}  // namespace

TcpScan NextTcpRequest(std::span<const uint8_t> bytes, TcpRequest& request) {
    if (bytes.size() < kTcpHeaderSize) {
        return TcpScan::kIncomplete;
    }
    const std::size_t length = Word(bytes.data() + 4);
    // The length counts the unit and the PDU, so it is at least 2: the unit and a function code.
    if (length < 2 || length > 1 + kMaxPdu) {
        return TcpScan::kNotModbus;
    }
    // Six header bytes come before the bytes the length counts: a length of 6 gives a frame of 12
    // bytes.
    const std::size_t frameSize = 6 + length;
    if (bytes.size() < frameSize) {
        return TcpScan::kIncomplete;
    }
    request.header = bytes.data();
    request.protocol = Word(bytes.data() + 2);
    request.unit = bytes[6];
    request.pdu = bytes.subspan(kTcpHeaderSize, length - 1);
    request.frameSize = frameSize;
    return TcpScan::kRequest;
}

std::size_t EncodeTcpReply(const TcpRequest& request, const Pdu& pdu, uint8_t* out) {
    // These bytes are read through request.header, so the request's buffer must still hold the
    // frame here.
    std::memcpy(out, request.header, 4);  // transaction and protocol identifiers
    const std::size_t length = 1 + pdu.size;
    out[4] = static_cast<uint8_t>(length >> 8);
    out[5] = static_cast<uint8_t>(length);
    out[6] = request.unit;
    std::memcpy(out + kTcpHeaderSize, pdu.bytes.data(), pdu.size);
    return kTcpHeaderSize + pdu.size;
}

}  // namespace qav::sim
