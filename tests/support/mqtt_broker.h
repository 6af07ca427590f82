// A real mosquitto broker for a test, on 127.0.0.1 at a free port, with a minimal configuration written in a
// private folder; stopped and started again on the same port. And a subscriber through libmosquitto that
// writes down every message it receives.
//
//   qav::test::MqttBroker broker;                      // anonymous clients allowed
//   qav::test::MqttSubscriber sub(broker.Port(), "qav510/#");
//   sub.WaitFor([](const auto& m) { return m.topic == "qav510/status"; });
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct mosquitto;
struct mosquitto_message;

namespace qav::test {

class MqttBroker {
public:
    // `extraConfig` lines go into the configuration after the listener (a password file, say).
    explicit MqttBroker(const std::string& extraConfig = "allow_anonymous true\n");
    ~MqttBroker();
    MqttBroker(const MqttBroker&) = delete;
    MqttBroker& operator=(const MqttBroker&) = delete;

    uint16_t Port() const { return port_; }
    const std::string& Folder() const { return folder_; }
    // Starts the broker and waits until it accepts connections; throws std::runtime_error when it does not.
    void Start();
    // SIGTERM and wait.
    void Stop();

private:
    std::string folder_;
    std::string config_;
    uint16_t port_ = 0;
    pid_t pid_ = -1;
};

struct MqttMessage {
    std::string topic;
    std::string payload;
    bool retained = false;
    std::chrono::steady_clock::time_point received;
};

class MqttSubscriber {
public:
    // Connects and subscribes to `filter` at QoS 1; reconnects by itself when the broker comes back.
    MqttSubscriber(uint16_t port, const std::string& filter, const std::string& username = {},
                   const std::string& password = {});
    ~MqttSubscriber();
    MqttSubscriber(const MqttSubscriber&) = delete;
    MqttSubscriber& operator=(const MqttSubscriber&) = delete;

    // The first message received so far or within `within` that `match` accepts, in the order received;
    // empty topic when none.
    MqttMessage WaitFor(const std::function<bool(const MqttMessage&)>& match,
                        std::chrono::milliseconds within = std::chrono::seconds(10));
    std::vector<MqttMessage> Messages() const;
    // Forgets what was received so far.
    void Clear();

private:
    static void OnMessage(mosquitto* client, void* self, const mosquitto_message* message);
    static void OnConnect(mosquitto* client, void* self, int result);

    std::string filter_;
    mosquitto* client_ = nullptr;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<MqttMessage> messages_;
};

}  // namespace qav::test
