/*
 * Turns the argument list into an exit status. Leading arguments that start with a dash are read
 * as help or connection options. The words after them are matched against the command table's
 * names, and the matched command runs with the arguments that follow its name. Usage errors,
 * failures and other standard exceptions thrown below Dispatch are caught in RunTool, shown with
 * PrintMessage and mapped to kExitUsage or kExitFailure.
 */
#include "tool.h"

#include <algorithm>
#include <exception>

#include "cli_errors.h"
#include "cli_output.h"
#include "command_table.h"
#include "help_text.h"

namespace qav::cli {

namespace {

// Checks word by word that args, from index `from`, spell the space-separated `words`. For
// example, "relay read" against {"-p", "relay", "read"} from 1 compares "relay", then "read", and
// is true. Running out of args fails.
bool StartsWith(const std::vector<std::string>& args, std::size_t from, std::string_view words) {
    std::size_t i = from;
    while (!words.empty()) {
        const std::size_t space = words.find(' ');
        if (i >= args.size() || args[i] != words.substr(0, space)) {
            return false;
        }
        ++i;
        words = space == std::string_view::npos ? std::string_view() : words.substr(space + 1);
    }
    return true;
}

// Spaces plus one, which matches how StartsWith splits the name at single spaces.
std::size_t WordCount(std::string_view words) {
    return static_cast<std::size_t>(std::count(words.begin(), words.end(), ' ')) + 1;
}

int Dispatch(const std::vector<std::string>& args) {
    ConnectionOptions connection;
    std::size_t i = 0;
    // Option reading stops at the first argument that does not begin with "-".
    for (; i < args.size() && args[i].rfind("-", 0) == 0; ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            PrintResult(HelpText());
            return kExitSuccess;
        }
        if (!TakeConnectionOption(args, i, connection)) {
            throw UsageError{QStringLiteral("Неизвестный параметр: %1").arg(QString::fromStdString(args[i]))};
        }
    }
    if (i == args.size()) {
        throw UsageError{QStringLiteral("Не указана команда")};
    }
    // The first matching table entry wins, so the order of Commands() decides between a name and a
    // longer name that begins with it.
    for (const Command& command : Commands()) {
        if (StartsWith(args, i, command.words)) {
            CommandArgs rest(
                {args.begin() + static_cast<std::ptrdiff_t>(i + WordCount(command.words)), args.end()});
            CommandContext context{connection, rest};
            return command.run(context);
        }
    }
    // The message quotes the first unmatched word and, if there is one, the word after it.
    QString name = QString::fromStdString(args[i]);
    if (i + 1 < args.size()) {
        name += QLatin1Char(' ') + QString::fromStdString(args[i + 1]);
    }
    throw UsageError{QStringLiteral("Неизвестная команда: %1").arg(name)};
}

}  // namespace

// A UsageError adds the pointer to the help and gives kExitUsage; a Failure or any other
// std::exception gives kExitFailure.
int RunTool(const std::vector<std::string>& args) {
    try {
        return Dispatch(args);
    } catch (const UsageError& error) {
        PrintMessage(error.text + QStringLiteral("\r\nСправка: qav510 --help"));
        return kExitUsage;
    } catch (const Failure& failure) {
        PrintMessage(failure.text);
        return kExitFailure;
    } catch (const std::exception& error) {
        PrintMessage(QStringLiteral("Необратимое исключение: %1").arg(QString::fromLocal8Bit(error.what())));
        return kExitFailure;
    }
}

}  // namespace qav::cli
