// The alarm-journal report's optional section: the event archive's events of a chosen period, as a heading
// and a table in the report's own style. Shared by the panel's report command and the command line.
#pragma once

#include <QDate>
#include <QString>
#include <filesystem>
#include <vector>

#include "event_record.h"
#include "event_view.h"

namespace qav::panel {

// Events the section holds at most, as many as the event window shows; of a longer period the newest are
// kept, and the section says so.
inline constexpr int kReportEventsLimit = archive::kShownEventsLimit;

// Local days, both inclusive.
struct ArchivePeriod {
    QDate from;
    QDate to;
};

// The archive's events of a period, oldest first, or why they could not be read.
struct ArchiveExtract {
    bool readable = false;
    QString failure;  // the reason, when not readable
    std::vector<archive::EventRecord> events;
    bool truncated = false;  // the period holds more than the limit
};

// Reads the archive file as the event window does; a missing, damaged or locked file gives its reason. At
// most `limit` events are read, so that a long period takes no longer than a short busy one.
ArchiveExtract ReadArchivePeriod(const std::filesystem::path& file, const ArchivePeriod& period,
                                 int limit = kReportEventsLimit);

// The section's HTML (each line after CR LF, as the report's rows are); every text from the archive escaped.
QString ArchiveSectionHtml(const ArchiveExtract& extract, const ArchivePeriod& period);

}  // namespace qav::panel
