// Modbus TCP reply handling: the input arrives in pieces behind a request, as the transport judges it.
#include <cstdlib>
#include <vector>

#include "fuzz_request.h"
#include "tcp_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < qav::fuzz::kRequestBytes + 2) {
        return 0;
    }
    const qav::link::Request request = qav::fuzz::RequestFrom(data);
    const auto bufferSize = static_cast<int32_t>(data[3]);
    // The transaction identifier the request went out with, so that inputs can hit it.
    const auto id = static_cast<uint16_t>(data[4] << 8 | data[5]);
    data += qav::fuzz::kRequestBytes + 2;
    size -= qav::fuzz::kRequestBytes + 2;
    uint8_t sent[qav::link::kMbapHeaderSize + qav::link::kPduSize];
    qav::link::BuildTcpRequest(request, id, sent);

    std::size_t offset = 0;
    for (std::size_t received = 1; received <= size; ++received) {
        const std::vector<uint8_t> bytes(data, data + received);
        std::vector<uint8_t> buffer(static_cast<std::size_t>(bufferSize));
        uint32_t deviceError = 0;
        const auto result = qav::link::JudgeTcpReply(request, sent, bytes.data(), bytes.size(), offset,
                                                     {buffer.data(), bufferSize}, deviceError);
        // A read succeeds only with the registers asked for, into a buffer that takes them; a write's echo
        // brings no data.
        if (!result) {
            continue;
        }
        const bool read = request.function == qav::link::kReadHolding;
        if (read ? *result >= 0 && (*result != 2 * request.value || *result > bufferSize) : *result > 1) {
            std::abort();
        }
        break;
    }
    return 0;
}
