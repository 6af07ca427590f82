// The simulator's request side: bytes from a serial line in RTU or ASCII framing, and every request PDU
// they carry answered by the relay.
#include <cstdlib>
#include <vector>

#include "modbus_pdu.h"
#include "serial_framing.h"

namespace {

qav::sim::Relay& TheRelay() {
    static qav::sim::Relay relay{qav::sim::RelaySettings{}};
    return relay;
}

void Answer(const qav::sim::SerialRequest& request) {
    qav::sim::Pdu reply;
    qav::sim::AnswerRequest(TheRelay(), request.Pdu(), reply);
    if (reply.size > qav::sim::kMaxPdu) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const bool ascii = (data[0] & 1) != 0;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    qav::sim::SerialRequest request;
    if (ascii) {
        qav::sim::AsciiRequestReader reader;
        for (const uint8_t byte : bytes) {
            if (reader.Feed(byte, request)) {
                Answer(request);
            }
        }
        return 0;
    }
    qav::sim::RtuRequestReader reader;
    // Bytes in pieces of up to 7, as a serial line delivers them; a silence after the last one.
    for (std::size_t at = 0; at < bytes.size(); at += 7) {
        reader.Append({bytes.data() + at, std::min<std::size_t>(7, bytes.size() - at)});
        while (reader.Next(request)) {
            Answer(request);
        }
    }
    if (reader.Flush(request)) {
        Answer(request);
    }
    return 0;
}
