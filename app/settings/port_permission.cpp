#include "port_permission.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "serial_port.h"

namespace qav::settings {

std::optional<QString> PortPermissionGroup(const QString& port) {
    const std::string path = link::DevicePath(port.toStdString());
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || access(path.c_str(), R_OK | W_OK) == 0 || errno != EACCES) {
        return std::nullopt;
    }
    const group* owner = getgrgid(info.st_gid);
    return owner != nullptr ? QString::fromLocal8Bit(owner->gr_name) : QString::number(info.st_gid);
}

QString PortPermissionText(const QString& port, const QString& group) {
    return QStringLiteral(
               "Нет доступа к порту %1: у пользователя нет прав на его открытие.\r\n"
               "Добавьте пользователя в группу \"%2\" (sudo usermod -aG %2 $USER) и войдите в систему "
               "заново.")
        .arg(port, group);
}

std::optional<QString> PortPermissionProblem(const QString& port) {
    const std::optional<QString> group = PortPermissionGroup(port);
    return group ? std::optional(PortPermissionText(port, *group)) : std::nullopt;
}

}  // namespace qav::settings
