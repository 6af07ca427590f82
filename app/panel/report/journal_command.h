// The "Журнал аварий КАВ" command: the report file chosen, the relay's journal read while a wait box shows,
// the report written, and the viewer offered.
#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "archive_section.h"
#include "journal_report.h"
#include "prompt.h"

class QWidget;

namespace qav::panel {

// The connected relay and the panel's alarm list, as the report takes them.
struct JournalSubject {
    uint32_t identity = 0;
    uint32_t firmware = 0;
    int32_t address = 1;
    int32_t retries = 3;
    // Read once the journal has been read, so that the alarms listed meanwhile are in.
    std::function<std::vector<PanelAlarmRow>()> alarmRows;
    // The program's event archive, for the section the operator may add.
    std::filesystem::path archiveFile{};
};

// What the operator asked the report to hold beyond the journal and the alarm list.
struct ReportContent {
    std::optional<ArchivePeriod> archive;  // the archive's events of this period
};

struct JournalWindows {
    // The save dialog: the chosen path, empty when cancelled.
    std::function<QString(QWidget* parent)> chooseFile;
    // The viewer, modal.
    std::function<void(const QString& file, QWidget* parent)> view;
    // The report's content, asked before the file: nothing when cancelled. Without it the report is the
    // journal and the alarm list alone.
    std::function<std::optional<ReportContent>(QWidget* parent)> chooseContent{};
};

// CReportContentDlg, the save dialog ("Файл HTML (*.html)", "report.html") and CHtmlDialog.
JournalWindows DesktopJournalWindows();

void RunJournalReport(const JournalSubject& subject, platform::Prompt& prompt, const JournalWindows& windows,
                      QWidget* parent);

}  // namespace qav::panel
