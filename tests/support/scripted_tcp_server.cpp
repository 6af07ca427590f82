/*
 * A scripted Modbus TCP server on the loopback interface for tests, with one background thread
 * that serves one connection at a time. Tests queue one-shot responders with Then; when the queue
 * is empty, the default responder answers, initially DeviceAnswer, which answers reads with
 * computed values and echoes other requests. Serve reads each MBAP frame, records it and picks a
 * responder under the mutex, then sends the answer's pieces after their delays and can flood or
 * close the connection. The mutex guards the script, the recorded requests, the connection count
 * and the stop flag, and `changed_` wakes both the test-side waits and Pause. The destructor sets
 * the stop flag and writes to a wake pipe, so every poll in the thread returns before it is
 * joined.
 */
#include "scripted_tcp_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace qav::test {
namespace {

constexpr std::size_t kMbapPrefix = 6;  // transaction, protocol, length: the length counts what follows

// Reads a big-endian 16-bit word.
uint16_t Word(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

void PutWord(Bytes& out, uint16_t word) {
    out.push_back(static_cast<uint8_t>(word >> 8));
    out.push_back(static_cast<uint8_t>(word));
}

}  // namespace

// MBAP offsets: transaction id at 0–1, unit at 6, function at 7, first register at 8–9 and count
// at 10–11. Only Unit checks the length, through at().
uint16_t TransactionId(const Bytes& request) {
    return Word(request.data());
}
uint8_t Unit(const Bytes& request) {
    return request.at(6);
}
uint16_t FirstRegister(const Bytes& request) {
    return Word(request.data() + 8);
}
uint16_t RegisterCount(const Bytes& request) {
    return Word(request.data() + 10);
}

// The protocol id is 0, and the length field counts the unit byte plus the PDU: a two-register
// read reply has a 6-byte PDU and length 7.
Bytes Frame(uint16_t transactionId, uint8_t unit, const Bytes& pdu) {
    Bytes frame;
    PutWord(frame, transactionId);
    PutWord(frame, 0);
    PutWord(frame, static_cast<uint16_t>(pdu.size() + 1));
    frame.push_back(unit);
    frame.insert(frame.end(), pdu.begin(), pdu.end());
    return frame;
}

Bytes ReadReply(const Bytes& request, const Bytes& data) {
    // The byte count is one byte, the size of the register data.
    Bytes pdu{0x03, static_cast<uint8_t>(data.size())};
    pdu.insert(pdu.end(), data.begin(), data.end());
    return Frame(TransactionId(request), Unit(request), pdu);
}

Bytes ExceptionReply(const Bytes& request, uint8_t code) {
    // The exception reply carries the request's function code with its high bit set, followed by
    // the code.
    return Frame(TransactionId(request), Unit(request), {static_cast<uint8_t>(request.at(7) | 0x80), code});
}

Bytes EchoReply(const Bytes& request) {
    // The whole request frame goes back unchanged, the same shape as a Modbus
    // write-single-register reply.
    return request;
}

uint16_t RegisterValue(uint16_t reg) {
    // The arithmetic is modulo 65536; register 1 gives 257 + 0x1234 = 0x1335.
    return static_cast<uint16_t>(reg * 257u + 0x1234u);
}

Answer DeviceAnswer(const Bytes& request) {
    // Any function other than 3 is echoed.
    if (request.at(7) != 0x03) {
        return Send(EchoReply(request));
    }
    Bytes data;
    // Each register from FirstRegister onward is appended as a big-endian word.
    for (uint16_t i = 0; i < RegisterCount(request); ++i) {
        PutWord(data, RegisterValue(static_cast<uint16_t>(FirstRegister(request) + i)));
    }
    return Send(ReadReply(request, data));
}

Answer Send(Bytes bytes) {
    return Answer{{Piece{std::move(bytes)}}};
}

ScriptedTcpServer::ScriptedTcpServer() : default_(DeviceAnswer) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // Port 0 lets the kernel choose the port, with a backlog of 4. The wake pipe exists only to
    // interrupt polls.
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listener_, 4) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        pipe2(wake_, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot listen on the loopback interface");
    }
    port_ = ntohs(address.sin_port);
    // The thread starts last, once the port and every descriptor it uses are ready.
    thread_ = std::thread([this] { Run(); });
}

ScriptedTcpServer::~ScriptedTcpServer() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so that Pause's predicate sees it when notified.
        stopping_ = true;
    }
    changed_.notify_all();
    const uint8_t stop = 1;
    (void)!write(wake_[1], &stop, 1);
    // Joined before the descriptors are closed, so the thread never polls a closed descriptor.
    thread_.join();
    close(listener_);
    close(wake_[0]);
    close(wake_[1]);
}

void ScriptedTcpServer::Then(Responder responder) {
    std::lock_guard lock(mutex_);
    // Each queued responder answers exactly one request, in the order queued.
    script_.push_back(std::move(responder));
}

void ScriptedTcpServer::SetDefault(Responder responder) {
    std::lock_guard lock(mutex_);
    // The default answers every request that arrives while the script is empty, as many times as
    // needed.
    default_ = std::move(responder);
}

std::vector<Bytes> ScriptedTcpServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t ScriptedTcpServer::RequestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

bool ScriptedTcpServer::WaitForRequests(std::size_t count, std::chrono::milliseconds within) const {
    std::unique_lock lock(mutex_);
    // wait_for with a predicate returns the predicate's value, so false means the count was not
    // reached in time.
    return changed_.wait_for(lock, within, [&] { return requests_.size() >= count; });
}

bool ScriptedTcpServer::WaitForConnections(std::size_t count, std::chrono::milliseconds within) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, within, [&] { return connections_ >= count; });
}

void ScriptedTcpServer::Run() {
    for (;;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) {
            return;
        }
        // Any event on the wake pipe ends the thread.
        if (fds[1].revents != 0) {
            return;
        }
        // After EINTR the revents stay zero and the loop polls again.
        if (fds[0].revents == 0) {
            continue;
        }
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            continue;
        }
        {
            std::lock_guard lock(mutex_);
            ++connections_;
        }
        changed_.notify_all();
        // Serving on the accepting thread means a second client waits in the backlog until the
        // current connection ends.
        Serve(connection);
        close(connection);
    }
}

void ScriptedTcpServer::Serve(int connection) {
    for (;;) {
        Bytes request(kMbapPrefix);
        if (!ReadExactly(connection, request.data(), kMbapPrefix)) {
            return;
        }
        // The MBAP length field at bytes 4–5 counts the unit byte plus the PDU.
        const std::size_t rest = Word(request.data() + 4);
        request.resize(kMbapPrefix + rest);
        // A zero or over-256 length, or a short read, drops the connection.
        if (rest == 0 || rest > 256 || !ReadExactly(connection, request.data() + kMbapPrefix, rest)) {
            return;
        }
        Responder responder;
        {
            std::lock_guard lock(mutex_);
            // Recorded and notified before the responder runs, so WaitForRequests can return while
            // the answer is still delayed.
            requests_.push_back(request);
            if (script_.empty()) {
                responder = default_;
            } else {
                // The responder is moved out under the lock and called outside it, so a slow
                // responder does not block the test's queries.
                responder = std::move(script_.front());
                script_.pop_front();
            }
        }
        changed_.notify_all();
        const Answer answer = responder(request);
        for (const Piece& piece : answer.pieces) {
            // Pieces go out in order, each after its delay; Pause returns false when the server is
            // stopping, and any short send ends the connection.
            if (!Pause(piece.delay) || send(connection, piece.bytes.data(), piece.bytes.size(),
                                            MSG_NOSIGNAL) != static_cast<ssize_t>(piece.bytes.size())) {
                return;
            }
        }
        if (!answer.flood.empty()) {
            // A flood is sent again and again until a send fails, because the peer closed or the
            // server is stopping; the connection is then dropped.
            while (SendWhole(connection, answer.flood)) {
            }
            return;
        }
        if (answer.close) {
            return;
        }
    }
}

bool ScriptedTcpServer::WaitFor(int connection, short events) {
    for (;;) {
        // Blocks with no timeout. The result is true only when the wake pipe is quiet, and errors
        // or hangups on the connection show up in the following send or recv.
        pollfd fds[2] = {{connection, events, 0}, {wake_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) >= 0) {
            return fds[1].revents == 0;
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

bool ScriptedTcpServer::SendWhole(int connection, const Bytes& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        if (!WaitFor(connection, POLLOUT)) {
            return false;
        }
        // MSG_DONTWAIT keeps a send from blocking after poll; EAGAIN and EINTR retry through poll,
        // and 0 or any other error gives up.
        const ssize_t n =
            send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool ScriptedTcpServer::ReadExactly(int connection, uint8_t* out, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        if (!WaitFor(connection, POLLIN)) {
            return false;
        }
        const ssize_t n = recv(connection, out + got, size - got, 0);
        // A recv of 0 means the peer closed, so the read fails.
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

bool ScriptedTcpServer::Pause(std::chrono::milliseconds delay) {
    std::unique_lock lock(mutex_);
    // Sleeps for `delay` unless `stopping_` becomes true first; the predicate's true result is
    // negated, so a stopping server makes Pause return false.
    return !changed_.wait_for(lock, delay, [&] { return stopping_; });
}

}  // namespace qav::test
