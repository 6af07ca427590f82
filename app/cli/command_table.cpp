#include "command_table.h"

namespace qav::cli {

namespace {

constexpr Command kCommands[] = {
    {"identify", "", "the relay's identity and firmware version", RunIdentify},
};

}  // namespace

std::span<const Command> Commands() {
    return kCommands;
}

}  // namespace qav::cli
