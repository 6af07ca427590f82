// Modbus TCP transport: the calling thread sends the request and reads its reply itself, so that a reply
// costs one wake-up at most and no thread outlives the process's statics.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "QAV508DLL.h"
#include "gate.h"
#include "link_state.h"
#include "tcp_reply.h"
#include "text.h"
#include "trace.h"

namespace qav::link {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kRequestSize = kMbapHeaderSize + kPduSize;
// An attempt looks for its reply this long before it sleeps: a peer on an idle machine answers within it,
// and the wake-up from the sleep would cost more than the look. Where the look found nothing (a loaded
// machine, whose peer needs the processor the look holds, or a slow gateway), the next attempts sleep at
// once.
constexpr auto kLook = std::chrono::microseconds(50);
constexpr int kAttemptsWithoutLook = 64;
// An unreachable gateway fails within this.
constexpr auto kConnectTimeout = std::chrono::seconds(1);

struct TcpLink {
    std::atomic<int> socket{-1};
    // Set once the peer has closed the connection: every later attempt fails at once until the next open.
    std::atomic<bool> peerClosed{false};
    // Written by a close to wake an attempt that waits for its reply, or an open that waits for its connect.
    int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // Closes waiting for an open in another thread to finish: that open gives up its connect.
    std::atomic<int> closesWaiting{0};
    // Touched only by the attempt holding the bus.
    uint8_t rx[kBufferSize] = {};
    uint16_t transactionId = 0;   // never reset: the first request of the process carries 1
    int attemptsWithoutLook = 0;  // before the next attempt that looks for its reply before sleeping
};

TcpLink& L() {
    static TcpLink link;
    return link;
}

void CloseSocket() {
    const int fd = L().socket.exchange(-1);
    if (fd >= 0) {
        close(fd);
    }
}

void CloseLocked() {
    UnbindLink();
    CloseSocket();
}

void Interrupt() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(L().wake, &one, sizeof one);
}

// What a receive found when nothing more is waiting on the socket.
enum class Receipt { kMore, kNothing, kClosed };

// Appends what the socket holds; a full buffer first drops the bytes already judged.
Receipt ReceiveSome(int fd, std::size_t& received, std::size_t& offset) {
    TcpLink& link = L();
    if (received == kBufferSize) {
        const std::size_t drop = std::min(offset, received);
        std::memmove(link.rx, link.rx + drop, received - drop);
        received -= drop;
        offset -= drop;
    }
    const ssize_t n = recv(fd, link.rx + received, kBufferSize - received, MSG_DONTWAIT);
    if (n > 0) {
        received += static_cast<std::size_t>(n);
        return Receipt::kMore;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        return Receipt::kNothing;
    }
    return Receipt::kClosed;  // the peer closed, or the connection failed
}

// Forgets what arrived before this attempt: late replies and anything else the peer sent meanwhile. Only
// the bytes waiting now: a peer that keeps sending must not hold the attempt here; what it sends later is
// skipped while the reply is looked for.
Receipt DropWaiting(int fd) {
    int waiting = 0;
    if (ioctl(fd, FIONREAD, &waiting) != 0) {
        waiting = 0;
    }
    for (;;) {
        std::size_t received = 0;
        std::size_t offset = 0;
        const Receipt receipt = ReceiveSome(fd, received, offset);
        waiting -= static_cast<int>(received);
        if (receipt != Receipt::kMore || waiting <= 0) {
            return receipt;
        }
    }
}

// Waits until the socket is ready for `events` or the wake-up comes, at the latest until `deadline`; the
// socket's returned events.
short WaitForSocket(int fd, short events, Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd watched[2] = {{fd, events, 0}, {L().wake, POLLIN, 0}};
    poll(watched, 2, static_cast<int>(std::max<decltype(left)>(left, 0)));
    if (watched[1].revents & POLLIN) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = read(L().wake, &count, sizeof count);
    }
    return watched[0].revents;
}

int32_t PeerClosed() {
    if (LinkCancelled()) {
        return MB_ERR_IO;
    }
    L().peerClosed.store(true);
    return MB_ERR_NOT_OPEN;
}

bool SendAll(int fd, const uint8_t* data, std::size_t size) {
    std::size_t sent = 0;
    while (sent < size) {
        const ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// One attempt; `received` counts the bytes it collected in the link's buffer.
int32_t Exchange(const Request& request, Destination destination, std::size_t& received) {
    TcpLink& link = L();
    const int fd = link.socket.load();
    if (fd < 0 || link.peerClosed.load()) {
        return MB_ERR_NOT_OPEN;
    }
    if (DropWaiting(fd) == Receipt::kClosed) {
        return PeerClosed();
    }
    LinkState& state = State();
    ++link.transactionId;
    BuildTcpRequest(request, link.transactionId, state.tx);
    if (!SendAll(fd, state.tx, kRequestSize)) {
        // The connection is gone: close it, unless a close is already under way in another thread.
        std::unique_lock lifecycle(LinkLifecycle(), std::try_to_lock);
        if (lifecycle.owns_lock()) {
            CloseLocked();
        }
        return MB_ERR_NOT_OPEN;
    }
    // Before the reply's time-out starts, so that the callback's time is never counted against the device.
    trace::Sent(state.tx, kRequestSize);

    // The look never gives way: on a busy machine a thread that yields can lose the processor for a whole
    // time slice. The wait in poll is woken by the reply itself, one wake-up and no hand-over.
    const auto deadline = Clock::now() + std::chrono::milliseconds(state.timeoutMs.load());
    auto lookUntil = Clock::time_point::min();
    if (link.attemptsWithoutLook > 0) {
        --link.attemptsWithoutLook;
    } else {
        lookUntil = std::min(Clock::now() + kLook, deadline);
    }
    std::size_t offset = 0;
    for (;;) {
        const Receipt receipt = ReceiveSome(fd, received, offset);
        if (receipt == Receipt::kClosed) {
            return PeerClosed();
        }
        if (receipt == Receipt::kMore) {
            uint32_t deviceError = 0;
            if (const auto result =
                    JudgeTcpReply(request, state.tx, link.rx, received, offset, destination, deviceError)) {
                if (*result == MB_ERR_EXCEPTION) {
                    state.deviceError.store(deviceError);
                }
                return *result;
            }
        }
        // Also while bytes keep coming: a peer that sends without pause must not keep the attempt past its
        // deadline.
        if (Clock::now() >= deadline) {
            return MB_ERR_TIMEOUT;
        }
        if (receipt == Receipt::kMore) {
            continue;
        }
        if (Clock::now() < lookUntil && !LinkCancelled()) {
            continue;
        }
        if (lookUntil != Clock::time_point::min()) {
            lookUntil = Clock::time_point::min();
            link.attemptsWithoutLook = kAttemptsWithoutLook;
        }
        WaitForSocket(fd, POLLIN, deadline);
        if (LinkCancelled()) {
            return MB_ERR_IO;
        }
    }
}

int32_t Attempt(const Request& request, Destination destination) {
    std::size_t received = 0;
    const int32_t result = Exchange(request, destination, received);
    trace::Received(L().rx, received, result);
    return result;
}

int32_t TcpRead(const Request& request, Destination destination) {
    return Attempt(request, destination);
}
int32_t TcpWrite(const Request& request) {
    return Attempt(request, {});
}

// Connects within kConnectTimeout. The wait gives way to a close asked for meanwhile in another thread (the
// panel's disconnect while its background reconnect attempt waits for an unreachable gateway).
bool Connect(int fd, const sockaddr_in& peer) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        return false;
    }
    if (connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        if (errno != EINPROGRESS) {
            return false;
        }
        const auto deadline = Clock::now() + kConnectTimeout;
        // A wake-up left over from an earlier close or attempt only costs one more look.
        while (WaitForSocket(fd, POLLOUT, deadline) == 0) {
            if (L().closesWaiting.load() > 0 || Clock::now() >= deadline) {
                return false;
            }
        }
        int error = 0;
        socklen_t size = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
            return false;
        }
    }
    // Sends block (within the send time-out) and receives ask not to.
    return fcntl(fd, F_SETFL, flags) == 0;
}

int32_t OpenLocked(const char16_t* address, int32_t port) {
    TcpLink& link = L();
    if (link.wake < 0) {
        return -8;
    }
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
        return -3;
    }
    link.socket.store(fd);
    link.peerClosed.store(false);
    const int on = 1;
    const timeval second{1, 0};
    if (setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &second, sizeof second) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &second, sizeof second) != 0) {
        return -4;
    }
    // A port outside 1..65535 would otherwise wrap round to some other port and connect there.
    if (port < 1 || port > 65535) {
        return -4;
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, ToUtf8(address).c_str(), &peer.sin_addr) != 1) {
        return -4;
    }
    if (!Connect(fd, peer)) {
        return -4;
    }
    BindLink({TcpRead, TcpWrite, Interrupt});
    return 0;
}

}  // namespace
}  // namespace qav::link

using namespace qav::link;

extern "C" {

int32_t TCP_Open(const char16_t* address, int32_t port) {
    if (address == nullptr) {
        return -3;
    }
    std::lock_guard lock(LinkLifecycle());
    CloseLocked();
    return OpenLocked(address, port);
}

int32_t TCP_Close(void) {
    TcpLink& link = L();
    link.closesWaiting.fetch_add(1);
    Interrupt();
    std::lock_guard lock(LinkLifecycle());
    link.closesWaiting.fetch_sub(1);
    CloseLocked();
    return 0;
}

int32_t TCP_IsOpen(void) {
    return L().socket.load() >= 0 ? 1 : 0;
}

}  // extern "C"
