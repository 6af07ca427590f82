// Modbus TCP request building and reply judging: the MBAP header in front of the PDU, no checksum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "framing.h"

namespace qav::link {

constexpr std::size_t kMbapHeaderSize = 7;  // transaction, protocol, length, unit

// Writes the 12-byte request with transaction identifier `id`.
void BuildTcpRequest(const Request& request, uint16_t id, uint8_t* out);

// Judges the bytes received so far for the reply to `sent` (the request as it went out). `offset` is where
// the next frame starts; it moves past late replies and past bytes that cannot start a frame. Empty while the
// reply is not complete; otherwise the result: data bytes copied (read), 1 (write) or a negative code.
// `deviceError` receives the exception code of an exception reply.
std::optional<int32_t> JudgeTcpReply(const Request& request, const uint8_t* sent, const uint8_t* received,
                                     std::size_t size, std::size_t& offset, Destination destination,
                                     uint32_t& deviceError);

}  // namespace qav::link
