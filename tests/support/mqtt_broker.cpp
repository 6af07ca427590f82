/*
 * Runs a real mosquitto broker as a child process for tests and records what a libmosquitto
 * subscriber receives. MqttBroker's constructor creates a private temporary folder, picks a free
 * loopback port, writes a configuration whose first line is the listener, then calls Start. Start
 * forks and execs mosquitto with its output sent to a log file and polls until the port accepts
 * connections. Stop sends SIGTERM and reaps the child, so Start can later bring the broker back on
 * the same port. MqttSubscriber connects asynchronously on libmosquitto's own thread; its
 * callbacks subscribe on every connect and append messages under a mutex, signalling the condition
 * variable that WaitFor sleeps on.
 */
#include "mqtt_broker.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace qav::test {
namespace {

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Binding to port 0 makes the kernel choose a port, which getsockname reads back before the socket
// is closed.
uint16_t FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("no free port on 127.0.0.1");
    }
    close(fd);
    return ntohs(address.sin_port);
}

// A completed connect means something is listening on the port; the socket is closed at once.
bool Accepts(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(port);
    const bool accepted =
        fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) {
        close(fd);
    }
    return accepted;
}

}  // namespace

MqttBroker::MqttBroker(const std::string& extraConfig) {
    std::string pattern = (std::filesystem::temp_directory_path() / "qav-broker-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so `pattern` holds the real folder name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create the broker's folder");
    }
    folder_ = pattern;
    port_ = FreePort();
    config_ = folder_ + "/mosquitto.conf";
    // The temporary ofstream is destroyed at the end of this statement, so the file is written out
    // before Start runs mosquitto on it.
    std::ofstream(config_) << "listener " << port_ << " 127.0.0.1\n" << extraConfig;
    Start();
}

MqttBroker::~MqttBroker() {
    Stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void MqttBroker::Start() {
    // A running child makes Start a no-op.
    if (pid_ > 0) {
        return;
    }
    const std::string log = folder_ + "/broker.log";
    pid_ = fork();
    // In the child, stdout and stderr go to the log; if exec fails, _exit(127) ends the child
    // without running the parent's exit handlers or flushing its buffers.
    if (pid_ == 0) {
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        execlp("mosquitto", "mosquitto", "-c", config_.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Up to 500 tries 10 ms apart, about five seconds. Reaping with WNOHANG reports a broker that
    // died at start instead of waiting for the full loop.
    for (int i = 0; i < 500; ++i) {
        if (Accepts(port_)) {
            return;
        }
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("mosquitto ended at its start; see " + log);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("mosquitto does not accept connections");
}

void MqttBroker::Stop() {
    if (pid_ <= 0) {
        return;
    }
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    // Resetting the pid makes a second Stop a no-op and lets Start run again.
    pid_ = -1;
}

MqttSubscriber::MqttSubscriber(uint16_t port, const std::string& filter, const std::string& username,
                               const std::string& password)
    : filter_(filter) {
    // The library is initialised before the client is created. A null id with a clean session is
    // used, and `this` is passed as user data so the static callbacks can find the subscriber.
    mosquitto_lib_init();
    client_ = mosquitto_new(nullptr, true, this);
    if (!username.empty()) {
        mosquitto_username_pw_set(client_, username.c_str(), password.c_str());
    }
    // Reconnects one second apart, with no growing backoff, so a restarted broker is picked up
    // quickly.
    mosquitto_reconnect_delay_set(client_, 1, 1, false);
    mosquitto_connect_callback_set(client_, &MqttSubscriber::OnConnect);
    mosquitto_message_callback_set(client_, &MqttSubscriber::OnMessage);
    // Connects asynchronously with a 30-second keepalive; loop_start runs the network thread that
    // calls the callbacks.
    mosquitto_connect_async(client_, "127.0.0.1", port, 30);
    mosquitto_loop_start(client_);
}

MqttSubscriber::~MqttSubscriber() {
    mosquitto_disconnect(client_);
    // With force false, loop_stop waits for the network thread to finish; the disconnect above is
    // what makes it finish.
    mosquitto_loop_stop(client_, false);
    mosquitto_destroy(client_);
}

// Subscribing here, on every successful connect, restores the subscription after each reconnect,
// since a clean session does not keep it.
void MqttSubscriber::OnConnect(mosquitto* client, void* self, int result) {
    if (result == 0) {
        mosquitto_subscribe(client, nullptr, static_cast<MqttSubscriber*>(self)->filter_.c_str(), 1);
    }
}

void MqttSubscriber::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
    auto* subscriber = static_cast<MqttSubscriber*>(self);
    const std::lock_guard lock(subscriber->mutex_);
    // Runs on libmosquitto's thread. The topic and payload are copied because the message belongs
    // to the library.
    subscriber->messages_.push_back({message->topic,
                                     std::string(static_cast<const char*>(message->payload),
                                                 static_cast<std::size_t>(message->payloadlen)),
                                     message->retain, std::chrono::steady_clock::now()});
    subscriber->arrived_.notify_all();
}

MqttMessage MqttSubscriber::WaitFor(const std::function<bool(const MqttMessage&)>& match,
                                    std::chrono::milliseconds within) {
    std::unique_lock lock(mutex_);
    // `seen` counts the messages already tested, so each wake-up tests only the new ones.
    std::size_t seen = 0;
    const auto deadline = std::chrono::steady_clock::now() + within;
    do {
        for (; seen < messages_.size(); ++seen) {
            if (match(messages_[seen])) {
                return messages_[seen];
            }
        }
    } while (arrived_.wait_until(lock, deadline) != std::cv_status::timeout || seen < messages_.size());
    // An empty topic tells the caller that nothing matched.
    return {};
}

std::vector<MqttMessage> MqttSubscriber::Messages() const {
    const std::lock_guard lock(mutex_);
    // Returns a copy taken under the lock, so the caller can use it while messages keep arriving.
    return messages_;
}

void MqttSubscriber::Clear() {
    const std::lock_guard lock(mutex_);
    messages_.clear();
}

}  // namespace qav::test
