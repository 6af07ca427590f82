// The serial ports listed, and the message for a port the operator may not open.
#include "serial_ports.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "port_permission.h"
#include "temp_dir.h"
#include "unprivileged.h"

namespace qav::settings {
namespace {

TEST(SerialPorts, UsbAdaptersByTheirStableNamesAndUartsOnlyWithHardware) {
    test::TempDir dev;
    for (const char* name : {"ttyUSB0", "ttyACM1", "ttyUSB10", "ttyS0", "null", "tty1"}) {
        test::WriteBytes(dev / name, "");
    }
    std::filesystem::create_directories(dev / "serial" / "by-id");
    std::filesystem::create_symlink("../../ttyUSB0", dev / "serial" / "by-id" / "usb-FTDI_relay-if00-port0");
    EXPECT_EQ(PresentSerialPorts(dev.Path()),
              (QStringList{"ttyACM1",
                           QString::fromStdString((dev / "serial/by-id/usb-FTDI_relay-if00-port0").string()),
                           "ttyUSB10"}))
        << "ttyS0 is a plain file here, not a UART";
    EXPECT_TRUE(PresentSerialPorts(dev / "none").isEmpty());
}

TEST(SerialPorts, APortTheOperatorMayNotOpenNamesTheGroupToJoin) {
    if (getuid() != 0) {
        GTEST_SKIP() << "needs root to play an unprivileged operator";
    }
    test::TempDir dir;
    const test::DeniedDevice port = test::MakeDeniedDevice(dir.Path(), "ttyUSB7");
    const QString path = QString::fromStdString(port.path.string());
    const QString missing = QString::fromStdString((dir / "ttyUSB8").string());

    EXPECT_EQ(PortPermissionGroup(path), std::nullopt) << "root may open it";
    EXPECT_TRUE(test::AsUnprivilegedOperator([&] {
        return PortPermissionGroup(path) == QString::fromStdString(port.group) &&
               PortPermissionProblem(path) == PortPermissionText(path, QString::fromStdString(port.group)) &&
               !PortPermissionGroup(missing).has_value();
    }));
    EXPECT_EQ(
        PortPermissionText("ttyUSB7", "dialout"),
        "Нет доступа к порту ttyUSB7: у пользователя нет прав на его открытие.\r\n"
        "Добавьте пользователя в группу \"dialout\" (sudo usermod -aG dialout $USER) и войдите в систему "
        "заново.");
}

}  // namespace
}  // namespace qav::settings
