#include "serial_ports.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>

namespace qav::settings {
namespace {

bool StartsWith(const std::string& name, const char* prefix) {
    return name.rfind(prefix, 0) == 0;
}

// A UART node exists for every possible port; only one with a chip behind it is a port. One that cannot be
// asked because the operator may not open it is listed, so that the operator learns why it does not work.
bool UartPresent(const std::filesystem::path& device) {
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return errno == EACCES || errno == EPERM || errno == EBUSY;
    }
    serial_struct info{};
    const bool present = ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
    close(fd);
    return present;
}

}  // namespace

QStringList PresentSerialPorts(const std::filesystem::path& dev) {
    std::map<std::string, std::string> byDevice;  // device name -> stable path
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dev / "serial" / "by-id", error)) {
        const std::filesystem::path target = std::filesystem::canonical(entry.path(), error);
        if (!error) {
            byDevice[target.filename().string()] = entry.path().string();
        }
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dev, error)) {
        const std::string name = entry.path().filename().string();
        const bool usb =
            StartsWith(name, "ttyUSB") || StartsWith(name, "ttyACM") || StartsWith(name, "ttyAMA");
        if (usb || (StartsWith(name, "ttyS") && UartPresent(entry.path()))) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    QStringList ports;
    for (const std::string& name : names) {
        const auto stable = byDevice.find(name);
        ports << QString::fromStdString(stable != byDevice.end() ? stable->second : name);
    }
    return ports;
}

}  // namespace qav::settings
