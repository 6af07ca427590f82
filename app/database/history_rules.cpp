/*
 * Holds the database dialog's rules that need no window. ScanDbFolder opens each ".db" file
 * through DbFile, judges it with CheckDbHeader and ReadDbSummary, and splits the folder into
 * listed days and problem files; the days are then sorted by their date texts. RescaleChannels
 * finds each chosen channel's range through ChartedValue, then EqualizeGroupMaxima gives channels
 * whose rows share a kGroups range one common maximum. AlarmHistory, the time parsing and the
 * clamps serve the alarm list and the settings edits, and the remaining functions build message
 * boxes.
 */
#include "history_rules.h"

#include <QStringList>
#include <algorithm>

#include "QAV508DLL.h"
#include "db_file.h"

namespace qav::database {

namespace {

struct GroupRange {
    int first;
    int last;
};
// The ranges are inclusive, and the group number is the index plus 1. Rows 12..14, 24..29, 40 and
// 53 upward are in no group.
constexpr GroupRange kGroups[] = {{0, 2},   {3, 5},   {6, 8},   {9, 11},  {15, 17},
                                  {18, 20}, {21, 23}, {30, 32}, {33, 35}, {36, 37},
                                  {38, 39}, {41, 43}, {44, 46}, {47, 49}, {50, 52}};

const QString kErrorCaption = QStringLiteral("Ошибка");

// "09.03.2024" becomes {2024, 3, 9}, so the year is compared first. A text without exactly three
// parts gives zeros and sorts last in the newest-first order.
std::array<int, 3> DateKey(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 3) {
        return {0, 0, 0};
    }
    return {parts[2].toInt(), parts[1].toInt(), parts[0].toInt()};
}

}  // namespace

DbFolderScan ScanDbFolder(const std::filesystem::path& folder) {
    DbFolderScan scan;
    std::error_code error;
    // The error_code overload makes a folder that cannot be opened yield an empty scan instead of
    // an exception.
    for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
        if (item.path().extension() != ".db") {
            continue;
        }
        const QString name = QString::fromStdString(item.path().filename().string());
        const DbFile file(item.path());
        // A file that does not open is skipped and appears neither as an entry nor as a problem.
        if (!file.IsOpen()) {
            continue;
        }
        const DbVerdict verdict = CheckDbHeader(file);
        const std::optional<DbSummary> summary = verdict == DB_VALID ? ReadDbSummary(file) : std::nullopt;
        if (summary) {
            scan.entries.push_back({name, summary->date, summary->time});
        } else {
            // A valid header whose summary cannot be read is reported as DB_TOO_SHORT, so a
            // problem never carries DB_VALID.
            scan.problems.push_back({name, verdict == DB_VALID ? DB_TOO_SHORT : verdict});
        }
    }
    SortByDateNewestFirst(scan.entries);
    return scan;
}

void SortByDateNewestFirst(std::vector<DbListEntry>& entries) {
    // The stable sort keeps the folder's order among files with the same header date.
    std::stable_sort(entries.begin(), entries.end(), [](const DbListEntry& a, const DbListEntry& b) {
        return DateKey(a.date) > DateKey(b.date);
    });
}

platform::PromptRequest DeleteQuestion(const DbListEntry& entry) {
    return {QStringLiteral("Вы действительно хотите удалить файл \"%1\" за %2\r\nПосле удаления данные будут "
                           "навсегда утеряны. Действительно удалить?")
                .arg(entry.name, entry.date),
            QStringLiteral("Удаление базы данных"), platform::PromptIcon::Warning,
            platform::PromptButtons::YesNo, 1};
}

platform::PromptRequest DeleteAllQuestion() {
    return {QStringLiteral("Вы пытаетесь удалить ВСЕ хранилище базы данных.\r\nПосле удаления данные будут "
                           "навсегда утеряны. Действительно удалить?"),
            QStringLiteral("Внимание"), platform::PromptIcon::Warning, platform::PromptButtons::YesNo, 1};
}

platform::PromptRequest DeleteFailedBox(const QString& name) {
    return {QStringLiteral("Немогу удалить файл ") + name, QStringLiteral("Ошибка удаления"),
            platform::PromptIcon::Warning};
}

platform::PromptRequest DamagedLoadBox(const QString& name) {
    return {QStringLiteral("Файл \"") + name + QStringLiteral("\" поврежден."), kErrorCaption,
            platform::PromptIcon::Warning};
}

int ScaleGroupOf(int row) {
    // Linear search: row 16 falls in {15, 17}, index 4, and so gets group 5; row -1 matches
    // nothing and gets 0.
    for (std::size_t g = 0; g < std::size(kGroups); ++g) {
        if (row >= kGroups[g].first && row <= kGroups[g].last) {
            return static_cast<int>(g) + 1;
        }
    }
    return 0;
}

int32_t ChartedValue(int row, int32_t v) {
    // The relay's countdowns hold a marker value when idle; charting it would flatten every other curve.
    if ((row == 27 && v > 900) || (row == 28 && v > 600) || (row == 29 && v >= 900)) {
        return 0;
    }
    return v;
}

void EqualizeGroupMaxima(const ChannelRows& rows, std::array<int32_t, kChartChannels>& maximum) {
    // Each group takes two passes: the first finds the largest maximum among its channels, the
    // second writes it back. Channels at 50 and 120 in one group both end at 120. Channels without
    // a row or outside every group keep their own maximum.
    for (int group = 1; group <= static_cast<int>(std::size(kGroups)); ++group) {
        int32_t largest = 0;
        bool any = false;
        for (int k = 0; k < kChartChannels; ++k) {
            if (rows[static_cast<std::size_t>(k)] >= 0 &&
                ScaleGroupOf(rows[static_cast<std::size_t>(k)]) == group) {
                largest = any ? std::max(largest, maximum[static_cast<std::size_t>(k)])
                              : maximum[static_cast<std::size_t>(k)];
                any = true;
            }
        }
        for (int k = 0; k < kChartChannels; ++k) {
            if (rows[static_cast<std::size_t>(k)] >= 0 &&
                ScaleGroupOf(rows[static_cast<std::size_t>(k)]) == group) {
                maximum[static_cast<std::size_t>(k)] = largest;
            }
        }
    }
}

std::array<int32_t, kChartChannels> ChannelDivisors(const ChannelRows& rows) {
    std::array<int32_t, kChartChannels> divisors{};
    for (std::size_t k = 0; k < rows.size(); ++k) {
        // The divisor is read as unsigned and raised to at least 1, so no channel gets a divisor
        // of 0. Rows outside 0..54 get 1.
        divisors[k] = rows[k] >= 0 && rows[k] < kValueCount
                          ? static_cast<int32_t>(std::max<uint32_t>(dll_nMeasureInfo[rows[k]].nDivisor, 1))
                          : 1;
    }
    return divisors;
}

void RescaleChannels(std::span<const _tagSTRUCT_DATA> records, const ChannelRows& rows,
                     const std::array<bool, kChartChannels>& which, ChannelScales& scales) {
    for (std::size_t k = 0; k < rows.size(); ++k) {
        if (!which[k]) {
            continue;
        }
        // Both bounds start at 0, so every range includes zero: values 5..20 give a minimum of 0
        // and a maximum of 20. An empty day gives 0 and 0.
        int32_t high = 0;
        int32_t low = 0;
        if (rows[k] >= 0 && rows[k] < kValueCount) {
            for (const _tagSTRUCT_DATA& r : records) {
                const int32_t v = ChartedValue(rows[k], r.nValue[rows[k]]);
                high = std::max(high, v);
                low = std::min(low, v);
            }
        }
        scales.maximum[k] = high;
        scales.minimum[k] = low;
        // This uses the channel's own maximum from before equalisation; 1234 with divisor 10 shows
        // 123.4.
        scales.displayed[k] =
            rows[k] >= 0 ? static_cast<float>(high) / static_cast<float>(ChannelDivisors(rows)[k]) : 0.0f;
    }
    // Equalisation covers every channel, not only those in `which`, so an unchanged channel can
    // raise a rescaled neighbour's maximum.
    EqualizeGroupMaxima(rows, scales.maximum);
}

std::vector<AlarmEvent> AlarmHistory(std::span<const _tagSTRUCT_DATA> records) {
    std::vector<AlarmEvent> events;
    // All alarms start as off, so an alarm already on in the first record counts as rising at that
    // record's time.
    std::array<uint8_t, kAlarmFlags> seen{};
    for (const _tagSTRUCT_DATA& r : records) {
        for (int n = 0; n < kAlarmFlags; ++n) {
            const uint8_t now = r.bAlarm[n] != 0 ? 1 : 0;
            if (now != seen[static_cast<std::size_t>(n)]) {
                // Falling edges only update `seen`; only rising edges produce events.
                if (now != 0) {
                    events.push_back({n, SecondsOfDay(r)});
                }
                seen[static_cast<std::size_t>(n)] = now;
            }
        }
    }
    return events;
}

QString AlarmTimeText(int seconds) {
    // 47109 gives "13:05:09"; a value of 86400 or more would give hours above 23.
    return TimeText(seconds / 3600, seconds % 3600 / 60, seconds % 60);
}

std::optional<std::array<int, 3>> ParseAlarmTime(const QString& text) {
    // "7:5:9" gives {7, 5, 9}; "24:00:00" and "1:2" give nothing.
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() != 3) {
        return std::nullopt;
    }
    std::array<int, 3> hms{};
    const int limits[] = {23, 59, 59};
    for (std::size_t i = 0; i < 3; ++i) {
        bool ok = false;
        hms[i] = parts[static_cast<qsizetype>(i)].toInt(&ok);
        if (!ok || hms[i] < 0 || hms[i] > limits[i]) {
            return std::nullopt;
        }
    }
    return hms;
}

QString ChannelEntryText(int row) {
    // The row indexes the measurement table directly, so the caller must pass a row that is within
    // it.
    const _tagSTRUCT_MEASURE_INFO& info = dll_nMeasureInfo[row];
    return QStringLiteral("%1, %2, %3")
        .arg(QString::fromUtf16(info.szDescription), QString::fromUtf16(info.szShortName),
             QString::fromUtf16(info.szUnit));
}

QString ChannelLegendText(int row) {
    const _tagSTRUCT_MEASURE_INFO& info = dll_nMeasureInfo[row];
    const QString unit = QString::fromUtf16(info.szUnit);
    const QString description = QString::fromUtf16(info.szDescription);
    return unit.isEmpty() ? description : description + QStringLiteral(", ") + unit;
}

int ClampRecordInterval(int seconds) {
    // 0 and negative intervals become 1; 100000 becomes 86400.
    return std::clamp(seconds, 1, 86400);
}

int ClampRefreshInterval(int seconds) {
    // Only an upper bound is applied: 500 becomes 300, while smaller values, 0 included, pass
    // through unchanged.
    return std::min(seconds, 300);
}

platform::PromptRequest NotANumberBox(const QString& field, const QString& text, const QString& stored) {
    return {QStringLiteral("\"%1\" не является числом. В поле \"%2\" оставлено прежнее значение: %3.")
                .arg(text, field, stored),
            QStringLiteral("База данных КАВ-510"), platform::PromptIcon::Warning};
}

}  // namespace qav::database
