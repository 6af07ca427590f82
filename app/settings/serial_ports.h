// The serial ports present on this computer, and why a port may not be usable by the operator.
#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>

namespace qav::settings {

// The present serial devices under `dev` in name order: UARTs (ttyS*) that have hardware behind them, and
// every ttyUSB*, ttyACM* and ttyAMA*. A device with a stable name under dev/serial/by-id is listed by that
// path instead. A port the operator may not open, or that is busy, is still listed.
QStringList PresentSerialPorts(const std::filesystem::path& dev = "/dev");

// When the operator lacks the permission to open `port` (a name or path as COM_Open takes it): the group
// that owns the device, which the operator has to join. Nothing when the port may be opened or is missing.
std::optional<QString> PortPermissionGroup(const QString& port);

// The message for a port that may not be opened: "Нет доступа к порту ...", naming the group.
QString PortPermissionText(const QString& port, const QString& group);

}  // namespace qav::settings
