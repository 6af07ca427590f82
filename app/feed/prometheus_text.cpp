/*
 * Renders a pass of relay records in Prometheus text format and writes the result through the
 * program's OutputFile. PrometheusText emits three gauge families, each a HELP and TYPE header
 * followed by sample lines. The families give one line per relay, one per value row, and one per
 * active alarm. RelayLabels and LabelValue build the link and address labels of every line.
 * ReplaceFile returns strerror's text for the first failing step.
 */
#include "prometheus_text.h"

#include <cstring>

#include "QAV508DLL.h"
#include "json_format.h"
#include "output_file.h"

namespace qav::feed {
namespace {

void Family(QByteArray& out, const char* name, const char* help) {
    // Every family is declared a gauge, with the help text on one line.
    out += QByteArray("# HELP ") + name + ' ' + help + "\n# TYPE " + name + " gauge\n";
}

QByteArray RelayLabels(const RelayRecord& record) {
    return "link=\"" + LabelValue(record.link) + "\",address=\"" + QByteArray::number(record.address) + '"';
}

}  // namespace

QByteArray LabelValue(const QString& text) {
    QByteArray out;
    // Escaping works byte by byte on the UTF-8 form. The bytes of a multibyte character never
    // equal these ASCII values, so they pass through unchanged.
    for (const char c : text.toUtf8()) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray PrometheusText(const std::vector<RelayRecord>& records) {
    QByteArray out;
    Family(out, "qav510_online", "1 when the relay answered in the latest pass, else 0.");
    for (const RelayRecord& record : records) {
        // Every relay appears here, an offline one with 0.
        out += "qav510_online{" + RelayLabels(record) + "} " + (record.online ? "1\n" : "0\n");
    }
    Family(out, "qav510_value", "A measured quantity of the relay in its unit.");
    for (const RelayRecord& record : records) {
        for (int row = 0; row < static_cast<int>(record.values.size()); ++row) {
            const std::optional<double>& value = record.values[static_cast<std::size_t>(row)];
            // Offline relays and rows without a value produce no line.
            if (!record.online || !value) {
                continue;
            }
            const _tagSTRUCT_MEASURE_INFO& info = dll_nMeasureInfo[row];
            // A line reads, for example,
            // qav510_value{link="…",address="1",row="3",name="…",unit="…"} 45.5, with the number
            // in NumberText's shortest form.
            out += "qav510_value{" + RelayLabels(record) + ",row=\"" + QByteArray::number(row) +
                   "\",name=\"" + LabelValue(QString::fromUtf16(info.szShortName)) + "\",unit=\"" +
                   LabelValue(QString::fromUtf16(info.szUnit)) + "\"} " + NumberText(*value) + '\n';
        }
    }
    Family(out, "qav510_alarm", "1 for an active alarm of the relay.");
    for (const RelayRecord& record : records) {
        // Offline relays, and relays whose status has not been read, add no alarm lines.
        if (!record.online || !record.alarms) {
            continue;
        }
        for (int k = 0; k < monitor::kAlarmCount; ++k) {
            if (record.alarms->test(static_cast<std::size_t>(k))) {
                out += "qav510_alarm{" + RelayLabels(record) + ",row=\"" + QByteArray::number(k) +
                       "\",name=\"" + LabelValue(QString::fromUtf16(dll_nErrInfo[k].szShortName)) + "\"} 1\n";
            }
        }
    }
    return out;
}

QString ReplaceFile(const QString& path, const QByteArray& text) {
    platform::OutputFile file(std::filesystem::path(path.toStdString()));
    // The checks stop at the first failing step. file.Error() supplies the errno that strerror
    // turns into text.
    if (!file.IsOpen() ||
        !file.Write(std::string_view(text.constData(), static_cast<std::size_t>(text.size()))) ||
        !file.Commit()) {
        return QString::fromLocal8Bit(std::strerror(file.Error()));
    }
    return {};
}

}  // namespace qav::feed
