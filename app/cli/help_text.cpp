/*
 * Builds the manual page printed by --help. Fixed sections surround a COMMANDS section generated
 * from the command table. Each command gets a line with its words and synopsis, followed by its
 * summary wrapped to the page width on indented lines. The order of the commands is the order
 * Commands() returns.
 */
#include "help_text.h"

#include "command_table.h"

namespace qav::cli {

namespace {

// Uses the view's explicit size, so the text needs no terminating zero.
QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A command's summary as the manual's lines: indented, broken between words within the page's width.
QString Wrapped(const QString& summary) {
    // Wrapped lines start with six spaces and are filled to at most 100 columns.
    constexpr qsizetype kIndent = 6;
    constexpr qsizetype kWidth = 100;
    QString result;
    // Starting at the full width forces a break before the first word, so a summary always begins
    // on its own indented line under the command line.
    qsizetype column = kWidth;
    // simplified() trims and collapses whitespace, so the split yields no empty words; an empty
    // summary still yields one empty word, giving a newline and six spaces.
    for (const QString& word : summary.simplified().split(QLatin1Char(' '))) {
        // At column 90, a 9-character word gives 90+1+9 = 100 and fits, while a 10-character word
        // gives 101 and breaks. A word longer than 94 characters goes on its own line and
        // overflows.
        if (column + 1 + word.size() > kWidth) {
            result += QLatin1Char('\n') + QString(kIndent, QLatin1Char(' ')) + word;
            column = kIndent + word.size();
        } else {
            result += QLatin1Char(' ') + word;
            column += 1 + word.size();
        }
    }
    return result;
}

}  // namespace

QString HelpText() {
    QString commands;
    for (const Command& command : Commands()) {
        // Two spaces of indent; the synopsis is added only when non-empty.
        QString line = QStringLiteral("  ") + Q(command.words);
        if (!command.synopsis.empty()) {
            line += QLatin1Char(' ') + Q(command.synopsis);
        }
        // Wrapped's result starts with a newline, which ends the command line.
        commands += line + Wrapped(Q(command.summary)) + QLatin1Char('\n');
    }
    return QStringLiteral(
               "NAME\n"
               "  qav510 - the engineer's tool for the КАВ-510 relay, without the window of CPL_QAV510\n"
               "\n"
               "SYNOPSIS\n"
               "  qav510 [CONNECTION] COMMAND [ARGS]\n"
               "  qav510 --help\n"
               "\n"
               "DESCRIPTION\n"
               "  Does what the control panel's dialogs do, for commissioning scripts and scheduled jobs.\n"
               "  Results go to standard output; messages go to standard error in the panel's Russian\n"
               "  texts, with \\r\\n line breaks. Long commands show their progress on standard error when\n"
               "  it is a terminal. No command ever asks a question: what the panel confirms in a box takes\n"
               "  an explicit flag here.\n"
               "\n"
               "CONNECTION\n"
               "  Given before the command. Default: the connection part of the profile CPL_QAV510.INI in\n"
               "  the program root; the options below replace parts of it.\n"
               "  --profile FILE        the connection of this program profile\n"
               "  --tcp A.B.C.D:PORT    Modbus TCP\n"
               "  --port NAME|PATH      a serial port (COM3, ttyUSB0, a path)\n"
               "  --rtu | --ascii       serial framing (RTU); 8 data bits for RTU, 7 for ASCII\n"
               "  --baud 9600|19200     (9600)\n"
               "  --address N           the relay's address, 1 to 247 (1)\n"
               "  --timeout MS          the reply time-out, 1 to 60000 (500)\n"
               "  --retries N           repeats of a failed request, 0 to 10 (3)\n"
               "\n"
               "COMMANDS\n") +
           commands +
           QStringLiteral(
               "\n"
               "EXIT STATUS\n"
               "  0  success\n"
               "  1  the relay, the link or a file failed; a command that works on many rows still does\n"
               "     every row it can, reports each failure, and ends with 1\n"
               "  2  usage: an unknown command or option, a missing or bad argument\n"
               "  params compare exits as diff does: 0 when equal, 1 when different, 2 on trouble with the\n"
               "  relay; a settings file it refuses ends it with 1, as any command.\n"
               "\n"
               "ENVIRONMENT\n"
               "  QAV510_HOME  the program root, where CPL_QAV510.INI lies; without it the program's\n"
               "               folder when writable (never for the installed program), else\n"
               "               $XDG_DATA_HOME/CPL_QAV510 (~/.local/share/CPL_QAV510)\n"
               "\n"
               "EXAMPLES\n"
               "  qav510 --tcp 192.168.0.10:502 identify\n"
               "  qav510 --port ttyUSB0 --baud 19200 --address 3 identify\n");
}

}  // namespace qav::cli
