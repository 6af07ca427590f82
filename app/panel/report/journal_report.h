// The alarm-journal report: the relay's journal of 50 alarms and the panel's alarm list, put into the HTML
// template the program carries (windows-1251) and written to a file.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "prompt.h"

namespace qav::panel {

// A marker name longer than this is not a marker: at its next character the name and its opening "%%" are
// dropped, and that character and the rest are ordinary text again.
inline constexpr qsizetype kMaxMarkerName = 50;

// The template's bytes, "%%NAME%%" replaced by replace(NAME) for every marker. Unknown names are the
// caller's to answer (with nothing).
QByteArray ExpandTemplate(QByteArrayView templateBytes,
                          const std::function<QByteArray(QByteArrayView name)>& replace);

enum class ReportMarker {
    CurrentDate,
    CurrentTime,
    DeviceName,
    DeviceFirmware,
    DeviceLan,
    EventTableDevice,
    EventTableData,
    EventArchive
};

// The marker a name stands for: the first whose name begins the given one (so DEVICE_NAMES is DEVICE_NAME);
// nothing for an unknown name.
std::optional<ReportMarker> MatchMarker(QByteArrayView name);

// Reads `count` registers from `first` into `buffer` as MODBUS_Read03 does, giving its result.
using RegisterRead = std::function<int32_t(int32_t first, int32_t count, uint8_t* buffer, int32_t size)>;

// MODBUS_Read03 of the relay at `address` with `retries`.
RegisterRead LinkRegisterRead(int32_t address, int32_t retries);

// A row of the panel's alarm list, by its columns.
struct PanelAlarmRow {
    QString description;  // column 0
    QString value;        // column 2
    QString time;         // column 3
    QString date;         // column 4
    int alarmIndex = 0;   // the row's item data
};

// One journal entry's texts.
QString JournalStampText(uint16_t minutesSeconds, uint16_t dayHours, uint16_t yearMonth);
QString JournalValueText(uint16_t code, uint16_t value);

// The journal table's rows, newest first: register 75 gives the newest entry (0 when it cannot be read or
// lies outside the ring), the ring is walked backwards for 50 entries, an unreadable entry is left out
// without a gap in the numbers, and an entry whose alarm code is 40 or more ends the table.
QString JournalRows(const RegisterRead& read);
// The panel table's rows, top of the list first.
QString PanelRows(const std::vector<PanelAlarmRow>& rows);

struct ReportInputs {
    QDateTime now;
    uint32_t identity = 0;
    uint32_t firmware = 0;
    int32_t address = 1;
    QString journalRows;  // JournalRows
    QString panelRows;    // PanelRows
    // The archive's events (ArchiveSectionHtml) when the operator asked for them; nothing otherwise.
    QString archiveSection;
};

// The template expanded with `inputs`, every replacement in windows-1251; a character that code page lacks
// is written as an HTML character reference, so that no text comes out as "?".
QByteArray BuildReport(QByteArrayView templateBytes, const ReportInputs& inputs);

// The template the program carries; nothing when it cannot be found.
std::optional<QByteArray> ReportTemplate();

// Why a report was not written.
enum class ReportFailure { TemplateMissing, FileNotWritten };
platform::PromptRequest ReportFailureBox(ReportFailure failure);

// Builds the report and replaces `file` with it in one step, so that a failed write leaves an older file as
// it was. Nothing on success.
std::optional<ReportFailure> WriteReport(const std::filesystem::path& file, const ReportInputs& inputs);

}  // namespace qav::panel
