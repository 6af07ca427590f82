#include "serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <thread>

#include "QAV508DLL.h"

namespace qav::link {
namespace {

using Clock = std::chrono::steady_clock;

speed_t Speed(int32_t index) {
    return index == 1 ? B19200 : B9600;
}

long BitsPerSecond(speed_t speed) {
    switch (speed) {
        case B1200:
            return 1200;
        case B2400:
            return 2400;
        case B4800:
            return 4800;
        case B9600:
            return 9600;
        case B19200:
            return 19200;
        case B38400:
            return 38400;
        case B57600:
            return 57600;
        case B115200:
            return 115200;
        default:
            return 0;
    }
}

// Waits until the line has been silent for `silence` since its last byte. Bytes that still come meanwhile
// (the tail of a frame longer than its header said, noise) are dropped and start the silence anew; a line
// that never falls silent is waited for until `limit` at most.
void AwaitSilence(int fd, LineActivity& line, std::chrono::microseconds silence, Clock::time_point limit) {
    for (;;) {
        const Clock::time_point quiet = std::min(line.lastByte + silence, limit);
        if (Clock::now() >= quiet) {
            return;
        }
        std::this_thread::sleep_until(quiet);
        int waiting = 0;
        if (ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0) {
            tcflush(fd, TCIFLUSH);
            line.lastByte = Clock::now();
        }
    }
}

// A pseudo-terminal has no parity and always reports 8 data bits, and may refuse the whole request for
// PARENB; it still works as a port when the speed and the stop bits hold.
bool Applied(int fd, const termios& wanted) {
    termios now{};
    return tcgetattr(fd, &now) == 0 && cfgetospeed(&now) == cfgetospeed(&wanted) &&
           cfgetispeed(&now) == cfgetispeed(&wanted) && (now.c_cflag & CSTOPB) == (wanted.c_cflag & CSTOPB);
}

// Writes the whole frame; the port never blocks, so a full output queue is waited out here.
bool WriteFrame(int fd, const uint8_t* data, std::size_t size, AttemptHooks hooks) {
    std::size_t sent = 0;
    while (sent < size) {
        const ssize_t n = write(fd, data + sent, size - sent);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        }
        if (hooks.cancelled != nullptr && hooks.cancelled()) {
            return false;
        }
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 1);
    }
    return true;
}

}  // namespace

std::string DevicePath(const std::string& name) {
    if (!name.empty() && name[0] == '/') {
        return name;
    }
    if (name.size() > 3 && strncasecmp(name.c_str(), "COM", 3) == 0 &&
        name.find_first_not_of("0123456789", 3) == std::string::npos) {
        // No exception may leave the interface: a number too large for any port is just a missing device.
        unsigned long n = 0;
        const auto parsed = std::from_chars(name.data() + 3, name.data() + name.size(), n);
        if (parsed.ec == std::errc() && n >= 1) {
            return "/dev/ttyS" + std::to_string(n - 1);
        }
    }
    return "/dev/" + name;
}

int OpenSerial(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    // TIOCEXCL keeps other users out, flock also other root processes.
    if (!isatty(fd) || ioctl(fd, TIOCEXCL) != 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void CloseSerial(int fd) {
    tcflush(fd, TCIOFLUSH);
    ioctl(fd, TIOCNXCL);
    close(fd);
}

bool ConfigureSerial(int fd, int32_t baud, int32_t dataBits, int32_t parity, int32_t stopBits) {
    // The break state keeps the line quiet while it is reconfigured; a pseudo-terminal has none.
    ioctl(fd, TIOCSBRK);
    tcflush(fd, TCIOFLUSH);

    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        ioctl(fd, TIOCCBRK);
        return false;
    }
    cfmakeraw(&tio);
    tio.c_iflag &= ~static_cast<tcflag_t>(INPCK | PARMRK | IGNPAR | IXON | IXOFF | IXANY);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL);
    tio.c_cflag |= CLOCAL | CREAD | (dataBits == 0 ? CS7 : CS8);
    if (parity == 1) {
        tio.c_cflag |= PARENB;
    }
    if (stopBits != 0) {
        tio.c_cflag |= CSTOPB;
    }
    tio.c_cc[VMIN] = 0;  // reads return at once with whatever is buffered
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, Speed(baud));
    cfsetospeed(&tio, Speed(baud));
    const bool applied = tcsetattr(fd, TCSANOW, &tio) == 0 || Applied(fd, tio);

    // DTR and RTS stay inactive; a pseudo-terminal has no modem lines.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIC, &lines);
    ioctl(fd, TIOCCBRK);
    tcflush(fd, TCIOFLUSH);
    return applied;
}

std::chrono::microseconds FrameSilence(int fd) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        return std::chrono::microseconds{0};
    }
    const long baud = BitsPerSecond(cfgetospeed(&tio));
    if (baud == 0) {
        return std::chrono::microseconds{0};
    }
    if (baud > 19200) {
        return std::chrono::microseconds{1750};  // above 19200 bit/s the silence is fixed
    }
    const long bits = 1 + ((tio.c_cflag & CSIZE) == CS7 ? 7 : 8) + ((tio.c_cflag & PARENB) ? 1 : 0) +
                      ((tio.c_cflag & CSTOPB) ? 2 : 1);
    return std::chrono::microseconds{7 * bits * 1000000 / (2 * baud)};
}

int32_t SerialAttempt(int fd, const Request& request, Destination destination, bool ascii, uint32_t timeoutMs,
                      AttemptBuffers buffers, AttemptHooks hooks, uint32_t& deviceError,
                      std::size_t& received) {
    const std::size_t txSize =
        ascii ? BuildAsciiRequest(request, buffers.tx) : BuildRtuRequest(request, buffers.tx);

    // The reply before this request may have ended an instant ago (its length told where it ended): the
    // devices on the line know this request for a new frame only after the silence. ASCII frames are told
    // apart by their characters.
    if (!ascii) {
        AwaitSilence(fd, buffers.line, FrameSilence(fd), Clock::now() + std::chrono::milliseconds(timeoutMs));
    }
    // Bytes of an earlier, late reply must never be taken for this one.
    tcflush(fd, TCIOFLUSH);
    if (!WriteFrame(fd, buffers.tx, txSize, hooks)) {
        return MB_ERR_IO;
    }
    buffers.line.lastByte = Clock::now();
    if (hooks.sent != nullptr) {
        hooks.sent(buffers.tx, txSize);
    }

    if (ascii) {
        std::memset(buffers.rx, 0, kBufferSize);
        buffers.ascii.Reset();
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (hooks.cancelled != nullptr && hooks.cancelled()) {
            return MB_ERR_IO;
        }
        int waiting = 0;
        if (ioctl(fd, FIONREAD, &waiting) != 0) {
            return MB_ERR_IO;
        }
        if (waiting <= 0) {
            // Wakes as soon as a byte arrives, at the latest after a millisecond.
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, 1);
        } else {
            if (received + static_cast<std::size_t>(waiting) >= kBufferSize) {
                return MB_ERR_OVERFLOW;
            }
            const ssize_t n = read(fd, buffers.rx + received, static_cast<std::size_t>(waiting));
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return MB_ERR_IO;
            }
            const std::size_t got = n > 0 ? static_cast<std::size_t>(n) : 0;
            if (got > 0) {
                buffers.line.lastByte = Clock::now();
            }
            std::optional<int32_t> result;
            if (ascii) {
                if (buffers.ascii.Feed(buffers.rx + received, got)) {
                    result = CheckAsciiBody(request, buffers.ascii.Body(), buffers.ascii.BodySize(),
                                            destination, deviceError);
                }
                received += got;
            } else {
                received += got;
                result = CheckRtuReply(request, buffers.rx, received, destination, deviceError);
            }
            if (result) {
                return *result;
            }
        }
        if (Clock::now() >= deadline) {
            return MB_ERR_TIMEOUT;
        }
    }
}

}  // namespace qav::link
