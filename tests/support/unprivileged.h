// An operator without the rights to a serial port, played by a root test: a device file only root and one
// group may open, and a child process that has dropped to a user outside that group.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace qav::test {

// A file in `folder` (which others may pass through but not read) that only root and the group 20 may read
// and write. Needs root.
struct DeniedDevice {
    std::filesystem::path path;
    std::string group;  // the group's name, or its number when it has none
};
DeniedDevice MakeDeniedDevice(const std::filesystem::path& folder, const std::string& name);

// Runs `check` in a child process that has become the user and group 65534 without supplementary groups,
// and says whether it returned true there. False also when the child could not drop its rights.
bool AsUnprivilegedOperator(const std::function<bool()>& check);

}  // namespace qav::test
