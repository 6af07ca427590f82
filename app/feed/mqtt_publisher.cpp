/*
 * Drives libmosquitto from its own network thread. The constructor sets the last will, the
 * credentials, TLS and the callbacks, starts an asynchronous connect and then the loop thread. The
 * callers' PublishState and PublishEvent and the library's OnConnect, OnPublish and OnDisconnect
 * callbacks meet under mutex_. They share connected_, the per-relay state slots, the event queue
 * and the count of unacknowledged messages. A relay's next state waits until the broker
 * acknowledges its previous one. Stop sends "offline" if connected, waits a bounded time for
 * acknowledgements, then disconnects and stops the loop thread.
 */
#include "mqtt_publisher.h"

#include <mosquitto.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace qav::feed {
namespace {

// With QoS 1 the broker acknowledges each message, and each acknowledgement reaches OnPublish.
constexpr int kQos = 1;
constexpr int kKeepAliveSeconds = 30;
// When the queue holds this many events, the oldest is dropped to make room for the newest.
constexpr std::size_t kMaxQueuedEvents = 1000;
const QByteArray kOnline = "online";
const QByteArray kOffline = "offline";

void InitialiseLibrary() {
    // A function-local static runs mosquitto_lib_init once per process, however many publishers
    // are built, and C++ makes that first initialisation thread-safe.
    static const int initialised = mosquitto_lib_init();
    (void)initialised;
}

QString Text(const char* text) {
    return QString::fromUtf8(text);
}

}  // namespace

std::string MqttPublisher::DefaultClientId() {
    char host[256] = {};
    // The array is zero-filled and one byte is held back, so the name stays terminated even if
    // gethostname truncates it without a terminator.
    gethostname(host, sizeof host - 1);
    return "qav510-" + std::string(host) + "-" + std::to_string(getpid());
}

MqttPublisher::MqttPublisher(const MqttSettings& settings) : settings_(settings) {
    InitialiseLibrary();
    const std::string id = settings_.clientId.empty() ? DefaultClientId() : settings_.clientId;
    // `this` travels as the callbacks' user data, and each callback casts it back. The `true` asks
    // for a clean session.
    client_ = mosquitto_new(id.c_str(), true, this);
    if (client_ == nullptr) {
        throw std::runtime_error("mosquitto_new failed");
    }
    const std::string status = settings_.topic + "/status";
    // The will is set before connecting. If the connection ends without a clean disconnect, the
    // broker publishes this retained "offline" itself.
    mosquitto_will_set(client_, status.c_str(), static_cast<int>(kOffline.size()), kOffline.constData(), kQos,
                       true);
    if (!settings_.username.empty()) {
        mosquitto_username_pw_set(client_, settings_.username.c_str(), settings_.password.c_str());
    }
    if (!settings_.tlsCa.empty()) {
        const int result =
            mosquitto_tls_set(client_, settings_.tlsCa.c_str(), nullptr, nullptr, nullptr, nullptr);
        if (result != MOSQ_ERR_SUCCESS) {
            // The destructor does not run when a constructor throws, so the client is freed here.
            mosquitto_destroy(client_);
            throw std::runtime_error(mosquitto_strerror(result));
        }
    }
    // In libmosquitto a limit of 0 means no limit on the messages in flight.
    mosquitto_max_inflight_messages_set(client_, 0);
    // The reconnect pauses start at 1 s and grow exponentially up to 30 s.
    mosquitto_reconnect_delay_set(client_, 1, 30, true);
    mosquitto_connect_callback_set(client_, &MqttPublisher::OnConnect);
    mosquitto_disconnect_callback_set(client_, &MqttPublisher::OnDisconnect);
    mosquitto_publish_callback_set(client_, &MqttPublisher::OnPublish);
    const int connecting =
        mosquitto_connect_async(client_, settings_.host.c_str(), settings_.port, kKeepAliveSeconds);
    if (connecting != MOSQ_ERR_SUCCESS) {
        // The network thread keeps trying.
        problem_ = Text(mosquitto_strerror(connecting));
    }
    // The loop thread starts even when the first connect failed, because that thread does the
    // retrying.
    mosquitto_loop_start(client_);
}

MqttPublisher::~MqttPublisher() {
    Stop();
    mosquitto_destroy(client_);
}

void MqttPublisher::OnConnect(mosquitto*, void* self, int result) {
    auto* publisher = static_cast<MqttPublisher*>(self);
    // The callbacks run on the network thread, so they take the same mutex as the callers.
    const std::lock_guard lock(publisher->mutex_);
    if (result != 0) {
        publisher->problem_ = Text(mosquitto_connack_string(result));
        return;
    }
    publisher->connected_ = true;
    publisher->problem_.clear();
    // Acknowledgements for the old connection's messages will not arrive, so the count starts
    // again from zero.
    publisher->pendingAcks_ = 0;
    // A retained "online" replaces the broker's retained will on the status topic.
    publisher->Publish(publisher->settings_.topic + "/status", kOnline, true, nullptr);
    // Whatever was in flight on the old connection may be lost: every relay's newest state goes again.
    for (auto& [address, slot] : publisher->states_) {
        // Clearing the old message id stops SendState from waiting on an acknowledgement that will
        // not come.
        slot.inFlight = 0;
        publisher->SendState(address, slot);
    }
    publisher->SendQueued();
}

void MqttPublisher::OnDisconnect(mosquitto*, void* self, int result) {
    auto* publisher = static_cast<MqttPublisher*>(self);
    const std::lock_guard lock(publisher->mutex_);
    publisher->connected_ = false;
    if (result != 0) {
        publisher->problem_ = QStringLiteral("связь с брокером потеряна");
    }
}

void MqttPublisher::OnPublish(mosquitto*, void* self, int mid) {
    auto* publisher = static_cast<MqttPublisher*>(self);
    const std::lock_guard lock(publisher->mutex_);
    // Every acknowledged message lowers the count, whether it was a status, a state or an event.
    --publisher->pendingAcks_;
    // The acknowledged id is looked up among the state slots; an event's id matches none. A match
    // frees the slot, so a newer state waiting in it goes out.
    for (auto& [address, slot] : publisher->states_) {
        if (slot.inFlight == mid) {
            slot.inFlight = 0;
            publisher->SendState(address, slot);
            break;
        }
    }
}

bool MqttPublisher::Publish(const std::string& topic, const QByteArray& json, bool retain, int* mid) {
    const int result = mosquitto_publish(client_, mid, topic.c_str(), static_cast<int>(json.size()),
                                         json.constData(), kQos, retain);
    if (result == MOSQ_ERR_SUCCESS) {
        // Only messages the library accepted are counted, and Stop waits for this count to reach
        // zero.
        ++pendingAcks_;
    }
    return result == MOSQ_ERR_SUCCESS;
}

void MqttPublisher::SendState(int address, Slot& slot) {
    // At most one message per relay is in flight. States arriving meanwhile overwrite slot.json,
    // so only the newest is sent later.
    if (!connected_ || !slot.dirty || slot.inFlight != 0) {
        return;
    }
    int mid = 0;
    // If the publish fails, the slot stays dirty and is retried at the next acknowledgement or
    // connection.
    if (Publish(settings_.topic + "/" + std::to_string(address) + "/state", slot.json, true, &mid)) {
        slot.inFlight = mid;
        slot.dirty = false;
    }
}

void MqttPublisher::SendQueued() {
    while (connected_ && !events_.empty()) {
        // The queue stops at the first failure and keeps that event at the front, so the order
        // holds for the next connection.
        if (!Publish(events_.front().topic, events_.front().json, false, nullptr)) {
            return;
        }
        events_.pop_front();
    }
}

void MqttPublisher::PublishState(int address, const QByteArray& json) {
    const std::lock_guard lock(mutex_);
    // operator[] creates the slot on a relay's first state.
    Slot& slot = states_[address];
    slot.json = json;
    slot.dirty = true;
    SendState(address, slot);
}

void MqttPublisher::PublishEvent(int address, const QByteArray& json) {
    const std::lock_guard lock(mutex_);
    // For example, with 1000 events waiting, the 1001st pushes out the first.
    if (events_.size() == kMaxQueuedEvents) {
        events_.pop_front();
    }
    events_.push_back({settings_.topic + "/" + std::to_string(address) + "/event", json});
    SendQueued();
}

void MqttPublisher::Stop(int withinMs) {
    {
        const std::lock_guard lock(mutex_);
        // stopping_ makes a second call return at once, as when the destructor follows an explicit
        // Stop.
        if (stopping_) {
            return;
        }
        stopping_ = true;
        if (connected_) {
            Publish(settings_.topic + "/status", kOffline, true, nullptr);
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(withinMs);
    // The loop polls every 10 ms until every acknowledgement has arrived, the link drops or the
    // deadline passes. The lock is released before each sleep so the callbacks can lower
    // pendingAcks_.
    while (std::chrono::steady_clock::now() < deadline) {
        {
            const std::lock_guard lock(mutex_);
            if (!connected_ || pendingAcks_ <= 0) {
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The disconnect goes first so the loop thread can finish. loop_stop with false then waits for
    // that thread to end.
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, false);
}

MqttStatus MqttPublisher::Status() const {
    const std::lock_guard lock(mutex_);
    return {connected_, problem_};
}

}  // namespace qav::feed
