// The serial ports listed, and the message for a port the operator may not open.
#include "serial_ports.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "port_permission.h"
#include "temp_dir.h"
#include "unprivileged.h"

namespace qav::settings {
namespace {

TEST(SerialPorts, UsbAdaptersByTheirStableNamesAndUartsOnlyWithHardware) {
    test::TempDir dev;
    // Plain empty files stand in for device nodes. Only the USB and ACM names are listed; the
    // others are left out, including ttyS0, which is not a UART here.
    for (const char* name : {"ttyUSB0", "ttyACM1", "ttyUSB10", "ttyS0", "null", "tty1"}) {
        test::WriteBytes(dev / name, "");
    }
    std::filesystem::create_directories(dev / "serial" / "by-id");
    // A stable by-id link to ttyUSB0. The listing shows the link path in ttyUSB0's place.
    std::filesystem::create_symlink("../../ttyUSB0", dev / "serial" / "by-id" / "usb-FTDI_relay-if00-port0");
    // Ordered as ttyACM1, then the by-id link sitting where ttyUSB0 sorts, then ttyUSB10.
    EXPECT_EQ(PresentSerialPorts(dev.Path()),
              (QStringList{"ttyACM1",
                           QString::fromStdString((dev / "serial/by-id/usb-FTDI_relay-if00-port0").string()),
                           "ttyUSB10"}))
        << "ttyS0 is a plain file here, not a UART";
    // A directory that does not exist yields an empty list.
    EXPECT_TRUE(PresentSerialPorts(dev / "none").isEmpty());
}

TEST(SerialPorts, APortTheOperatorMayNotOpenNamesTheGroupToJoin) {
    // Creating the device and switching to an unprivileged user both need root.
    if (getuid() != 0) {
        GTEST_SKIP() << "needs root to play an unprivileged operator";
    }
    test::TempDir dir;
    // A device node the unprivileged operator cannot open, together with the group that could open
    // it.
    const test::DeniedDevice port = test::MakeDeniedDevice(dir.Path(), "ttyUSB7");
    const QString path = QString::fromStdString(port.path.string());
    const QString missing = QString::fromStdString((dir / "ttyUSB8").string());

    // Root can open it, so no group is suggested.
    EXPECT_EQ(PortPermissionGroup(path), std::nullopt) << "root may open it";
    // As the unprivileged operator, three things must hold: the group is the device's, the problem
    // text is the group message for this path, and a missing path suggests no group.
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

// Device nodes of owners and modes where joining the group would not help or would give root's rights: the
// message says who owns the device and its mode instead of naming a group.
TEST(SerialPorts, NoGroupIsNamedWhenJoiningItWouldNotHelp) {
    if (getuid() != 0) {
        GTEST_SKIP() << "needs root to make device nodes and play an unprivileged operator";
    }
    test::TempDir dir;
    // Mode 0701: other users may pass through the directory to reach the nodes by path, but may
    // not list it.
    std::filesystem::permissions(dir.Path(),
                                 std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
    // Three devices owned by root where joining the group would not help: 0600 gives the group no
    // rights, 0620 lets group 5 write but not read, and 0660 belongs to the root group.
    const struct {
        const char* name;
        gid_t group;
        mode_t mode;
        const char* modeText;
    } cases[] = {
        {"ttyS8", 0, 0600, "0600 (rw-------)"},
        {"ttyS9", 5, 0620, "0620 (rw--w----)"},
        {"ttyS10", 0, 0660, "0660 (rw-rw----)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = dir / c.name;
        // A character device node with the case's mode.
        ASSERT_EQ(::mknod(path.c_str(), S_IFCHR | c.mode, ::makedev(1, 3)), 0);
        ASSERT_EQ(::chown(path.c_str(), 0, c.group), 0);
        // Set again after mknod, because the umask may have cleared bits of the mode given to
        // mknod.
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        const QString port = QString::fromStdString(path.string());
        // The group's name from the group database, or its number when the database has no entry
        // for it.
        const ::group* named = ::getgrgid(c.group);
        const QString group =
            named != nullptr ? QString::fromLocal8Bit(named->gr_name) : QString::number(c.group);
        // The expected message names the owner root, the group and the mode text instead of a
        // group to join.
        const QString expected = PortOwnerText(port, "root", group, c.modeText);
        EXPECT_TRUE(test::AsUnprivilegedOperator([&] {
            return !PortPermissionGroup(port).has_value() && PortPermissionProblem(port) == expected;
        })) << expected.toStdString();
    }
    EXPECT_EQ(PortOwnerText("ttyS8", "root", "root", "0600 (rw-------)"),
              "Нет доступа к порту ttyS8: у пользователя нет прав на его открытие.\r\n"
              "Устройство принадлежит пользователю \"root\" и группе \"root\", права 0600 (rw-------). "
              "Обратитесь к администратору системы.");
}

}  // namespace
}  // namespace qav::settings
