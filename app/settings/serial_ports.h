// The serial ports present on this computer.
#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>

namespace qav::settings {

// The present serial devices under `dev` in name order: UARTs (ttyS*) that have hardware behind them, and
// every ttyUSB*, ttyACM* and ttyAMA*. A device with a stable name under dev/serial/by-id is listed by that
// path instead. A port the operator may not open, or that is busy, is still listed.
QStringList PresentSerialPorts(const std::filesystem::path& dev = "/dev");

}  // namespace qav::settings
