// qav510 run as a child process, the way a commissioning script runs it: its exit status and both streams.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <filesystem>

namespace qav::test {

struct ToolRun {
    int status = -1;  // the exit status; -1 when it did not end normally within the time allowed
    QString out;
    QString err;
};

// Runs the tool with `args` and the program root `home` (QAV510_HOME), standard input closed.
// `timeoutMs` bounds the wait.
inline ToolRun RunTool(const QStringList& args, const std::filesystem::path& home, int timeoutMs = 120000) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QAV510_HOME"), QString::fromStdString(home.string()));
    process.setProcessEnvironment(environment);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(QStringLiteral(QAV510_TOOL), args);
    process.closeWriteChannel();
    ToolRun run;
    if (process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit) {
        run.status = process.exitCode();
    }
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

}  // namespace qav::test
