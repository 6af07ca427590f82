// Publishing to the plant's MQTT broker through libmosquitto's own network thread, so that a broker that is
// slow or down never holds up the caller (the polling): per relay only the newest state waits, retained, and
// is sent once the one before it was acknowledged; events wait in a bounded queue. QoS 1 throughout; the
// status topic says "online" and the broker's last will "offline". Nothing received is ever acted on: the
// client subscribes to nothing.
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <string>

struct mosquitto;

namespace qav::feed {

struct MqttSettings {
    std::string host;
    int port = 1883;
    std::string topic = "qav510";  // the prefix of every topic
    std::string clientId;          // empty: "qav510-HOST-PID"
    std::string username;          // empty: none
    std::string password;
    std::string tlsCa;  // a CA file: TLS to the broker
};

// What the panel shows of the publishing.
struct MqttStatus {
    bool connected = false;
    QString problem;  // why the latest attempt failed or the connection ended; empty when none
};

class MqttPublisher {
public:
    // Starts connecting in the background; reconnects by itself with pauses from 1 s growing to 30 s.
    // Throws std::runtime_error when the settings cannot be used (a CA file that cannot be read).
    explicit MqttPublisher(const MqttSettings& settings);
    // Stop(), then frees the client.
    ~MqttPublisher();
    MqttPublisher(const MqttPublisher&) = delete;
    MqttPublisher& operator=(const MqttPublisher&) = delete;

    // The relay's record at PREFIX/ADDRESS/state, retained; replaces a state of that relay not yet sent.
    void PublishState(int address, const QByteArray& json);
    // An event at PREFIX/ADDRESS/event, not retained: the alarms raised and cleared, and the archive's
    // events.
    void PublishEvent(int address, const QByteArray& json);

    // A clean end: "offline" published at the status topic (waiting up to `within` for the broker to take it
    // and what was waiting before it), then the disconnection.
    void Stop(int withinMs = 2000);

    MqttStatus Status() const;
    static std::string DefaultClientId();

private:
    struct Slot {
        QByteArray json;
        bool dirty = false;  // newer than what the broker has
        int inFlight = 0;    // message id awaiting its acknowledgement, 0 when none
    };
    struct Queued {
        std::string topic;
        QByteArray json;
    };

    static void OnConnect(mosquitto* client, void* self, int result);
    static void OnDisconnect(mosquitto* client, void* self, int result);
    static void OnPublish(mosquitto* client, void* self, int mid);

    // Under mutex_.
    void SendState(int address, Slot& slot);
    void SendQueued();
    bool Publish(const std::string& topic, const QByteArray& json, bool retain, int* mid);

    MqttSettings settings_;
    mosquitto* client_ = nullptr;
    mutable std::mutex mutex_;
    bool connected_ = false;
    bool stopping_ = false;
    QString problem_;
    std::map<int, Slot> states_;
    std::deque<Queued> events_;
    int pendingAcks_ = 0;
};

}  // namespace qav::feed
