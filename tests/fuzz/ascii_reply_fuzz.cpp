// ASCII reply framing: the character machine fed in batches, each complete body judged.
#include <cstdlib>
#include <vector>

#include "fuzz_request.h"

// Bytes 0 to 3 give the request, byte 3 also sets a buffer size of 0 to 255, byte 4 a batch size
// of 1 to 16; the rest is fed to the receiver in batches.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < qav::fuzz::kRequestBytes + 1) {
        return 0;
    }
    const qav::link::Request request = qav::fuzz::RequestFrom(data);
    const auto bufferSize = static_cast<int32_t>(data[3]);
    const std::size_t batch = 1 + data[4] % 16;
    data += qav::fuzz::kRequestBytes + 1;
    size -= qav::fuzz::kRequestBytes + 1;
    // One receiver is reused across inputs, so it is reset before each input.
    static qav::link::AsciiReceiver receiver;
    receiver.Reset();
    for (std::size_t at = 0; at < size; at += batch) {
        const std::size_t n = std::min(batch, size - at);
        // Each batch is copied to a vector of exactly its size.
        const std::vector<uint8_t> chunk(data + at, data + at + n);
        if (!receiver.Feed(chunk.data(), chunk.size())) {
            continue;
        }
        const std::vector<char> body(receiver.Body(), receiver.Body() + receiver.BodySize());
        std::vector<uint8_t> buffer(static_cast<std::size_t>(bufferSize));
        uint32_t deviceError = 0;
        const int32_t result = qav::link::CheckAsciiBody(request, body.data(), body.size(),
                                                         {buffer.data(), bufferSize}, deviceError);
        // A result larger than the buffer would report more bytes than the room given; abort makes
        // the fuzzer record the input.
        if (result > bufferSize) {
            std::abort();
        }
        // Reset after each judged body, so the characters that follow start a new frame.
        receiver.Reset();
    }
    return 0;
}
