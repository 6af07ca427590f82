#include "command_table.h"

namespace qav::cli {

namespace {

constexpr Command kCommands[] = {
    {"identify", "", "the relay's identity and firmware version", RunIdentify},
    {"export", "DAYFILE OUT.xlsx|OUT.csv",
     "a recorded day as a workbook (sheet Table1) or as CSV (UTF-8, ';', decimal point), offline", RunExport},
};

}  // namespace

std::span<const Command> Commands() {
    return kCommands;
}

}  // namespace qav::cli
