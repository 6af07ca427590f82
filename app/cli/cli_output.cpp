/*
 * Writes results to standard output and messages and progress to standard error, flushing after
 * every write. progressShown links ShowProgress and EndProgress, so a message first erases any
 * progress line on screen.
 */
#include "cli_output.h"

#include <unistd.h>

#include <cstdio>

namespace qav::cli {

namespace {

bool progressShown = false;

void Write(std::FILE* stream, const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

void Write(std::FILE* stream, const QString& text) {
    Write(stream, text.toUtf8());
}

}  // namespace

void PrintResult(const QString& line) {
    Write(stdout, line + QLatin1Char('\n'));
}

void PrintResultBytes(const QByteArray& lines) {
    Write(stdout, lines);
}

void PrintMessage(const QString& text) {
    EndProgress();
    Write(stderr, text + QStringLiteral("\r\n"));
}

void ShowProgress(int percent) {
    if (isatty(STDERR_FILENO) != 1) {
        return;
    }
    // "\r" returns to the line start, and width 3 right-aligns the number (7 prints as "  7%"), so
    // each call overwrites the last.
    Write(stderr, QStringLiteral("\r%1%").arg(percent, 3));
    progressShown = true;
}

void EndProgress() {
    if (progressShown) {
        // Four spaces cover the widest text, "100%".
        Write(stderr, QStringLiteral("\r    \r"));
        progressShown = false;
    }
}

}  // namespace qav::cli
