// The tool's commands: one table that the dispatch and the help both read. A command group lives in a file of
// its own (identify_command.cpp, params_command.cpp, ...) and adds its rows to the table in
// command_table.cpp.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "command_args.h"
#include "connection_options.h"

namespace qav::cli {

struct CommandContext {
    const ConnectionOptions& connection;
    CommandArgs& args;  // what follows the command's words
};

struct Command {
    std::string_view words;               // "identify", "params read"
    std::string_view synopsis;            // the arguments, as the help shows them
    std::string_view summary;             // one line for the help
    int (*run)(CommandContext& context);  // the exit status
};

std::span<const Command> Commands();

// The commands of the groups (one declaration a command; definitions in the groups' files).
int RunIdentify(CommandContext& context);
int RunParamsRead(CommandContext& context);
int RunParamsWrite(CommandContext& context);
int RunParamsCompare(CommandContext& context);
int RunParamsDefaults(CommandContext& context);
int RunClockSync(CommandContext& context);
int RunRestart(CommandContext& context);
int RunJournal(CommandContext& context);
int RunJournalArchive(CommandContext& context);  // journal --archive
int RunEvents(CommandContext& context);
int RunSearch(CommandContext& context);
int RunExport(CommandContext& context);
int RunWatch(CommandContext& context);

}  // namespace qav::cli
