/*
 * Serves Modbus requests that arrive over TCP to a simulated slave, answering with the delay a
 * serial line behind a gateway would add. Listen binds the listening socket, and Start must follow
 * it, since the accept thread polls that socket together with the stop signal. Each accepted
 * client gets a Connection in a std::list guarded by mutex_, and its own thread runs Serve. Serve
 * gathers bytes until ServeFrames can cut whole frames and hand the Modbus ones to slave_. A
 * finished Serve marks its Connection done; Reap joins those threads from the accept thread, and
 * Stop wakes, joins and closes everything.
 */
#include "tcp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "serial_framing.h"
#include "tcp_framing.h"

namespace qav::sim {
namespace {

// Loops until every byte is sent, because send may take only part of the data. An EINTR is
// retried, while any other error or a zero-byte send returns false. MSG_NOSIGNAL makes a peer that
// has closed fail the call with an error instead of raising SIGPIPE, which would end the whole
// process.
bool SendAll(int fd, const uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The exception carries whatever errno holds at the moment of the call, so a caller whose failure
// set no errno sets one first, as Listen does for a bad address.
[[noreturn]] void Fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

TcpServer::TcpServer(Slave& slave, unsigned baud) : slave_(slave), baud_(baud) {}

TcpServer::~TcpServer() {
    Stop();
}

// Returns the port actually bound, read back with getsockname, so a port of 0 lets the kernel
// choose a free one and the caller still learns which. The results of setsockopt and getsockname
// are not checked; a failing socket, bind or listen call throws.
uint16_t TcpServer::Listen(const std::string& host, uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
        errno = EINVAL;
        Fail("not a dotted-decimal IPv4 address");
    }
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        Fail("cannot create a socket");
    }
    const int on = 1;
    // Lets the port be bound again while connections of an earlier run still linger in TIME_WAIT.
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(listenFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        Fail("cannot bind the TCP port");
    }
    if (listen(listenFd_, 16) != 0) {
        Fail("cannot listen on the TCP port");
    }
    socklen_t length = sizeof address;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

void TcpServer::Start() {
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

// The order matters. Raising stop_ wakes the accept loop and every Serve poll. Joining the accept
// thread first means no connection can be added after the list is taken. The threads are joined
// outside the lock, because each Serve takes mutex_ as its last step and would deadlock against a
// join made under it. A second call finds nothing left to join and listenFd_ already at -1.
void TcpServer::Stop() {
    stop_.Raise();
    if (acceptThread_.joinable()) {
        acceptThread_.join();
    }
    std::list<Connection> finished;
    {
        std::lock_guard lock(mutex_);
        finished.splice(finished.end(), connections_);
    }
    for (Connection& connection : finished) {
        connection.thread.join();
    }
    if (listenFd_ >= 0) {
        close(listenFd_);
        listenFd_ = -1;
    }
}

void TcpServer::CloseConnections() {
    std::lock_guard lock(mutex_);
    for (Connection& connection : connections_) {
        if (connection.fd >= 0) {
            // Only shuts the socket down, so the descriptor stays owned by its Serve thread. Its
            // recv then returns 0, and that thread closes the descriptor itself.
            shutdown(connection.fd, SHUT_RDWR);
        }
    }
}

std::size_t TcpServer::Connections() const {
    std::lock_guard lock(mutex_);
    std::size_t open = 0;
    for (const Connection& connection : connections_) {
        // A connection whose thread has ended but has not yet been reaped is not counted.
        open += connection.done ? 0 : 1;
    }
    return open;
}

void TcpServer::AcceptLoop() {
    while (!stop_.Raised()) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stop_.Fd(), POLLIN, 0}};
        // Wakes now and then to join the threads of closed connections.
        const int ready = poll(fds, 2, 500);
        // Runs on every wakeup, before the accept, so that connections which ended are removed
        // before the kMaxConnections check in Accept counts them.
        Reap();
        // Checking the stop signal again keeps a client from being accepted after Stop has been
        // raised.
        if (ready > 0 && (fds[0].revents & POLLIN) && !stop_.Raised()) {
            Accept();
        }
    }
}

void TcpServer::Accept() {
    // A failed accept is ignored, and the loop polls again.
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        return;
    }
    const int on = 1;
    // Disables Nagle's algorithm, so a short reply goes out at once instead of waiting to be
    // merged with later data.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::lock_guard lock(mutex_);
    if (connections_.size() >= kMaxConnections) {
        std::fprintf(stderr, "qav510-sim: too many TCP clients, connection refused\n");
        close(fd);
        return;
    }
    Connection& connection = connections_.emplace_back();
    connection.fd = fd;
    // Capturing a reference to a list element stays valid, because std::list elements keep their
    // address through emplace and splice. The element is destroyed only after its thread has been
    // joined.
    connection.thread = std::thread([this, &connection] { Serve(connection); });
}

void TcpServer::Reap() {
    std::list<Connection> finished;
    {
        std::lock_guard lock(mutex_);
        for (auto it = connections_.begin(); it != connections_.end();) {
            // The next position is taken before the splice, because the splice moves it into
            // finished, and stepping from there would walk the wrong list.
            const auto next = std::next(it);
            if (it->done) {
                finished.splice(finished.end(), connections_, it);
            }
            it = next;
        }
    }
    for (Connection& connection : finished) {
        connection.thread.join();
    }
}

void TcpServer::Serve(Connection& connection) {
    const int fd = connection.fd;
    uint8_t buffer[kMaxTcpFrame];
    std::size_t size = 0;
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stop_.Fd(), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) {
            break;
        }
        if (stop_.Raised()) {
            break;
        }
        // POLLHUP and POLLERR also lead to recv, so a peer that closed or failed yields 0 or -1
        // and ends the loop.
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            continue;
        }
        const ssize_t n = recv(fd, buffer + size, sizeof buffer - size, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        size += static_cast<std::size_t>(n);
        if (!ServeFrames(fd, buffer, size)) {
            break;
        }
    }
    // The close happens under mutex_, so CloseConnections never shuts down a descriptor number
    // that has already been closed and perhaps reused. The fd of -1 makes it skip this one, and
    // done is set last so Reap joins only a thread that is finishing.
    std::lock_guard lock(mutex_);
    close(connection.fd);
    connection.fd = -1;
    connection.done = true;
}

// Answers every complete frame in the buffer; false when the connection is to be closed.
bool TcpServer::ServeFrames(int fd, uint8_t* buffer, std::size_t& size) {
    Answer answer;
    uint8_t reply[kMaxTcpFrame];
    TcpRequest request;
    for (;;) {
        // With kIncomplete the caller keeps the bytes and reads more. Any other result that is not
        // a request closes the connection.
        const TcpScan scan = NextTcpRequest({buffer, size}, request);
        if (scan != TcpScan::kRequest) {
            return scan == TcpScan::kIncomplete;
        }
        // Frames of another protocol than Modbus (identifier 0) are ignored.
        if (request.protocol == 0) {
            slave_.Handle(Transport::kTcp, request.unit, request.pdu, answer);
            // An answer that is neither a reply nor a close still consumes the frame, and nothing
            // is sent back.
            if (answer.kind == Answer::Kind::kClose) {
                return false;
            }
            if (answer.kind == Answer::Kind::kReply) {
                // Unit, PDU and CRC of the request and reply as the RTU line behind a gateway carries them.
                const auto line =
                    TransactionLineTime(request.pdu.size() + 3, answer.pdu.size + 3, SerialMode::kRtu, baud_);
                // Pause returns false once the stop signal is raised during the wait, and the
                // connection is then dropped without a reply.
                if (!stop_.Pause(slave_.ResponseDelay() + line)) {
                    return false;
                }
                if (!SendAll(fd, reply, EncodeTcpReply(request, answer.pdu, reply))) {
                    return false;
                }
            }
        }
        // The consumed frame is removed by shifting the rest to the front. Example: with 20 bytes
        // buffered and a 12-byte frame, the 8 bytes of the next frame move to the start, and size
        // becomes 8.
        std::memmove(buffer, buffer + request.frameSize, size - request.frameSize);
        size -= request.frameSize;
    }
}

}  // namespace qav::sim
