// Drives the relay model from the real clock: the executable's time source (tests step the model
// themselves).
#pragma once

#include <chrono>
#include <thread>
#include <vector>

#include "slave.h"
#include "stop_signal.h"

namespace qav::sim {

class Ticker {
public:
    // Every relay of the line is stepped by the same clock.
    Ticker(std::vector<SharedRelay*> relays, std::chrono::milliseconds period);
    ~Ticker();
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

private:
    void Run();

    std::vector<SharedRelay*> relays_;
    std::chrono::milliseconds period_;
    StopSignal stop_;
    std::thread thread_;
};

}  // namespace qav::sim
