/*
 * Serves the control channel: a poll loop watches a termination-signal descriptor, the listening
 * socket and every command source (standard input plus accepted socket clients). It buffers each
 * source's bytes until whole lines arrive, hands each line to the Controller and writes the answer
 * back to that same source. ControlSocket binds the Unix-domain socket in its constructor after
 * checking any file already at the path, and records the device and inode of the socket it
 * created, so the destructor unlinks the path only while it still names that socket.
 * RunControlChannel takes a constructed ControlSocket. Its Fd is -1 when no path was given, and
 * poll ignores negative descriptors.
 */
#include "control_channel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <list>
#include <stdexcept>
#include <vector>

namespace qav::sim {
namespace {

// Longest unfinished line kept while waiting for its newline; beyond it the buffered bytes are
// thrown away.
constexpr std::size_t kMaxLine = 4096;
// A new client is refused once more than this many sources are open. With standard input still
// open that allows 8 socket clients; after standard input ends, 9.
constexpr std::size_t kMaxClients = 8;

// One command source: `in` is read, answers go to `out` (the same descriptor for a socket client),
// and `pending` holds the bytes after the last newline seen.
struct Source {
    int in;
    int out;
    std::string pending;
};

// SIGPIPE is ignored by the simulator: a reader that went away only ends its own source.
void WriteAll(int fd, const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = write(fd, text.data() + sent, text.size() - sent);
        // A partial write advances `sent` and the loop writes the rest; EINTR repeats the same
        // write.
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (errno != EINTR) {
            return;
        }
    }
}

// Runs every complete line received so far; false when the controller asks to quit.
bool RunLines(Controller& controller, Source& source) {
    std::size_t end;
    // Each pass cuts one line off the front of `pending`, so a buffer "a\nb\nc" runs a and b and
    // keeps "c" for the next read.
    while ((end = source.pending.find('\n')) != std::string::npos) {
        std::string line = source.pending.substr(0, end);
        source.pending.erase(0, end + 1);
        // A trailing carriage return is dropped so CRLF senders work: "state\r" runs as "state".
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Lines of only spaces and tabs get no answer at all, not even an error.
        if (line.find_first_not_of(" \t") == std::string::npos) {
            continue;
        }
        WriteAll(source.out, controller.Execute(line) + "\n");
        // Stops at once after quit, so lines still buffered behind it are never run.
        if (controller.QuitRequested()) {
            return false;
        }
    }
    // Checked only after every complete line has run, so the limit applies to the unfinished tail.
    // A 5000-byte line without a newline is dropped with one error, and the bytes of that line
    // that arrive later are then buffered as a new line.
    if (source.pending.size() > kMaxLine) {
        source.pending.clear();
        WriteAll(source.out, "error: line too long\n");
    }
    return true;
}

sockaddr_un UnixAddress(const std::string& path) {
    sockaddr_un address{};
    // Paths that would fill sun_path completely are refused, so the zero-initialised struct keeps
    // a terminating NUL. On Linux, where sun_path holds 108 bytes, 107 is the longest path.
    if (path.size() >= sizeof address.sun_path) {
        throw std::runtime_error("control socket path too long: " + path);
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    return address;
}

// True when something accepts connections on the socket at `address`.
bool Answers(const sockaddr_un& address) {
    // A successful connect means a live listener. On a leftover socket file with no listener the
    // connect is refused, which marks the file as stale.
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool answers =
        probe >= 0 && connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (probe >= 0) {
        close(probe);
    }
    return answers;
}

}  // namespace

ControlSocket::ControlSocket(const std::string& path) : path_(path) {
    // With no path, fd_ stays -1 and the destructor does nothing.
    if (path.empty()) {
        return;
    }
    const sockaddr_un address = UnixAddress(path);
    struct stat existing {};
    // lstat, not stat, so a symlink at the path counts as a non-socket and is refused rather than
    // followed.
    if (lstat(path.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode)) {
            throw std::runtime_error("refusing to replace " + path + ", which is not a socket");
        }
        if (Answers(address)) {
            throw std::runtime_error("the control socket " + path + " is in use by another simulator");
        }
        // Only a socket that nobody answers on is removed; without this unlink, bind would fail on
        // the existing file.
        unlink(path.c_str());
    }
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct stat own {};
    // The lstat after bind records the identity of the file bind just created, for the
    // destructor's check.
    if (fd_ < 0 || bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd_, 4) != 0 || lstat(path.c_str(), &own) != 0) {
        // errno is copied before close, which could overwrite it.
        const std::string reason = std::strerror(errno);
        if (fd_ >= 0) {
            close(fd_);
        }
        throw std::runtime_error("cannot listen on the control socket " + path + ": " + reason);
    }
    device_ = own.st_dev;
    inode_ = own.st_ino;
}

ControlSocket::~ControlSocket() {
    if (fd_ < 0) {
        return;
    }
    close(fd_);
    struct stat now {};
    // Unlinks only while the path still has the device and inode recorded at bind, so a socket
    // that another simulator has since put at the path stays.
    if (lstat(path_.c_str(), &now) == 0 && now.st_dev == device_ && now.st_ino == inode_) {
        unlink(path_.c_str());
    }
}

void RunControlChannel(Controller& controller, int signalFd, const ControlSocket& socket) {
    const int listener = socket.Fd();
    std::list<Source> sources;
    // Standard input is always the first source; its answers go to standard output.
    sources.push_back({STDIN_FILENO, STDOUT_FILENO, {}});
    bool running = true;
    while (running) {
        // Rebuilt on every pass: index 0 is the signal descriptor, 1 the listener, and 2 onward
        // follow the sources in list order, which the read loop below relies on.
        std::vector<pollfd> fds = {{signalFd, POLLIN, 0}, {listener, POLLIN, 0}};
        for (const Source& source : sources) {
            fds.push_back({source.in, POLLIN, 0});
        }
        // No timeout: the loop wakes only for input, a new client or a signal.
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        // A pending termination signal ends the loop before any more lines are read; the signal
        // itself is not read from the descriptor.
        if (fds[0].revents & POLLIN) {
            break;
        }
        if (fds[1].revents & POLLIN) {
            const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0 && sources.size() > kMaxClients) {
                WriteAll(client, "error: too many control clients\n");
                close(client);
            } else if (client >= 0) {
                sources.push_back({client, client, {}});
            }
        }
        std::size_t k = 2;
        // `k` advances for every source visited, including one being erased, because that source
        // still had its slot in this pass's array.
        for (auto it = sources.begin(); it != sources.end() && running; ++k) {
            // POLLHUP and POLLERR also lead to a read, whose zero or error result removes the
            // source.
            if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) {
                ++it;
                continue;
            }
            char chunk[1024];
            const ssize_t n = read(it->in, chunk, sizeof chunk);
            if (n > 0) {
                it->pending.append(chunk, static_cast<std::size_t>(n));
                // A quit in any source's lines clears `running`, which ends both this loop and the
                // outer one.
                running = RunLines(controller, *it);
                ++it;
            } else if (n == 0 || errno != EINTR) {
                if (it->in != STDIN_FILENO) {
                    close(it->in);
                }
                it = sources.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Only client descriptors are closed here; the listening socket belongs to ControlSocket's
    // destructor.
    for (const Source& source : sources) {
        if (source.in != STDIN_FILENO) {
            close(source.in);
        }
    }
}

}  // namespace qav::sim
