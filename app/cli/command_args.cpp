/*
 * Holds the arguments left after the command's words. Each Take call removes what it matches, so
 * Finish can reject whatever no call claimed.
 */
#include "command_args.h"

#include <algorithm>

#include "cli_errors.h"

namespace qav::cli {

bool CommandArgs::TakeFlag(const std::string& flag) {
    // Only the first occurrence is removed; a repeated flag stays behind and Finish rejects it.
    const auto found = std::find(args_.begin(), args_.end(), flag);
    if (found == args_.end()) {
        return false;
    }
    args_.erase(found);
    return true;
}

std::optional<std::string> CommandArgs::TakeOption(const std::string& name) {
    for (auto it = args_.begin(); it != args_.end(); ++it) {
        if (*it == name) {
            // A name given as the last argument, with nothing after it, is a usage error.
            if (it + 1 == args_.end()) {
                throw UsageError{
                    QStringLiteral("Не указано значение параметра %1").arg(QString::fromStdString(name))};
            }
            std::string value = *(it + 1);
            args_.erase(it, it + 2);
            return value;
        }
        // Prefix match: "--format=csv" gives "csv", and "--format=" gives an empty value.
        if (it->rfind(name + "=", 0) == 0) {
            std::string value = it->substr(name.size() + 1);
            args_.erase(it);
            return value;
        }
    }
    return std::nullopt;
}

std::string CommandArgs::TakePositional(const std::string& what) {
    const auto found =
        std::find_if(args_.begin(), args_.end(), [](const std::string& a) { return a.rfind("--", 0) != 0; });
    if (found == args_.end()) {
        throw UsageError{QStringLiteral("Не указан аргумент %1").arg(QString::fromStdString(what))};
    }
    std::string value = *found;
    args_.erase(found);
    return value;
}

void CommandArgs::Finish() const {
    if (!args_.empty()) {
        // Only the first leftover argument is named in the error.
        throw UsageError{QStringLiteral("Лишний аргумент: %1").arg(QString::fromStdString(args_.front()))};
    }
}

}  // namespace qav::cli
