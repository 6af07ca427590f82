// Why the operator may not open a serial port: the permission a device file grants, and the message that says
// which group to join. Every window that opens a port says it the same way.
#pragma once

#include <QString>
#include <optional>

namespace qav::settings {

// When the operator lacks the permission to open `port` (a name or path as COM_Open takes it): the group
// that owns the device, which the operator has to join. Nothing when the port may be opened or is missing,
// and when joining would not help or would give too much: the group may not read and write the device, or
// it is root's group.
std::optional<QString> PortPermissionGroup(const QString& port);

// The message for a port that may not be opened: "Нет доступа к порту ...", naming the group.
QString PortPermissionText(const QString& port, const QString& group);

// The message for a port no group of which gives the operator the use: who owns it and its mode
// ("0600 (rw-------)"), for the administrator to decide.
QString PortOwnerText(const QString& port, const QString& user, const QString& group, const QString& mode);

// The message for `port` when the operator may not open it; nothing when the permission is not the reason.
std::optional<QString> PortPermissionProblem(const QString& port);

}  // namespace qav::settings
