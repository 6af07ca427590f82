// The outputs of a watch besides MQTT: JSON lines on a stream, a Prometheus file.
#pragma once

#include <QString>
#include <cstdio>
#include <functional>

#include "watch_loop.h"

namespace qav::feed {

// One line a record, flushed at once so that a reader of a pipe sees each relay as it is read.
class JsonLinesSink : public RecordSink {
public:
    explicit JsonLinesSink(std::FILE* stream) : stream_(stream) {}
    void Record(const RelayRecord& record, const std::vector<AlarmEvent>& events) override;
    void PassEnd(const std::vector<RelayRecord>&) override {}

private:
    std::FILE* stream_;
};

// The file replaced after every pass; a failure is reported and the next pass tries again.
class PrometheusSink : public RecordSink {
public:
    using Report = std::function<void(const QString& text)>;
    PrometheusSink(QString path, Report report) : path_(std::move(path)), report_(std::move(report)) {}
    void Record(const RelayRecord&, const std::vector<AlarmEvent>&) override {}
    void PassEnd(const std::vector<RelayRecord>& records) override;

private:
    QString path_;
    Report report_;
};

}  // namespace qav::feed
