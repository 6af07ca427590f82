// The link's quality figures: every attempt's result and, for the replies, how long the device took.
#pragma once

#include <chrono>
#include <cstdint>

namespace qav::link::stats {

// Counts one attempt that ended with `result` after `elapsed`. Called by the attempt holding the bus.
void Count(int32_t result, uint32_t exceptionCode, std::chrono::steady_clock::duration elapsed);

// Starts the figures of a new connection.
void Reset();

}  // namespace qav::link::stats
