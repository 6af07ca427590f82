/*
 * Implements the two sinks besides MQTT: JsonLinesSink writes each record as it is read, and
 * PrometheusSink rewrites its file once per pass.
 */
#include "record_sinks.h"

#include "json_format.h"
#include "prometheus_text.h"

namespace qav::feed {

void JsonLinesSink::Record(const RelayRecord& record, const std::vector<AlarmEvent>&) {
    const QByteArray line = RecordJson(record) + '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stream_);
    // Flushing after each line puts it in front of a pipe's reader at once.
    std::fflush(stream_);
}

void PrometheusSink::PassEnd(const std::vector<RelayRecord>& records) {
    const QString failure = ReplaceFile(path_, PrometheusText(records));
    // A failed write is only reported; the next pass writes the whole file again.
    if (!failure.isEmpty()) {
        report_(QStringLiteral("Невозможно записать файл %1: %2").arg(path_, failure));
    }
}

}  // namespace qav::feed
