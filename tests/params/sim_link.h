// The link library connected to a simulated relay over Modbus TCP for the length of a test.
#pragma once

#include <gtest/gtest.h>

#include "relay_link.h"
#include "relay_parameters.h"
#include "sim_process.h"

namespace qav::params {

class SimLink {
public:
    explicit SimLink(std::vector<std::string> args = {}) : sim_(std::move(args)) {
        settings_.port = QStringLiteral("Modbus TCP");
        settings_.tcpPort = sim_.TcpPort();
        settings_.timeoutMs = 1000;  // generous: the machine may be loaded
        settings_.retries = 0;
        const QString failure = monitor::OpenRelayLink(settings_);
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    }
    ~SimLink() { monitor::CloseRelayLink(settings_); }

    test::SimProcess& Sim() { return sim_; }
    RelayTarget Target() const { return {1, 0}; }
    // A register as the simulator holds it, through its control channel.
    std::string Get(int reg) { return sim_.Command("get " + std::to_string(reg)); }

private:
    test::SimProcess sim_;
    monitor::ConnectionSettings settings_;
};

}  // namespace qav::params
