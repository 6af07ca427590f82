#include "command_table.h"

namespace qav::cli {

namespace {

constexpr Command kCommands[] = {
    {"identify", "", "the relay's identity and firmware version", RunIdentify},
    {"journal", "FILE.html", "the alarm-journal report, written as the panel writes it", RunJournal},
    {"search", "[--ports P1,P2] [--addresses A-B]",
     "find relays on the serial ports (all present ones, addresses 1-247 unless given); one row a find:\n"
     "      port, name, ID, settings (tab-separated)",
     RunSearch},
    {"export", "DAYFILE OUT.xlsx|OUT.csv",
     "a recorded day as a workbook (sheet Table1) or as CSV (UTF-8, ';', decimal point), offline", RunExport},
};

}  // namespace

std::span<const Command> Commands() {
    return kCommands;
}

}  // namespace qav::cli
