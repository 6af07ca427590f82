// The request a reply is judged against, taken from the first bytes of a fuzz input.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framing.h"

namespace qav::fuzz {

constexpr std::size_t kRequestBytes = 4;

// Address, read or write, register count (1..125) or value; the caller's buffer size from the last byte.
inline link::Request RequestFrom(const uint8_t* data) {
    link::Request request;
    request.address = data[0];
    request.function = (data[1] & 1) != 0 ? link::kWriteSingle : link::kReadHolding;
    request.reg = static_cast<uint16_t>(data[1] << 8 | data[2]);
    request.value = request.function == link::kReadHolding ? static_cast<uint16_t>(1 + data[3] % 125)
                                                           : static_cast<uint16_t>(data[2] << 8 | data[3]);
    return request;
}

}  // namespace qav::fuzz
