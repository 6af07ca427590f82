#include "tcp_reply.h"

#include <cstring>

#include "QAV508DLL.h"

namespace qav::link {
namespace {

// The length field counts the unit and the PDU: from an exception (unit, function, code) to the largest PDU.
constexpr std::size_t kMinLength = 3;
constexpr std::size_t kMaxLength = 254;

uint16_t Word(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

int32_t JudgePdu(const Request& request, const uint8_t* sent, const uint8_t* pdu, std::size_t pduSize,
                 Destination destination, uint32_t& deviceError) {
    if (pdu[0] & kExceptionBit) {
        if (pduSize != 2) {
            return MB_ERR_FRAME;
        }
        deviceError = pdu[1];
        return MB_ERR_EXCEPTION;
    }
    if (request.function == kWriteSingle) {
        if (pduSize != kPduSize) {
            return MB_ERR_FRAME;
        }
        return std::memcmp(pdu, sent + kMbapHeaderSize, kPduSize) == 0 ? 1 : MB_ERR_ECHO;
    }
    // A reply of another function, an echoed read request among them, is not the answer to a read.
    if (pdu[0] != request.function) {
        return MB_ERR_FRAME;
    }
    // The byte count must fill the frame exactly and carry exactly the registers asked for: a reply with
    // fewer, more or half a register is not the answer to this read.
    const std::size_t n = pduSize < 2 ? 0 : pdu[1];
    if (pduSize < 2 || n + 2 != pduSize || n != 2 * std::size_t{request.value}) {
        return MB_ERR_FRAME;
    }
    if (static_cast<int32_t>(n) > destination.size || (n > 0 && destination.buffer == nullptr)) {
        return MB_ERR_BUFFER;
    }
    if (n > 0) {
        std::memcpy(destination.buffer, pdu + 2, n);
    }
    return static_cast<int32_t>(n);
}

}  // namespace

void BuildTcpRequest(const Request& request, uint16_t id, uint8_t* out) {
    out[0] = static_cast<uint8_t>(id >> 8);
    out[1] = static_cast<uint8_t>(id);
    out[2] = 0;
    out[3] = 0;
    out[4] = 0;
    out[5] = static_cast<uint8_t>(1 + kPduSize);
    out[6] = request.address;
    BuildPdu(request, out + kMbapHeaderSize);
}

std::optional<int32_t> JudgeTcpReply(const Request& request, const uint8_t* sent, const uint8_t* received,
                                     std::size_t size, std::size_t& offset, Destination destination,
                                     uint32_t& deviceError) {
    for (;;) {
        if (size < offset + kMbapHeaderSize) {
            return std::nullopt;
        }
        const uint8_t* frame = received + offset;
        const std::size_t length = Word(frame + 4);
        const bool modbus = Word(frame + 2) == 0;
        if (!modbus || Word(frame) != Word(sent)) {
            // A late reply to an earlier request is skipped whole. What cannot be a frame header at all is
            // junk: its "length" is not trusted, and the search goes on at the next byte.
            const bool plausible = modbus && length >= kMinLength && length <= kMaxLength;
            offset += plausible ? 6 + length : 1;
            continue;
        }
        if (frame[6] != request.address || length < kMinLength || length > kMaxLength) {
            return MB_ERR_FRAME;
        }
        if (size < offset + 6 + length) {
            return std::nullopt;
        }
        return JudgePdu(request, sent, frame + kMbapHeaderSize, length - 1, destination, deviceError);
    }
}

}  // namespace qav::link
