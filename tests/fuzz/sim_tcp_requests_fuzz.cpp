// The simulator's Modbus TCP request side: bytes from a client, in pieces into the connection's buffer as its
// server reads them, every request found answered by the relay and its reply framed.
#include <algorithm>
#include <cstdlib>

#include "modbus_pdu.h"
#include "tcp_framing.h"

namespace {

qav::sim::Relay& TheRelay() {
    static qav::sim::Relay relay{qav::sim::RelaySettings{}};
    return relay;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    uint8_t buffer[qav::sim::kMaxTcpFrame];
    std::size_t held = 0;
    // Pieces of up to 7 bytes, never more than the buffer has room for, as a receive into it takes them.
    for (std::size_t at = 0; at < size;) {
        const std::size_t piece = std::min({std::size_t{7}, size - at, sizeof buffer - held});
        std::copy_n(data + at, piece, buffer + held);
        held += piece;
        at += piece;
        qav::sim::TcpRequest request;
        for (;;) {
            const qav::sim::TcpScan scan = qav::sim::NextTcpRequest({buffer, held}, request);
            if (scan == qav::sim::TcpScan::kNotModbus) {
                return 0;  // the server closes the connection
            }
            if (scan == qav::sim::TcpScan::kIncomplete) {
                break;
            }
            if (request.frameSize > held || request.pdu.data() + request.pdu.size() > buffer + held) {
                std::abort();
            }
            qav::sim::Pdu reply;
            qav::sim::AnswerRequest(TheRelay(), request.pdu, reply);
            uint8_t frame[qav::sim::kMaxTcpFrame];
            if (reply.size > qav::sim::kMaxPdu ||
                qav::sim::EncodeTcpReply(request, reply, frame) > sizeof frame) {
                std::abort();
            }
            std::copy(buffer + request.frameSize, buffer + held, buffer);
            held -= request.frameSize;
        }
        // A full buffer without a frame cannot happen: the longest frame fits it.
        if (held == sizeof buffer) {
            std::abort();
        }
    }
    return 0;
}
