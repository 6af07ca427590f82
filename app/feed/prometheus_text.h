// A pass in Prometheus's text exposition format, for node_exporter's textfile collector, and the file
// replaced atomically so that the collector never reads half a pass.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

#include "relay_record.h"

namespace qav::feed {

// qav510_online for every relay; qav510_value for the rows with a value and qav510_alarm for the active
// alarms of the relays online. No time stamps.
QByteArray PrometheusText(const std::vector<RelayRecord>& records);

// A label value with its backslashes, double quotes and line feeds escaped.
QByteArray LabelValue(const QString& text);

// Replaces `path` by `text` in one step, as every output file of the program is written (a device or FIFO
// is written through, "-" is standard output). Empty on success, else the reason.
QString ReplaceFile(const QString& path, const QByteArray& text);

}  // namespace qav::feed
