// The tool's two streams: results on standard output, messages on standard error with "\r\n" line breaks as
// the windows show them, and progress on standard error only when it is a terminal.
#pragma once

#include <QByteArray>
#include <QString>

namespace qav::cli {

// One line of results, ended with "\n".
void PrintResult(const QString& line);
// Lines of results already in UTF-8, each ended with "\n": many lines in one write.
void PrintResultBytes(const QByteArray& lines);
// One message, ended with "\r\n"; the line breaks inside it are kept as they are.
void PrintMessage(const QString& text);
// "NN%" over the previous one when standard error is a terminal; nothing otherwise.
void ShowProgress(int percent);
// Clears the progress line, if one is shown.
void EndProgress();

}  // namespace qav::cli
