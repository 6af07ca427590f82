// The arguments that follow a command's words, taken one by one by the command; whatever it leaves is a usage
// error.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qav::cli {

class CommandArgs {
public:
    explicit CommandArgs(std::vector<std::string> args) : args_(std::move(args)) {}

    // True, and the flag removed, when it is present.
    bool TakeFlag(const std::string& flag);
    // The value of "--name VALUE" or "--name=VALUE", removed; nothing when absent; UsageError without a
    // value.
    std::optional<std::string> TakeOption(const std::string& name);
    // The next argument that is not an option, removed; UsageError naming `what` when there is none. Take
    // the options first, so that their values are not taken for positionals.
    std::string TakePositional(const std::string& what);
    // UsageError for anything not taken.
    void Finish() const;

private:
    std::vector<std::string> args_;
};

}  // namespace qav::cli
