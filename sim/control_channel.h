// Where control commands come from: standard input (answers on standard output) and, when asked for, a
// Unix-domain socket that several scripts may use at once.
#pragma once

#include <sys/types.h>

#include <string>

#include "controller.h"

namespace qav::sim {

// The listening control socket, opened before the simulator reports itself ready. A live socket at the path
// (another simulator's) is refused, a stale one replaced, anything else left alone; at the end the socket is
// removed only while the path still names this one. No path: no socket.
class ControlSocket {
public:
    explicit ControlSocket(const std::string& path);
    ~ControlSocket();
    ControlSocket(const ControlSocket&) = delete;
    ControlSocket& operator=(const ControlSocket&) = delete;

    int Fd() const { return fd_; }

private:
    std::string path_;
    int fd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

// Serves commands until `quit` or a termination signal on `signalFd`. End of standard input only ends that
// source: a simulator started in the background keeps running.
void RunControlChannel(Controller& controller, int signalFd, const ControlSocket& socket);

}  // namespace qav::sim
