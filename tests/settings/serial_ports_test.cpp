// The serial ports listed, and the message for a port the operator may not open.
#include "serial_ports.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "temp_dir.h"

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
    std::filesystem::permissions(dir.Path(),
                                 std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
    const std::filesystem::path port = dir / "ttyUSB7";
    test::WriteBytes(port, "");
    const gid_t group = 20;
    ASSERT_EQ(chown(port.c_str(), 0, group), 0);
    ASSERT_EQ(chmod(port.c_str(), 0660), 0);
    const ::group* named = getgrgid(group);
    const QString expected = named != nullptr ? QString::fromLocal8Bit(named->gr_name) : QStringLiteral("20");

    EXPECT_EQ(PortPermissionGroup(QString::fromStdString(port.string())), std::nullopt) << "root may open it";
    const pid_t child = fork();
    if (child == 0) {
        // Only this process turns into an operator without the group.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) {
            _exit(3);
        }
        const std::optional<QString> found = PortPermissionGroup(QString::fromStdString(port.string()));
        const bool missing =
            PortPermissionGroup(QString::fromStdString((dir / "ttyUSB8").string())).has_value();
        _exit(found == expected && !missing ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(
        PortPermissionText("ttyUSB7", "dialout"),
        "Нет доступа к порту ttyUSB7: у пользователя нет прав на его открытие.\r\n"
        "Добавьте пользователя в группу \"dialout\" (sudo usermod -aG dialout $USER) и войдите в систему "
        "заново.");
}

}  // namespace
}  // namespace qav::settings
