/*
 * Works out whether a serial port fails to open because of its device file's permissions, and
 * words the reason. DeniedDevice stats the device and tests read-write access; only an EACCES
 * denial yields the stat data that PortPermissionGroup and PortPermissionProblem both start from.
 * GroupGrantsUse then chooses between advice to join the owning group and a message naming owner,
 * group and mode for an administrator.
 */
#include "port_permission.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "serial_port.h"

namespace qav::settings {

namespace {

// The device's status when the operator may not read and write it.
std::optional<struct stat> DeniedDevice(const QString& port) {
    const std::string path = link::DevicePath(port.toStdString());
    struct stat info {};
    // A failed stat (no such device), granted access, or any errno other than EACCES gives
    // nothing, so only a plain permission denial counts. errno is read right after access, before
    // another call can change it.
    if (stat(path.c_str(), &info) != 0 || access(path.c_str(), R_OK | W_OK) == 0 || errno != EACCES) {
        return std::nullopt;
    }
    return info;
}

QString GroupName(gid_t gid) {
    const group* named = getgrgid(gid);
    // Without a group entry the numeric id is shown, so the message never has an empty name.
    // UserName does the same for users.
    return named != nullptr ? QString::fromLocal8Bit(named->gr_name) : QString::number(gid);
}

QString UserName(uid_t uid) {
    const passwd* named = getpwuid(uid);
    return named != nullptr ? QString::fromLocal8Bit(named->pw_name) : QString::number(uid);
}

// "0620 (rw--w----)".
QString ModeText(mode_t mode) {
    QString letters;
    // Each pass reads one three-bit class: owner, then group, then other. For mode 0620, shift 6
    // gives 6 → "rw-", shift 3 gives 2 → "-w-", and shift 0 gives 0 → "---".
    for (int shift = 6; shift >= 0; shift -= 3) {
        letters += (mode >> shift & 4) != 0 ? QLatin1Char('r') : QLatin1Char('-');
        letters += (mode >> shift & 2) != 0 ? QLatin1Char('w') : QLatin1Char('-');
        letters += (mode >> shift & 1) != 0 ? QLatin1Char('x') : QLatin1Char('-');
    }
    // Masking with 07777 drops the file-type bits of st_mode. The octal number is padded to four
    // digits, so 0620 prints as "0620", not "620".
    return QStringLiteral("%1 (%2)").arg(mode & 07777, 4, 8, QLatin1Char('0')).arg(letters);
}

// Joining the group helps only when the group may read and write the device; root's group is never
// advice to give.
bool GroupGrantsUse(const struct stat& info) {
    // Both group read and group write are required. A device with mode 0620 gives its group write
    // only, so it gets the owner message instead of advice to join.
    return info.st_gid != 0 && (info.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
}

}  // namespace

std::optional<QString> PortPermissionGroup(const QString& port) {
    const std::optional<struct stat> denied = DeniedDevice(port);
    if (!denied || !GroupGrantsUse(*denied)) {
        return std::nullopt;
    }
    return GroupName(denied->st_gid);
}

QString PortOwnerText(const QString& port, const QString& user, const QString& group, const QString& mode) {
    return QStringLiteral(
               "Нет доступа к порту %1: у пользователя нет прав на его открытие.\r\n"
               "Устройство принадлежит пользователю \"%2\" и группе \"%3\", права %4. Обратитесь к "
               "администратору системы.")
        .arg(port, user, group, mode);
}

QString PortPermissionText(const QString& port, const QString& group) {
    return QStringLiteral(
               "Нет доступа к порту %1: у пользователя нет прав на его открытие.\r\n"
               "Добавьте пользователя в группу \"%2\" (sudo usermod -aG %2 $USER) и войдите в систему "
               "заново.")
        .arg(port, group);
}

std::optional<QString> PortPermissionProblem(const QString& port) {
    const std::optional<struct stat> denied = DeniedDevice(port);
    if (!denied) {
        return std::nullopt;
    }
    if (GroupGrantsUse(*denied)) {
        return PortPermissionText(port, GroupName(denied->st_gid));
    }
    return PortOwnerText(port, UserName(denied->st_uid), GroupName(denied->st_gid),
                         ModeText(denied->st_mode));
}

}  // namespace qav::settings
