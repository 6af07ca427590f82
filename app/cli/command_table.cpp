/*
 * Defines the tool's commands as one constant array and exposes it read-only through Commands().
 * Each row holds the command's words, its argument synopsis, its help summary and the function
 * that runs it with a CommandContext and returns the exit status.
 */
#include "command_table.h"

namespace qav::cli {

namespace {

// Multi-word commands keep their words in one string separated by a space, such as "params read".
// The summaries are the help's only description of a command, so they must agree with what the
// matching Run function does, including the exit statuses they promise (params compare: 0, 1, 2).
// Anything that walks Commands() sees the rows in this order.
constexpr Command kCommands[] = {
    {"identify", "", "the relay's identity and firmware version", RunIdentify},
    {"params read", "FILE",
     "read the 97 parameters and save them as a settings file (.qav510 format); a read that fails leaves no "
     "file",
     RunParamsRead},
    {"params write", "FILE [--all] [--actions]",
     "write the file's editable rows that differ from the relay (all with --all), the link rows (222, 223, "
     "227-229) last, and read every written row back; a row the relay refuses, a value outside its limits "
     "or a read-back that differs is reported by register and name and the others are still written; "
     "nothing is written when the relay's rows cannot all be read first, when a value of the file is not a "
     "whole number in register units, or when the file sets an action row (221, 242) to 1 without "
     "--actions",
     RunParamsWrite},
    {"params compare", "FILE [--all-rows]",
     "editable rows where the file and the relay differ (the read-only rows too with --all-rows): register, "
     "name, relay, file (tab-separated); exits 0 when equal, 1 when different or the file is refused, 2 on "
     "trouble with the relay",
     RunParamsCompare},
    {"params defaults", "FILE [--firmware N]", "a settings file with the factory defaults (offline)",
     RunParamsDefaults},
    {"clock sync", "", "set the relay's clock to local time and verify it, as the editor does", RunClockSync},
    {"restart", "--yes", "the restart command (refuses without --yes)", RunRestart},
    {"journal", "FILE.html|- [--format html] | --archive",
     "the alarm-journal report, written as the panel writes it; - is standard output; with --archive the "
     "relay's journal is read into the event archive now (no report file)",
     RunJournal},
    {"search", "[--ports P1,P2] [--addresses A-B]",
     "find relays on the serial ports (all present ones, addresses 1-247 unless given); one row a find: "
     "port, name, ID, settings (tab-separated)",
     RunSearch},
    {"export", "DAYFILE OUT.xlsx|OUT.csv|- [--format xlsx|csv]",
     "a recorded day as a workbook (sheet Table1) or as CSV (UTF-8, ';', decimal point), offline; - is "
     "standard output; --format where the name does not tell",
     RunExport},
    {"events",
     "[--since YYYY-MM-DD[THH:MM]] [--until YYYY-MM-DD[THH:MM]] [--kind K1,K2...] [--format text|csv|jsonl]",
     "the program root's event archive (qav_events.db) in time order, oldest first; --until inclusive, local "
     "time; kinds: journal, gap, alarm_raised, alarm_cleared, connect, disconnect, link_lost, "
     "link_recovered, "
     "command, param_write, clock_sync, settings, password_failed; exit 1 when the archive cannot be read",
     RunEvents},
    {"watch",
     "[--addresses LIST] [--interval SECONDS] [--count N] [--quiet] [--prometheus FILE] [--mqtt HOST:PORT "
     "[--topic PREFIX] [--client-id ID] [--username USER --password-file FILE] [--tls-ca FILE]]",
     "poll the relays at the addresses LIST (1,3,5-8; default --address) every SECONDS (1) until N passes "
     "or SIGINT/SIGTERM; one JSON line a relay a pass on standard output (not with --quiet), FILE replaced "
     "after each pass in the Prometheus text format, the records and alarm events published to an MQTT "
     "broker",
     RunWatch},
};

}  // namespace

// The span views the static array, so it stays valid for the whole program and copies nothing.
std::span<const Command> Commands() {
    return kCommands;
}

}  // namespace qav::cli
