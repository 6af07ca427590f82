// RTU reply framing: every prefix of the input as it would arrive, judged against a request from its head.
#include <cstdlib>
#include <vector>

#include "fuzz_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < qav::fuzz::kRequestBytes) {
        return 0;
    }
    const qav::link::Request request = qav::fuzz::RequestFrom(data);
    const auto bufferSize = static_cast<int32_t>(data[3]);
    data += qav::fuzz::kRequestBytes;
    size -= qav::fuzz::kRequestBytes;
    // Heap copies of exactly the received length, so that a read past the reply is caught.
    for (std::size_t received = 1; received <= size; ++received) {
        const std::vector<uint8_t> reply(data, data + received);
        std::vector<uint8_t> buffer(static_cast<std::size_t>(bufferSize));
        uint32_t deviceError = 0;
        const auto result = qav::link::CheckRtuReply(request, reply.data(), reply.size(),
                                                     {buffer.data(), bufferSize}, deviceError);
        if (result && *result > bufferSize) {
            std::abort();  // more data reported than the caller's buffer holds
        }
        if (result) {
            break;
        }
    }
    return 0;
}
