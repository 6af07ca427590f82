// qav510 watch running as a child process: its JSON lines read as they come, its end by a signal.
#pragma once

#include <signal.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <chrono>
#include <filesystem>

namespace qav::test {

class WatchProcess {
public:
    WatchProcess(const QStringList& args, const std::filesystem::path& home) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QAV510_HOME"), QString::fromStdString(home.string()));
        process_.setProcessEnvironment(environment);
        process_.start(QStringLiteral(QAV510_TOOL), args);
        process_.closeWriteChannel();
        process_.waitForStarted();
    }
    ~WatchProcess() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    // The next record; an empty object when none comes in time.
    QJsonObject NextRecord(std::chrono::milliseconds within = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (!process_.canReadLine()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !process_.waitForReadyRead(static_cast<int>(left.count()))) {
                return {};
            }
        }
        return QJsonDocument::fromJson(process_.readLine()).object();
    }
    void Signal(int signal) { ::kill(static_cast<pid_t>(process_.processId()), signal); }
    // The exit status, -1 when it did not end normally in time.
    int Wait(std::chrono::milliseconds within = std::chrono::seconds(10)) {
        if (!process_.waitForFinished(static_cast<int>(within.count())) ||
            process_.exitStatus() != QProcess::NormalExit) {
            return -1;
        }
        return process_.exitCode();
    }
    QByteArray RestOfOutput() { return process_.readAllStandardOutput(); }
    QByteArray Errors() { return process_.readAllStandardError(); }

private:
    QProcess process_;
};

}  // namespace qav::test
